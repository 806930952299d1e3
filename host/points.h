#pragma once
// Reading geometric values out of checked gateway inputs.

#include "geometry/vec3.h"
#include "host/arguments.h"

namespace hullkit::host {

// The first three elements of input `position` as a point (any shape: a
// row, a column or a longer array).
inline Vec3 read_point(const GatewayCall& call, int position, const char* role) {
  const double* data = call.doubles(position, role, 3);
  return {data[0], data[1], data[2]};
}

// A new real double column of `rows` elements, stored in `slot`; returns its
// data. The elements are left unset (no zero-filling pass over a large
// output): the caller writes every one of them.
inline double* create_column(mxArray*& slot, std::size_t rows) {
  slot = mxCreateUninitNumericMatrix(static_cast<mwSize>(rows), 1, mxDOUBLE_CLASS, mxREAL);
  return mxGetPr(slot);
}

// A new real double rows × columns matrix, stored in `slot`; returns its
// column-major data, left unset for the caller to write in full.
inline double* create_matrix(mxArray*& slot, std::size_t rows, std::size_t columns) {
  slot = mxCreateUninitNumericMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(columns),
                                     mxDOUBLE_CLASS, mxREAL);
  return mxGetPr(slot);
}

}  // namespace hullkit::host
