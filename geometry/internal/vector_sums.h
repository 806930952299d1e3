#pragma once
// Sums over n coordinates, for the kernels in any dimension.

#include <cstddef>

namespace hullkit {

// a·b, |a| and |a − b| over n doubles, summed in index order from 0.0.
double vector_dot(const double* a, const double* b, std::size_t n);
double vector_length(const double* a, std::size_t n);
double vector_distance(const double* a, const double* b, std::size_t n);

}  // namespace hullkit
