// An oct-file with facetsnap's shape of call: the first element of each of
// seven inputs read, one 3 x 1 and one 3 x 1 index output made, no work.
// Octave's own cost of such a call of its native interface, the second
// floor for facetsnap and capsulesnap. A benchmark aid, not a module.

#include <octave/oct.h>

DEFUN_DLD(seven_inputs_oct, args, nargout, "seven_inputs_oct(...): two 3 x 1 outputs") {
  double first[7] = {0, 0, 0, 0, 0, 0, 0};
  const int count = args.length() < 7 ? args.length() : 7;
  for (int i = 0; i < count; ++i) {
    const NDArray values = args(i).array_value();
    if (values.numel() > 0) first[i] = values(0);
  }
  ColumnVector point(3), indices(3);
  for (int j = 0; j < 3; ++j) point(j) = first[j] + first[3];
  if (nargout < 2) return octave_value_list(octave_value(point));
  for (int j = 0; j < 3; ++j) indices(j) = first[4 + j];
  octave_value_list outputs(2);
  outputs(0) = point;
  outputs(1) = indices;
  return outputs;
}
