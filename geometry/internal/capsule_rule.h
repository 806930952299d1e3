#pragma once
// The rules of a Capsule projection that every form shares, inline so that
// the branch-free batch loops see them whole: the side's length, the axial
// shift of the normal through p, the region rule and the projection onto a
// prepared Capsule (capsule_projection.h describes the Capsule, its
// regions and its degenerate cases).

#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>

#include "geometry/capsule_projection.h"
#include "geometry/internal/batch_attributes.h"
#include "geometry/internal/constants.h"
#include "geometry/internal/sign_rule.h"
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

// Whether a Capsule's spheres are exchanged so that the larger one is the
// first: when r2 > r1 (not for equal radii, nor when either is NaN).
inline bool exchanges_spheres(double r1, double r2) { return r2 > r1; }

// The Capsule rule, written once over a view of the coordinates, so that
// the 3-D forms (over a PreparedCapsule, branch-free) and the form in d
// dimensions (over arrays) evaluate the same operations in the same order.
//
// A view gives the coordinates of the larger-first centres c1(i), c2(i), of
// the axis u(i) = c2(i) − c1(i) and of the query point p(i); the
// point-independent quantities uu() = u·u, delta() = r1 − r2, k() (the
// side's length, side_length), length() = √(u·u), r1(), r2(); sum(term),
// the sum of term(i) over the coordinates (each view says how it groups
// it); and vector(coordinate), a vector of the construction given by its
// coordinates, and side_vector(coordinate), one read on the side only: a
// view forms and keeps them, or re-forms a coordinate wherever it is read
// (by the same expression on the same inputs, so every value is the same as
// a stored one). A view may also run sums that do not depend on each other
// side by side in one pass (kOnePassSums true): it forms (p − c1)·u with
// u·u (axial_sum()), and through sums(terms...), the array of the terms'
// sums, each added up as sum() adds it, |p − f|² with |c1 − f|² and
// |f − c2|², and |q − s|² with |p − q|².
//
// The rule: t = ((p − c1)·u)/(u·u) (0 at c1, 1 at c2), the foot
// f = t·u + c1, h = |p − f|, the axial shift v (axial_shift, or (h·δ)/k
// without `collapse_tangent_axis`), the region (capsule_region), and
//   - a cap: s its centre, ρ its radius, q = (ρ·x)/a + s;
//   - the side: s = f − (v·u)/L, ρ = (|(c2 − f) + (v·u)/L|·δ)/L + r2 (linear
//     between r2 at c2 and r1 at c1), q = (x/a)·ρ + s;
// with x = p − s and a = |x|. An offset whose square is below
// kTinyOffsetSquared has lost the digits of its length and direction to
// subnormal squares: then x is p − s scaled by kTinyOffsetScale (exact) and
// the offset |p − s| is a·kTinyOffsetUnscale; elsewhere the factor is 1,
// which changes no bit. q is NaN when p is its own skeleton point (a = 0).
//
// Calls use(region, s, q) with the vectors s and q (callables of the
// coordinate number) and returns what it returns.
struct CapsuleRegion {
  bool first;           // the first cap (see capsule_region)
  bool cap;             // a cap: the first, or the second when !first
  double local_radius;  // ρ
  double offset;        // |p − s|
};

HULLKIT_INLINE double square(double a) { return a * a; }

// Whether a view runs sums that do not depend on each other side by side in
// one pass, ahead of their use: View::kOnePassSums, where true.
template <class View, class = void>
constexpr bool one_pass_sums = false;
template <class View>
constexpr bool one_pass_sums<View, std::void_t<decltype(View::kOnePassSums)>> =
    View::kOnePassSums;

// The sums of the terms formed in one pass (x.sums(terms...)) for a view
// that runs them so; for any other view nothing is formed here, and the
// rule runs each sum where it reads it, which keeps the branch-free 3-D
// loops as they are compiled.
template <class View, class... Terms>
HULLKIT_INLINE std::array<double, sizeof...(Terms)> sums_ahead(const View& x,
                                                               const Terms&... terms) {
  if constexpr (one_pass_sums<View>) {
    return x.sums(terms...);
  } else {
    return {};
  }
}

// The terms of (p − c1)·u, the numerator of t.
template <class View>
HULLKIT_INLINE double axial_term(const View& x, std::size_t i) {
  return (x.p(i) - x.c1(i)) * x.u(i);
}

// The sum of the terms of (p − c1)·u that a view whose kOnePassSums is true
// forms ahead, with u·u (its axial_sum()); for any other view nothing.
template <class View>
HULLKIT_INLINE double axial_sum_ahead(const View& x) {
  if constexpr (one_pass_sums<View>) {
    return x.axial_sum();
  } else {
    return 0.0;
  }
}

