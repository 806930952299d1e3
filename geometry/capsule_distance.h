#pragma once
// Signed distance from a point to a Capsule in d dimensions.

#include <cstddef>

namespace hullkit {

// Signed Euclidean distance from p to the hull of the balls (c1, r1) and
// (c2, r2), all arrays of d doubles: positive outside, negative inside, +0 on
// the boundary. It is the rule of project_onto_capsule, one implementation
// over d coordinates (larger sphere first, the first cap whenever the normal
// through p passes c1), and signs |p − q| by comparing |p − s| with
// |q − s| = ρ: − when smaller or NaN, + otherwise (a tie gives +).
//
// A point that is its own skeleton point (on the axis, or at a centre) lies
// at depth ρ and gets −ρ. In one dimension the Capsule is the interval
// [min(c − r), max(c + r)]: a point between the centres, or at one, gets
// minus its distance to the nearer end. d = 0 gives +0. Degenerate Capsules
// follow IEEE arithmetic: coincident centres give NaN, and so does a point
// off the cap behind the larger centre when one sphere lies strictly inside
// the other.
//
// Sums run over the coordinates in index order from 0.0. Inputs of extreme
// magnitude (beyond about 1e144, or nonzero below about 1e-120) are scaled
// by a power of two for the call (internal/scale_range.h), which allocates
// scratch for them; otherwise nothing is allocated. A point so far from the
// Capsule that no scale holds both (the one that keeps the point in range
// takes the Capsule's extent below 2^-400) is answered to rounding from a
// stand-in nearer by (far_point.h): finite input gives a finite distance.
double capsule_signed_distance(const double* c1, const double* c2, double r1, double r2,
                               const double* p, std::size_t d);

}  // namespace hullkit
