#pragma once
// Signed distances of many points to one prepared Slab.

#include <cstddef>

#include "geometry/slab_projection.h"

namespace hullkit {

// out[i] = slab_signed_distance(slab, p_i) for i = 0 … n − 1, bit for bit
// (NaN where it gives NaN, the same sign of zero), where p_i is the column
// (points[3i], points[3i + 1], points[3i + 2]) of a 3 × n column-major
// matrix. Blocks of points first run through a branch-free form of the same
// arithmetic that the compiler can evaluate several points at a time: the
// face tests and all three edge projections, then the decisions between them
// by selects. The one rule that needs a further projection (two or more
// containing edges when no face answers) is finished one point at a time
// from the edges' values; points far from the Slab (answered from their
// stand-ins, internal/far_field.h), and that rule for a point within a tiny
// distance of an edge's skeleton point, are left to the single-point kernel,
// in a scalar pass over the few points of the block that need it. Allocates
// nothing; `out` must not overlap `points`.
void slab_signed_distances(const SlabGeometry& slab, const double* points, std::size_t n,
                           double* out);

// The same for a search of the smallest distance, where only the values at
// most ceiling[i] matter: out[i] is slab_signed_distance(slab, p_i) bit for
// bit where that is at most ceiling[i], and some value above ceiling[i]
// where it is larger. The pair rule answers with one of its containing
// edges' values: a point whose every containing edge is above its ceiling
// needs no further projection. A point far enough beyond all three edges'
// axes (more than the larger radius plus its ceiling) takes no edge at all.
void slab_signed_distances(const SlabGeometry& slab, const double* points, std::size_t n,
                           const double* ceiling, double* out);

// The same, keeping for each point the projection that decided its
// distance: projections[i] = project_onto_slab_in_frame(slab, slab.to_scaled ·
// p_i), bit for bit, where projected[i]; false for far points (their
// projections are their stand-ins'), where the value is above the
// ceiling, and where the edges answer a point whose offset from an edge's
// skeleton point is tiny (below 2^-499: the caller projects it again).
void slab_signed_distances(const SlabGeometry& slab, const double* points, std::size_t n,
                           const double* ceiling, double* out, SlabProjection* projections,
                           bool* projected);

}  // namespace hullkit
