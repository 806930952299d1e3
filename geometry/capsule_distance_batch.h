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

// The branch-free pass alone in 3-D, on a Capsule prepared once
// (prepare_capsule), for callers that answer many small groups of points
// against the same Capsule: out[i] as above, or NaN where the single-point
// kernel must answer (a point or a Capsule of a magnitude it scales, or a
// NaN result); the caller then calls capsule_signed_distance with the
// spheres in its own order (its far points are placed from the first).
// With `projections`, projections[i] = project_onto_capsule(capsule, p_i)
// as well, bit for bit, from the same evaluation (where out[i] is not NaN).
void capsule_signed_distances_in_range(const PreparedCapsule& capsule, const double* points,
                                       std::size_t n, double* out,
                                       CapsulePoints* projections = nullptr);

}  // namespace hullkit
