#pragma once
// Signed distances of many points to one Capsule.

#include <cstddef>

#include "geometry/capsule_projection.h"

namespace hullkit {

// out[i] = capsule_signed_distance(c1, c2, r1, r2, points + d·i, d) for
// i = 0 … n − 1, bit for bit. The points are the columns of a d × n
// column-major matrix. In 3-D the per-Capsule quantities are formed once
// and the points run through a branch-free form of the same arithmetic
// that the compiler can evaluate several points at a time. Allocates nothing.
void capsule_signed_distances(const double* c1, const double* c2, double r1, double r2,
                              const double* points, std::size_t d, std::size_t n, double* out);

// The same in 3-D for a Capsule prepared once (prepare_capsule), for callers
// that answer many small groups of points against the same Capsule.
void capsule_signed_distances(const PreparedCapsule& capsule, const double* points,
                              std::size_t n, double* out);

}  // namespace hullkit
