#pragma once
// Projection of a 3-D point onto a Capsule, the convex hull of the spheres
// (c1, r1) and (c2, r2): two spherical caps joined by the side of the cone
// tangent to both.
//
// Every form (the full form, and the plain form on the spheres or on a
// prepared Capsule) produces the skeleton point s (a centre for a cap; for the side,
// the point where the normal to the side through p meets the axis) and the
// surface point q = s + ρ·(p − s)/|p − s|, at the local radius ρ of s: r1 at
// c1, r2 at c2, the tangent cone's radius in between. |p − s| < |q − s|
// therefore means p is inside.
//
// Every form first exchanges the spheres when r2 > r1, so the larger sphere
// is the first one; the region tests then see a non-negative axial shift.
// The skeleton point passes c1 (first cap) when the shift v exceeds the
// foot's distance from c1, also beyond c2. Nothing is validated; degenerate
// input follows IEEE arithmetic:
//   - coincident centres: NaN axial parameter, side with NaN s and q;
//   - one sphere strictly inside the other: NaN shift, NaN side points except
//     for p behind the larger centre, which gets the first cap;
//   - internal tangency: infinite shift, first cap for every point off the
//     axis. A pair that is internally tangent up to rounding (u·u − δ²
//     negative by no more than its rounding error) is taken as tangent.

#include <cstddef>
#include <cstdint>

#include "geometry/index_list.h"
#include "geometry/vec3.h"

namespace hullkit {

// The quantities of a Capsule that do not depend on the query point, with
// the larger sphere first: for projecting many points onto one Capsule, and
// shared by the projections, the 3-D batch distance and the Slab's edges.
struct PreparedCapsule {
  Vec3 c1, c2;       // centres, larger sphere first
  double r1, r2;     // radii, r1 ≥ r2 unless one is NaN
  Vec3 u;            // axis c2 − c1
  double uu;         // u·u
  double delta;      // r1 − r2
  double k;          // length of the side, side_length(u·u, δ, 3)
  double length;     // L = √(u·u)
  Vec3 axis_normal;  // normal_to_axis(u)
  bool exchanged;    // the caller's second sphere is c1 (its radius was the larger)
};

// The larger sphere first (no exchange for equal or NaN radii).
PreparedCapsule prepare_capsule(const Vec3& c1, const Vec3& c2, double r1, double r2);

// The skeleton and surface points of a projection onto a Capsule.
struct CapsulePoints {
  Vec3 skeleton_point;
  Vec3 surface_point;
};

// What the full form reports: s and q, the feature (the cap's index, one
// entry, or the side's indices, larger sphere first, two entries) and the
// inside flag.
struct CapsuleSnap {
  Vec3 skeleton_point;
  Vec3 surface_point;
  IndexList<std::uint64_t> feature;
  bool inside;  // |p − s| − |q − s| ≤ −1e-6, or NaN
};

// Full form, for capsulesnap, on the spheres (c1, r1) of index i1 and
// (c2, r2) of index i2. A point that is its own skeleton point (on the axis
// between the centres, or at a centre) gets NaN in q and `inside` true: its
// projection has no direction; at the centre of a sphere of radius 0 it is
// on the surface (q = s = p, `inside` false). Within 2^-26 of the call's
// scale from the axis, where (p − s)/|p − s| is tilted by the rounding of
// the foot, q is placed along the side's normal instead, on the surface.
CapsuleSnap project_onto_capsule(const Vec3& c1, const Vec3& c2, double r1, double r2,
                                 std::uint64_t i1, std::uint64_t i2, const Vec3& p);

// Plain form, for a Slab's edges: s and q only. Unlike the full form it also
// answers a point that is its own skeleton point: q is then placed at the
// local radius from s in the fixed direction normal_to_axis, so the point
// counts as inside at depth ρ. For an internally tangent pair a point on the
// axis takes an axial shift of 0 (the cone has collapsed onto the larger
// sphere, whose radius the interpolation then gives).
CapsulePoints project_onto_capsule(const PreparedCapsule& capsule, const Vec3& p);
CapsulePoints project_onto_capsule(const Vec3& c1, const Vec3& c2, double r1, double r2,
                                   const Vec3& p);

}  // namespace hullkit
