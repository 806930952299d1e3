#pragma once
// Projection of a 3-D point onto a Capsule, the convex hull of the spheres
// (c1, r1) and (c2, r2): two spherical caps joined by the side of the cone
// tangent to both.
//
// Both forms produce the skeleton point s (a centre for a cap; for the side,
// the point where the normal to the side through p meets the axis) and the
// surface point q = s + ρ·(p − s)/|p − s|, at the local radius ρ of s: r1 at
// c1, r2 at c2, the tangent cone's radius in between. |p − s| < |q − s|
// therefore means p is inside.
//
// Both forms first exchange the spheres when r2 > r1, so the larger sphere
// is the first one; the region tests then see a non-negative axial shift.
// The skeleton point passes c1 (first cap) when the shift v exceeds the
// foot's distance from c1, also beyond c2. Nothing is validated; degenerate
// input follows IEEE arithmetic:
//   - coincident centres: NaN axial parameter, side with NaN s and q;
//   - one sphere strictly inside the other: NaN shift, NaN side points except
//     for p behind the larger centre, which gets the first cap;
//   - internal tangency: infinite shift, first cap for every point off the
//     axis.

#include <cstdint>

#include "geometry/index_list.h"
#include "geometry/vec3.h"

namespace hullkit {

// Full form. Writes s and q, fills `feature` (which must be empty) with the
// cap's index (one entry) or with the side's indices, larger sphere first
// (two entries), and sets `inside` when |p − s| − |q − s| ≤ −1e-6 or is NaN.
// A point that is its own skeleton point (on the axis between the centres,
// or at a centre) gets NaN in q and `inside` true: its projection has no
// direction. The caller's arguments are never modified.
void project_onto_capsule(const Vec3& p, const Vec3& c1, const Vec3& c2, double r1, double r2,
                          std::uint64_t i1, std::uint64_t i2, Vec3& skeleton_point,
                          Vec3& surface_point, IndexList<std::uint64_t>& feature, bool& inside);

// Plain form, for a Slab's edges: s and q only. Unlike the full form it also
// answers a point that is its own skeleton point: q is then placed at the
// local radius from s in a fixed direction normal to the axis, so the point
// counts as inside at depth ρ. For an internally tangent pair a point on the
// axis takes an axial shift of 0 (the cone has collapsed onto the larger
// sphere, whose radius the interpolation then gives).
void project_onto_capsule(const Vec3& c1, const Vec3& c2, double r1, double r2, const Vec3& p,
                          Vec3& skeleton_point, Vec3& surface_point);

// The quantities of a Capsule that do not depend on the query point, with
// the larger sphere first: for projecting many points onto one Capsule.
struct CapsuleAxis {
  Vec3 c1, c2;    // centres, larger sphere first
  double r1, r2;  // radii, r1 ≥ r2 unless one is NaN
  Vec3 u;         // axis c2 − c1
  double uu;      // u·u
  double delta;   // r1 − r2
  double k;       // length of the side, √(u·u − δ²)
  double length;  // L = √(u·u)
};

CapsuleAxis prepare_capsule(const Vec3& c1, const Vec3& c2, double r1, double r2);

// The unit vector normal to the axis u that the plain form uses for a point
// that is its own skeleton point: u crossed with the coordinate axis along
// which u is shortest. NaN for a zero axis.
Vec3 normal_to_axis(const Vec3& u);

// The plain form on a prepared Capsule: the same values, bit for bit.
void project_onto_capsule(const CapsuleAxis& capsule, const Vec3& p, Vec3& skeleton_point,
                          Vec3& surface_point);

}  // namespace hullkit