template <class View, class Use>
HULLKIT_INLINE auto capsule_rule(const View& x, bool collapse_tangent_axis, Use use) {
  using Index = std::size_t;
  constexpr bool kAhead = one_pass_sums<View>;
  const double t =
      (kAhead ? axial_sum_ahead(x) : x.sum([&](Index i) { return axial_term(x, i); })) / x.uu();
  const auto foot = x.vector([&](Index i) { return t * x.u(i) + x.c1(i); });
  // |p − f|², |c1 − f|² and |f − c2|²
  const auto h_term = [&](Index i) { return square(x.p(i) - foot(i)); };
  const auto c1_term = [&](Index i) { return square(x.c1(i) - foot(i)); };
  const auto c2_term = [&](Index i) { return square(foot(i) - x.c2(i)); };
  const auto foot_sums = sums_ahead(x, h_term, c1_term, c2_term);
  const double h = std::sqrt(kAhead ? foot_sums[0] : x.sum(h_term));
  const double v = collapse_tangent_axis ? axial_shift(h, x.delta(), x.k())
                                         : (h * x.delta()) / x.k();
  CapsuleRegion region;
  bool first, cap;
  capsule_region(t, v, std::sqrt(kAhead ? foot_sums[1] : x.sum(c1_term)),
                 std::sqrt(kAhead ? foot_sums[2] : x.sum(c2_term)), first, cap);
  // side of the cone: s = f − v·u/L, and ρ from E = |c2 − s| evaluated from
  // its parts (c2 − f) + v·u/L
  // (side values are read on the side only: a view that branches skips them
  // for a cap)
  const auto shift = x.side_vector([&](Index i) { return (v * x.u(i)) / x.length(); });
  const auto side_rho = [&] {
    return (std::sqrt(x.sum([&](Index i) { return square((x.c2(i) - foot(i)) + shift(i)); })) *
            x.delta()) / x.length() + x.r2();
  };
  const auto s = x.vector(
      [&](Index i) { return cap ? (first ? x.c1(i) : x.c2(i)) : foot(i) - shift(i); });
  const double rho = cap ? (first ? x.r1() : x.r2()) : side_rho();
  const double plain_aa = x.sum([&](Index i) { return square(x.p(i) - s(i)); });
  const bool tiny = plain_aa < kTinyOffsetSquared;
  // The tiny case is read only as the factors up and down, and a is formed
  // from x in either case (x is p − s itself where the factor is 1): a
  // choice between whole paths would have the compiler evaluate both, each
  // with its own divisions, in a loop over points.
  const double up = tiny ? kTinyOffsetScale : 1.0;
  const double down = tiny ? kTinyOffsetUnscale : 1.0;
  const auto offset = x.vector([&](Index i) { return up * (x.p(i) - s(i)); });
  const double scaled_a = std::sqrt(x.sum([&](Index i) { return square(offset(i)); }));
  // a cap forms (x·ρ)/a, the side (x/a)·ρ: one division either way, with ρ
  // as a factor before or after it and 1 (which changes no bit) in the
  // other place, for the same reason
  const double before = cap ? rho : 1.0;
  const double after = cap ? 1.0 : rho;
  const auto q = x.vector(
      [&](Index i) { return ((before * offset(i)) / scaled_a) * after + s(i); });
  region.first = first;
  region.cap = cap;
  region.local_radius = rho;
  region.offset = scaled_a * down;
  return use(region, s, q);
}

// The signed distance from the rule's answer: signed_by_radius(|p − s|,
// |q − s|, |p − q|), where a point that is its own skeleton point (offset 0,
// q undefined) lies at depth ρ, so −ρ (+0 at the centre of a sphere of
// radius 0).
template <class View, class Skeleton, class Surface>
HULLKIT_INLINE double rule_signed_distance(const View& x, const CapsuleRegion& region,
                                           const Skeleton& s, const Surface& q) {
  using Index = std::size_t;
  constexpr bool kAhead = one_pass_sums<View>;
  const auto radius_term = [&](Index i) { return square(q(i) - s(i)); };
  const auto distance_term = [&](Index i) { return square(x.p(i) - q(i)); };
  const auto surface_sums = sums_ahead(x, radius_term, distance_term);
  const double radius = std::sqrt(kAhead ? surface_sums[0] : x.sum(radius_term));
  const double distance = std::sqrt(kAhead ? surface_sums[1] : x.sum(distance_term));
  const double result = signed_by_radius(region.offset, radius, distance);
  return region.offset == 0 ? 0.0 - region.local_radius : result;
}

// Three coordinates, formed once and kept.
struct Coordinates3 {
  Vec3 c;
  HULLKIT_INLINE double operator()(std::size_t i) const { return component(c, static_cast<int>(i)); }
};

