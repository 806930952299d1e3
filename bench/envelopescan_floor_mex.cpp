// [distance, nearest_index] = envelopescan_floor(image)
//
// The host's own cost of an envelopescan call, the floor its benchmark
// measures against: the same outputs (M x N doubles, the second only when
// two are asked for), made with mxCreateUninitNumericMatrix as the module
// makes them, and every element written once with a cheap fill. What this
// costs is the host's call, the first touch of the fresh outputs and the
// copy the host makes of them when the call returns; no transform at all.
// A benchmark aid, not a module: the image is not checked.

#include <cstddef>

#include "mex.h"

void mexFunction(int output_count, mxArray* outputs[], int input_count, const mxArray* inputs[]) {
  if (input_count < 1) return;
  const mwSize rows = mxGetM(inputs[0]), columns = mxGetN(inputs[0]);
  const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  outputs[0] = mxCreateUninitNumericMatrix(rows, columns, mxDOUBLE_CLASS, mxREAL);
  double* const distance = mxGetPr(outputs[0]);
  for (std::size_t p = 0; p < count; ++p) distance[p] = 1.0;
  if (output_count == 2) {
    outputs[1] = mxCreateUninitNumericMatrix(rows, columns, mxDOUBLE_CLASS, mxREAL);
    double* const index = mxGetPr(outputs[1]);
    for (std::size_t p = 0; p < count; ++p) index[p] = static_cast<double>(p);
  }
}
