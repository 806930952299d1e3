#pragma once
// The rules of a Capsule projection that every form shares, inline so that
// the branch-free batch loops see them whole: the side's length, the axial
// shift of the normal through p, the region rule and the projection onto a
// prepared Capsule (capsule_projection.h describes the Capsule, its
// regions and its degenerate cases).

#include <cmath>
#include <cstddef>

#include "geometry/capsule_projection.h"
#include "geometry/internal/batch_attributes.h"
#include "geometry/internal/constants.h"
#include "geometry/vec3.h"

namespace hullkit {

// k = √(u·u − δ²), the length of the side between the two circles of
// tangency, for an axis u of `dimension` coordinates. When u·u − δ² is
// negative by no more than its own rounding error ((dimension + kTangentRoundings) units of
// u·u's last place bound it: each square and sum, the differences c2 − c1 and
// r1 − r2 round once), the spheres are internally tangent up to rounding and
// k is 0, the tangent case, instead of the square root of a negative number:
// the hull is the larger ball. A larger negative value (one sphere strictly
// inside the other) still gives NaN.
inline double side_length(double uu, double delta, std::size_t dimension) {
  const double kk = uu - delta * delta;
  const double rounding = (static_cast<double>(dimension) + kTangentRoundings) * kEpsilon * uu;
  const bool rounded_tangent = (kk < 0) & (-kk <= rounding);
  return std::sqrt(rounded_tangent ? 0.0 : kk);
}

// v = (h·δ)/k, the axial shift of the normal to the side through a point at
// distance h from the axis: δ/k is the tangent of the cone's half-angle. On
// the axis of an internally tangent pair (h = 0, k = 0) the cone has
// collapsed onto the larger sphere and the shift of an axis point is 0, not
// 0/0.
HULLKIT_INLINE double axial_shift(double h, double delta, double k) {
  const double v = (h * delta) / k;
  return ((h == 0) & (k == 0)) ? 0.0 : v;
}

// The region rule of a Capsule projection, written once: from the axial
// parameter t (0 at c1, 1 at c2), the shift v and the foot's distances from
// the centres. The tests, each later one overriding an earlier one:
//   1. t ≤ 0: first cap (behind c1);
//   2. 0 < t < 1 and v > |c1 − f|: first cap (the normal passes c1);
//   3. t ≥ 1: second cap when |f − c2| > v (beyond c2), then first cap when
//      v > |c1 − f| (the normal passes c1 even from beyond c2);
//   4. none of these: the side of the cone.
// Every comparison with NaN is false: a NaN t gives the side. Bitwise
// operators keep a loop over points free of branches. Writes `first` (the
// first cap) and `cap` (a cap: the first, or the second when !first); bools
// are written through references, not returned in a struct, which the
// vectoriser would keep in memory.
HULLKIT_INLINE void capsule_region(double t, double v, double c1_to_foot, double foot_to_c2,
                                   bool& first, bool& cap) {
  const bool behind_c1 = t <= 0;
  const bool passes_c1_middle = (t > 0) & (t < 1) & (v > c1_to_foot);
  const bool past_c2 = t >= 1;
  const bool passes_c1_beyond = past_c2 & (v > c1_to_foot);
  first = behind_c1 | passes_c1_middle | passes_c1_beyond;
  cap = first | (past_c2 & (foot_to_c2 > v));
}

// The unit vector normal to the axis u that the plain form uses for a point
// that is its own skeleton point: u crossed with the coordinate axis along
// which u is shortest. NaN for a zero axis.
Vec3 normal_to_axis(const Vec3& u);

// What capsule_hit gives besides the region.
struct CapsuleHit {
  Vec3 skeleton_point;
  Vec3 surface_point;
  double local_radius;  // ρ
  double offset;        // |p − s|
};

// The projection of p onto a prepared Capsule, every region evaluated and
// the right one selected, so that a loop over points has no branches; the
// single-point forms and the Slab's batch share it. The surface point lies on
// the ray from s through p: c + ((p − c)·r)/|p − c| for a cap, ((p − s)/|p − s|)·ρ
// + s on the side (both NaN when p is its own skeleton point).
// `collapse_tangent_axis` gives an on-axis point of an internally tangent
// pair the shift 0 (axial_shift) instead of 0/0. The region goes to `first`
// and `cap` as in capsule_region.
// Offsets |p − s| whose square is below kTinyOffsetSquared (near the
// subnormal range) are formed from p − s scaled by kTinyOffsetScale.
HULLKIT_INLINE CapsuleHit capsule_hit(const PreparedCapsule& c, const Vec3& p,
                                      bool collapse_tangent_axis, bool& first, bool& cap) {
  const Vec3& u = c.u;
  const double t = dot(p - c.c1, u) / c.uu;  // axial parameter: 0 at c1, 1 at c2
  const Vec3 f = t * u + c.c1;               // foot on the axis
  const double h = point_distance(p, f);     // distance from the axis
  const double v = collapse_tangent_axis ? axial_shift(h, c.delta, c.k) : (h * c.delta) / c.k;
  capsule_region(t, v, point_distance(c.c1, f), point_distance(f, c.c2), first, cap);

  // side of the cone: s = f − v·u/L, and ρ from E = |c2 − s| evaluated from
  // its parts (c2 − f) + v·u/L, linear between r2 at c2 and r1 at c1
  const Vec3 shift = (v * u) / c.length;
  const Vec3 side_s = f - shift;
  const double side_rho = (length((c.c2 - f) + shift) * c.delta) / c.length + c.r2;

  const Vec3 s = select(cap, select(first, c.c1, c.c2), side_s);
  const double rho = cap ? (first ? c.r1 : c.r2) : side_rho;
  // An offset whose square is below kTinyOffsetSquared has lost the digits
  // of its length and direction to subnormal squares: both come from x
  // scaled up by kTinyOffsetScale (exact), the length scaled back. Elsewhere
  // the factor is 1, which changes no bit.
  const Vec3 plain_x = p - s;
  const double plain_aa = dot(plain_x, plain_x);
  const bool tiny = plain_aa < kTinyOffsetSquared;
  const Vec3 x = (tiny ? kTinyOffsetScale : 1.0) * plain_x;
  const double scaled_a = std::sqrt(tiny ? dot(x, x) : plain_aa);
  const double a = tiny ? scaled_a * kTinyOffsetUnscale : scaled_a;
  // A cap forms (x·ρ)/a, the side (x/a)·ρ: one division serves both.
  const Vec3 quotient = select(cap, rho * x, x) / scaled_a;
  CapsuleHit hit;
  hit.skeleton_point.x = s.x, hit.skeleton_point.y = s.y, hit.skeleton_point.z = s.z;
  const Vec3 q = select(cap, quotient, rho * quotient) + s;
  hit.surface_point.x = q.x, hit.surface_point.y = q.y, hit.surface_point.z = q.z;
  hit.local_radius = rho;
  hit.offset = a;
  return hit;
}

}  // namespace hullkit
