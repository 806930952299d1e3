#include "geometry/capsule_distance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "geometry/internal/capsule_rule.h"
#include "geometry/internal/constants.h"
#include "geometry/internal/scale_range.h"
#include "geometry/internal/sign_rule.h"
#include "geometry/internal/vector_sums.h"

namespace hullkit {

double vector_dot(const double* a, const double* b, std::size_t n) {
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

double vector_length(const double* a, std::size_t n) { return std::sqrt(vector_dot(a, a, n)); }

double vector_distance(const double* a, const double* b, std::size_t n) {
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double difference = a[i] - b[i];
    sum += difference * difference;
  }
  return std::sqrt(sum);
}

namespace {

// How a view of arrays runs its sums: d = 3 unrolled, with the vectors of
// the construction kept (the same operations); or any d, with a coordinate
// re-formed wherever it is read, each sum in a pass of its own, or the sums
// that capsule_rule lets a view run together in one pass.
enum class ArrayForm { kThree, kPerSum, kOnePass };

// The view of a Capsule in d dimensions over arrays (larger sphere first),
// for capsule_rule: each sum runs over the coordinates in index order from
// 0.0, in every form. Values of the side alone are formed on the side only.
template <ArrayForm kForm>
struct ArrayView {
  const double* c1_;
  const double* c2_;
  const double* p_;
  std::size_t d;
  double uu_, delta_, k_, length_, r1_, r2_;
  double axial_ = 0;  // (p − c1)·u, formed with u·u in the form kOnePass