// The view of a prepared 3-D Capsule and a point: sums grouped as dot()
// groups them, ((term 0 + term 1) + term 2).
struct PreparedCapsuleView {
  const PreparedCapsule& c;
  Vec3 point;
  HULLKIT_INLINE double c1(std::size_t i) const { return component(c.c1, static_cast<int>(i)); }
  HULLKIT_INLINE double c2(std::size_t i) const { return component(c.c2, static_cast<int>(i)); }
  HULLKIT_INLINE double u(std::size_t i) const { return component(c.u, static_cast<int>(i)); }
  HULLKIT_INLINE double p(std::size_t i) const { return component(point, static_cast<int>(i)); }
  HULLKIT_INLINE double uu() const { return c.uu; }
  HULLKIT_INLINE double delta() const { return c.delta; }
  HULLKIT_INLINE double k() const { return c.k; }
  HULLKIT_INLINE double length() const { return c.length; }
  HULLKIT_INLINE double r1() const { return c.r1; }
  HULLKIT_INLINE double r2() const { return c.r2; }
  template <class Term>
  HULLKIT_INLINE double sum(Term term) const {
    return term(0) + term(1) + term(2);
  }
  template <class Coordinate>
  HULLKIT_INLINE Coordinates3 vector(Coordinate coordinate) const {
    return {{coordinate(0), coordinate(1), coordinate(2)}};
  }
  template <class Coordinate>
  HULLKIT_INLINE Coordinates3 side_vector(Coordinate coordinate) const {
    return vector(coordinate);
  }
};

// What the 3-D forms read of the rule: s, q, ρ and |p − s|.
struct CapsuleHit {
  Vec3 skeleton_point;
  Vec3 surface_point;
  double local_radius;  // ρ
  double offset;        // |p − s|
};

// The rule on a prepared Capsule, every region evaluated and the right one
// selected, so that a loop over points has no branches: the single-point
// forms and the batches share it. The region goes to `first` and `cap` as
// in capsule_region.
HULLKIT_INLINE CapsuleHit capsule_hit(const PreparedCapsule& c, Vec3 p,
                                      bool collapse_tangent_axis, bool& first, bool& cap) {
  return capsule_rule(PreparedCapsuleView{c, p}, collapse_tangent_axis,
                      [&](CapsuleRegion region, const Coordinates3& s,
                          const Coordinates3& q) {
                        first = region.first;
                        cap = region.cap;
                        // coordinate by coordinate: a copy of a whole Vec3
                        // into the struct keeps the struct in memory, where
                        // the vectoriser cannot take it
                        CapsuleHit hit;
                        hit.skeleton_point.x = s.c.x, hit.skeleton_point.y = s.c.y;
                        hit.skeleton_point.z = s.c.z;
                        hit.surface_point.x = q.c.x, hit.surface_point.y = q.c.y;
                        hit.surface_point.z = q.c.z;
                        hit.local_radius = region.local_radius;
                        hit.offset = region.offset;
                        return hit;
                      });
}

// The signed distance of p to a prepared 3-D Capsule, by the rule of every
// dimension.
HULLKIT_INLINE double capsule_signed_distance(const PreparedCapsule& c, Vec3 p) {
  const PreparedCapsuleView view{c, p};
  return capsule_rule(view, true,
                      [&](CapsuleRegion region, const Coordinates3& s,
                          const Coordinates3& q) {
                        return rule_signed_distance(view, region, s, q);
                      });
}

// The signed distance of p to a prepared 3-D Capsule, and from the same
// evaluation of the rule its plain projection (plain_capsule_hit's s and
// q): for a search that keeps the projection of the part it finds nearest.
HULLKIT_INLINE double capsule_signed_distance(const PreparedCapsule& c, Vec3 p,
                                              CapsulePoints& projection) {
  const PreparedCapsuleView view{c, p};
  return capsule_rule(view, true,
                      [&](CapsuleRegion region, const Coordinates3& s,
                          const Coordinates3& q) {
                        const Vec3 on_normal = s.c + region.local_radius * c.axis_normal;
                        const Vec3 surface = select(region.offset == 0, on_normal, q.c);
                        projection.skeleton_point.x = s.c.x, projection.skeleton_point.y = s.c.y;
                        projection.skeleton_point.z = s.c.z;
                        projection.surface_point.x = surface.x;
                        projection.surface_point.y = surface.y;
                        projection.surface_point.z = surface.z;
                        return rule_signed_distance(view, region, s, q);
                      });
}

// The plain projection (project_onto_capsule on a prepared Capsule), inline
// for the Slab's batch: a point that is its own skeleton point has no
// direction from s, so q is placed at the local radius along the fixed
// normal to the axis.
HULLKIT_INLINE CapsuleHit plain_capsule_hit(const PreparedCapsule& c, Vec3 p) {
  bool first, cap;
  CapsuleHit hit = capsule_hit(c, p, true, first, cap);
  const Vec3 on_normal = hit.skeleton_point + hit.local_radius * c.axis_normal;
  const Vec3 q = select(hit.offset == 0, on_normal, hit.surface_point);
  hit.surface_point.x = q.x, hit.surface_point.y = q.y, hit.surface_point.z = q.z;
  return hit;
}

}  // namespace hullkit
