// A MEX function with facetsnap's shape of call: seven inputs read (the
// first element of each), one 3 × 1 and one 3 × 1 index output. The host's
// own cost of converting such a call, the second floor for facetsnap. A
// benchmark aid, not a module.

#include "mex.h"

void mexFunction(int output_count, mxArray* outputs[], int input_count, const mxArray* inputs[]) {
  double first[7] = {0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < input_count && i < 4; ++i) first[i] = mxGetPr(inputs[i])[0];
  for (int i = 4; i < input_count && i < 7; ++i) first[i] = mxGetScalar(inputs[i]);
  outputs[0] = mxCreateUninitNumericMatrix(3, 1, mxDOUBLE_CLASS, mxREAL);
  double* point = mxGetPr(outputs[0]);
  for (int j = 0; j < 3; ++j) point[j] = first[j] + first[3];
  if (output_count > 1) {
    outputs[1] = mxCreateUninitNumericMatrix(3, 1, mxDOUBLE_CLASS, mxREAL);
    double* indices = mxGetPr(outputs[1]);
    for (int j = 0; j < 3; ++j) indices[j] = first[4 + j];
  }
}