  double c1(std::size_t i) const { return c1_[i]; }
  double c2(std::size_t i) const { return c2_[i]; }
  double u(std::size_t i) const { return c2_[i] - c1_[i]; }
  double p(std::size_t i) const { return p_[i]; }
  double uu() const { return uu_; }
  double delta() const { return delta_; }
  double k() const { return k_; }
  double length() const { return length_; }
  double r1() const { return r1_; }
  double r2() const { return r2_; }
  template <class Term>
  double sum(Term term) const {
    if constexpr (kForm == ArrayForm::kThree) {
      return ((0.0 + term(0)) + term(1)) + term(2);
    } else {
      double total = 0.0;
      for (std::size_t i = 0; i < d; ++i) total += term(i);
      return total;
    }
  }
  static constexpr bool kOnePassSums = kForm == ArrayForm::kOnePass;
  double axial_sum() const { return axial_; }
  template <class... Terms>
  std::array<double, sizeof...(Terms)> sums(const Terms&... terms) const {
    std::array<double, sizeof...(Terms)> totals{};
    for (std::size_t i = 0; i < d; ++i) {
      std::size_t k = 0;
      ((totals[k++] += terms(i)), ...);
    }
    return totals;
  }
  template <class Coordinate>
  auto vector(Coordinate coordinate) const {
    if constexpr (kForm == ArrayForm::kThree) {
      return Coordinates3{{coordinate(0), coordinate(1), coordinate(2)}};
    } else {
      return coordinate;
    }
  }
  // re-formed where read: only the side reads it, and a cap skips it
  template <class Coordinate>
  Coordinate side_vector(Coordinate coordinate) const {
    return coordinate;
  }
};

// capsule_signed_distance on inputs whose squares stay in range, d of them
// (3 in the form kThree).
template <ArrayForm kForm>
double signed_distance_in_range(const double* c1_in, const double* c2_in, double r1_in,
                                double r2_in, const double* p, std::size_t d) {
  if (d == 0) return 0.0;  // no coordinates: every point is on the boundary
  const bool exchange = exchanges_spheres(r1_in, r2_in);
  ArrayView<kForm> view{exchange ? c2_in : c1_in, exchange ? c1_in : c2_in, p, d, 0, 0, 0, 0,
                        exchange ? r2_in : r1_in, exchange ? r1_in : r2_in};
  const auto axis_term = [&view](std::size_t i) { return view.u(i) * view.u(i); };
  if constexpr (kForm == ArrayForm::kOnePass) {
    const auto axial = [&view](std::size_t i) { return axial_term(view, i); };
    const auto sums = view.sums(axis_term, axial);
    view.uu_ = sums[0], view.axial_ = sums[1];
  } else {
    view.uu_ = view.sum(axis_term);
  }
  view.delta_ = view.r1_ - view.r2_;
  view.k_ = side_length(view.uu_, view.delta_, d);
  view.length_ = std::sqrt(view.uu_);
  return capsule_rule(view, true, [&](CapsuleRegion region, const auto& s, const auto& q) {
    if (d == 1 && (region.offset == 0 || (!region.cap && !std::isnan(region.offset)))) {
      // In one dimension the side of the cone is no boundary: every point
      // between the centres lies on the axis (its computed foot may round off
      // it), and the Capsule is an interval. Minus the distance to its
      // nearer end; 0.0 − x keeps +0 at an end of radius 0.
      const double low = std::min(view.c1_[0] - view.r1_, view.c2_[0] - view.r2_);
      const double high = std::max(view.c1_[0] + view.r1_, view.c2_[0] + view.r2_);
      return 0.0 - std::min(p[0] - low, high - p[0]);
    }
    return rule_signed_distance(view, region, s, q);
  });
}

// In any dimension but three the sums that do not depend on each other run
// side by side in one pass: the additions of one no longer wait for
// another's. Where several inputs are NaN, which NaN (its sign and payload)
// a result carries depends on how the compiler orders the operands of each
// addition and product; every other value is the same in either form. A
// NaN result is therefore formed again with a pass per sum, the form that
// has always given it.
double signed_distance_in_range(const double* c1, const double* c2, double r1, double r2,
                                const double* p, std::size_t d) {
  if (d == 3) return signed_distance_in_range<ArrayForm::kThree>(c1, c2, r1, r2, p, 3);
  const double distance = signed_distance_in_range<ArrayForm::kOnePass>(c1, c2, r1, r2, p, d);
  if (!std::isnan(distance)) return distance;
  return signed_distance_in_range<ArrayForm::kPerSum>(c1, c2, r1, r2, p, d);
}

// Whether a call's inputs need scaling: any of them outside the range whose
// squares stay in range (internal/scale_range.h). Without branches.
HULLKIT_INLINE bool needs_scaling(const double* c1, const double* c2, double r1, double r2,
                                  const double* p, std::size_t d) {
  const bool radius1 = bits_out_of_range(r1, 2), radius2 = bits_out_of_range(r2, 2);
  bool extreme = radius1 | radius2;
  for (std::size_t i = 0; i < d; ++i) {
    const bool centre1 = bits_out_of_range(c1[i], 2), centre2 = bits_out_of_range(c2[i], 2);
    const bool point = bits_out_of_range(p[i], 2);
    extreme |= centre1 | centre2 | point;
  }
  return extreme;
}

// The exponent e by which capsule_signed_distance scales this call's inputs
// (2^e), 0 when their magnitudes need no scaling.
int capsule_scale_exponent(const double* c1, const double* c2, double r1, double r2,
                           const double* p, std::size_t d) {
  MagnitudeRange range;
  for (std::size_t i = 0; i < d; ++i) range.add(c1[i]), range.add(c2[i]), range.add(p[i]);
  range.add(r1), range.add(r2);
  return scale_exponent(range, 2);
}

// The call on inputs scaled by 2^e (the one place that allocates), the
// result scaled back.
[[gnu::noinline]] double scaled_signed_distance(const double* c1, const double* c2, double r1,
                                                double r2, const double* p, std::size_t d,
                                                int e) {
  std::vector<double> scaled(3 * d);
  for (std::size_t i = 0; i < d; ++i) {
    scaled[i] = std::ldexp(c1[i], e);
    scaled[d + i] = std::ldexp(c2[i], e);
    scaled[2 * d + i] = std::ldexp(p[i], e);
  }
  return std::ldexp(signed_distance_in_range(scaled.data(), scaled.data() + d, std::ldexp(r1, e),
                                             std::ldexp(r2, e), scaled.data() + 2 * d, d),
                    -e);
}

// The call at its own scale: unscaled in range, else scaled by 2^e.
double signed_distance_at_scale(const double* c1, const double* c2, double r1, double r2,
                                const double* p, std::size_t d) {
  if (!needs_scaling(c1, c2, r1, r2, p, d)) return signed_distance_in_range(c1, c2, r1, r2, p, d);
  return scaled_signed_distance(c1, c2, r1, r2, p, d, capsule_scale_exponent(c1, c2, r1, r2, p, d));
}

// The Capsule's extent: its largest radius or coordinate of c2 − c1.
double capsule_extent(const double* c1, const double* c2, double r1, double r2, std::size_t d) {
  double extent = std::max(std::fabs(r1), std::fabs(r2));
  for (std::size_t i = 0; i < d; ++i) extent = std::max(extent, std::fabs(c2[i] - c1[i]));
  return extent;
}

// A point so far from the Capsule that the scale keeping it in range takes
// the Capsule's extent below 2^-400, where its squares lose their digits
// (no single scale holds both): its distance is that of its stand-in
// (internal/far_field.h), the point in the same direction from c1 at about 2^64
// times the extent, plus the difference of their distances from c1. Along
// a ray from c1 the distance is the distance from c1 less the Capsule's
// support in the ray's direction, to within X²/(2 × the distance from c1)
// for an extent X: the sum is right to rounding.
[[gnu::noinline]] double far_signed_distance(const double* c1, const double* c2, double r1,
                                             double r2, const double* p, std::size_t d,
                                             double extent) {
  std::vector<double> half(d), stand_in(d);
  double largest = 0;
  for (std::size_t i = 0; i < d; ++i) {
    half[i] = 0.5 * p[i] - 0.5 * c1[i];  // cannot overflow
    largest = std::max(largest, std::fabs(half[i]));
  }
  const int g = std::ilogb(largest);
  const int k = std::ilogb(extent) + kStandInReach - g;
  double reach_squared = 0;  // |p − c1|² scaled by 2^(−2 (g + 1))
  for (std::size_t i = 0; i < d; ++i) {
    stand_in[i] = c1[i] + std::ldexp(half[i], k);
    const double unit = std::ldexp(half[i], -g);
    reach_squared += unit * unit;
  }
  const double reach = std::ldexp(std::sqrt(reach_squared), g + 1);
  const double stand_in_distance = signed_distance_at_scale(c1, c2, r1, r2, stand_in.data(), d);
  return stand_in_distance + (reach - vector_distance(stand_in.data(), c1, d));
}

// Whether far_signed_distance answers p: the Capsule's extent scaled by 2^e
// (the call's scale) falls below 2^-400, and p, c1 and the extent are
// finite, p ≠ c1.
bool far_from_capsule(const double* c1, const double* p, std::size_t d, int e, double extent) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  bool finite = extent < kInf;
  bool apart = false;
  for (std::size_t i = 0; i < d; ++i) {
    finite &= std::fabs(p[i]) < kInf && std::fabs(c1[i]) < kInf;
    apart |= p[i] != c1[i];
  }
  return finite && apart && extent > 0 && std::ldexp(extent, e) < kFarCapsuleExtent;
}

}  // namespace

double capsule_signed_distance(const double* c1, const double* c2, double r1, double r2,
                               const double* p, std::size_t d) {
  if (!needs_scaling(c1, c2, r1, r2, p, d)) return signed_distance_in_range(c1, c2, r1, r2, p, d);
  // Extreme magnitudes. The larger sphere first, decided on the caller's
  // radii: scaled, a subnormal radius may round to the other one (or to 0),
  // and the order, with the stand-in's anchor and the rounding of the axis,
  // would depend on the scale and on the order the spheres came in.
  if (r2 > r1) std::swap(c1, c2), std::swap(r1, r2);
  const int e = capsule_scale_exponent(c1, c2, r1, r2, p, d);
  const double extent = capsule_extent(c1, c2, r1, r2, d);
  if (far_from_capsule(c1, p, d, e, extent)) {
    return far_signed_distance(c1, c2, r1, r2, p, d, extent);
  }
  return scaled_signed_distance(c1, c2, r1, r2, p, d, e);
}

}  // namespace hullkit
