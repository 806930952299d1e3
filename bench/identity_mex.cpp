// A MEX function that returns its first input unchanged: the host's own
// cost of one call, the floor against which facetsnap's call is measured.
// A benchmark aid, not a module.

#include "mex.h"

void mexFunction(int, mxArray* outputs[], int input_count, const mxArray* inputs[]) {
  if (input_count > 0) outputs[0] = mxDuplicateArray(inputs[0]);
}
