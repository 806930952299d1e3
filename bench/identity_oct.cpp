// An oct-file that returns its first input unchanged: Octave's own cost of
// one call of its native interface, the floor for facetsnap's and
// capsulesnap's calls through the oct build. A benchmark aid, not a module.

#include <octave/oct.h>

DEFUN_DLD(identity_oct, args, , "identity_oct(x): returns x") {
  if (args.length() < 1) return octave_value_list();
  return octave_value_list(args(0));
}
