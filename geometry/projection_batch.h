#pragma once
// Projections of many points onto one prepared Capsule or Slab.

#include <cstddef>

#include "geometry/capsule_projection.h"
#include "geometry/slab_projection.h"

namespace hullkit {

// out[i] = project_onto_capsule(capsule, p_i) (the plain form) for the
// columns p_i of the 3 × n column-major `points`, bit for bit, several
// points at a time. Allocates nothing.
void capsule_projections(const PreparedCapsule& capsule, const double* points, std::size_t n,
                         CapsulePoints* out);

// out[i] = project_onto_slab_in_frame(slab, p_i), bit for bit, for points
// already in the Slab's frame: the face rules and the three edges for
// blocks of points at a time, branch-free, the rare points of the pair rule
// from the edges' projections already formed. Allocates nothing.
void slab_projections_in_frame(const SlabGeometry& slab, const double* points, std::size_t n,
                               SlabProjection* out);

}  // namespace hullkit
