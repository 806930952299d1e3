#include "geometry/capsule_distance.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

// The vectors e = c2 − c1, f = c1 + t·e, s and q of the construction are
// re-formed coordinate by coordinate wherever they are needed instead of
// being stored: each coordinate is the same expression on the same inputs,
// so every value, and every sum, is the same as with stored vectors.
struct AxisFoot {
  const double* c1;
  const double* c2;
  double t;
  double e(std::size_t i) const { return c2[i] - c1[i]; }
  double f(std::size_t i) const { return t * e(i) + c1[i]; }
};

// The factor by which p − s is scaled before its length and direction are
// formed: kTinyOffsetScale for an offset whose squares lose digits to the
// subnormal range (as in capsule_hit), otherwise 1, which changes no bit.
// `squared_offset` is |p − s|².
double offset_scale(double squared_offset) {
  return squared_offset < kTinyOffsetSquared ? kTinyOffsetScale : 1.0;
}

// |up·(p − s)|², summed as vector_distance sums.
double scaled_squared_distance(const double* p, const double* s, std::size_t d, double up) {
  double sum = 0.0;
  for (std::size_t i = 0; i < d; ++i) {
    const double difference = up * (p[i] - s[i]);
    sum += difference * difference;
  }
  return sum;
}

// The result for a sphere outcome: s = c, q = c + (p − c)·r/|p − c|.
double sphere_distance(const double* c, double r, const double* p, std::size_t d, double& a) {
  const double plain_aa = scaled_squared_distance(p, c, d, 1.0);
  const double up = offset_scale(plain_aa);
  const double scaled_a =
      std::sqrt(up == 1.0 ? plain_aa : scaled_squared_distance(p, c, d, up));
  a = up == 1.0 ? scaled_a : scaled_a * kTinyOffsetUnscale;
  double bb = 0.0, dd = 0.0;
  for (std::size_t i = 0; i < d; ++i) {
    const double q = ((up * (p[i] - c[i])) * r) / scaled_a + c[i];
    const double qs = q - c[i];
    const double pq = p[i] - q;
    bb += qs * qs;
    dd += pq * pq;
  }
  return signed_by_radius(a, std::sqrt(bb), std::sqrt(dd));
}

// capsule_signed_distance on inputs whose squares stay in range.
double signed_distance_in_range(const double* c1_in, const double* c2_in, double r1_in,
                                double r2_in, const double* p, std::size_t d) {
  const bool exchange = r2_in > r1_in;  // the larger sphere first
  const double* c1 = exchange ? c2_in : c1_in;
  const double* c2 = exchange ? c1_in : c2_in;
  const double r1 = exchange ? r2_in : r1_in;
  const double r2 = exchange ? r1_in : r2_in;

  double ee = 0.0, ew = 0.0;
  for (std::size_t i = 0; i < d; ++i) {
    const double e = c2[i] - c1[i];
    ee += e * e;
    ew += e * (p[i] - c1[i]);
  }
  const AxisFoot axis{c1, c2, ew / ee};  // t: 0 at c1, 1 at c2
  const double delta = r1 - r2;
  const double k = side_length(ee, delta, d);

  // h = |p − f|, and the foot's distances from the two centres.
  double hh = 0.0, c1f = 0.0, fc2 = 0.0;
  for (std::size_t i = 0; i < d; ++i) {
    const double f = axis.f(i);
    const double g = p[i] - f;
    const double a1 = c1[i] - f;
    const double a2 = f - c2[i];
    hh += g * g;
    c1f += a1 * a1;
    fc2 += a2 * a2;
  }
  const double v = axial_shift(std::sqrt(hh), delta, k);
  bool first, cap;
  capsule_region(axis.t, v, std::sqrt(c1f), std::sqrt(fc2), first, cap);

  double a = 0.0;  // |p − s|
  double rho = 0.0;
  double result;
  if (cap) {  // a cap
    const double* c = first ? c1 : c2;
    rho = first ? r1 : r2;
    result = sphere_distance(c, rho, p, d, a);
  } else {  // side of the cone
    const double length = std::sqrt(ee);
    double ss = 0.0, mm = 0.0;
    for (std::size_t i = 0; i < d; ++i) {
      const double f = axis.f(i);
      const double s = f - (axis.e(i) * v) / length;
      const double m = (v * axis.e(i)) / length + (c2[i] - f);  // m = c2 − s
      const double ps = p[i] - s;
      ss += ps * ps;
      mm += m * m;
    }
    const double up = offset_scale(ss);
    double scaled_ss = ss;
    if (up != 1.0) {  // a tiny offset: its squares again, scaled
      scaled_ss = 0.0;
      for (std::size_t i = 0; i < d; ++i) {
        const double ps = up * (p[i] - (axis.f(i) - (axis.e(i) * v) / length));
        scaled_ss += ps * ps;
      }
    }
    const double scaled_a = std::sqrt(scaled_ss);
    a = up == 1.0 ? scaled_a : scaled_a * kTinyOffsetUnscale;
    rho = (std::sqrt(mm) * delta) / length + r2;  // the cone's radius at s
    double bb = 0.0, dd = 0.0;
    for (std::size_t i = 0; i < d; ++i) {
      const double s = axis.f(i) - (axis.e(i) * v) / length;
      const double q = ((up * (p[i] - s)) / scaled_a) * rho + s;
      const double qs = q - s;
      const double pq = p[i] - q;
      bb += qs * qs;
      dd += pq * pq;
    }
    result = signed_by_radius(a, std::sqrt(bb), std::sqrt(dd));
  }

  if (d == 1 && (a == 0 || (!cap && !std::isnan(a)))) {
    // In one dimension the side of the cone is no boundary: every point
    // between the centres lies on the axis (its computed foot may round off
    // it), and the Capsule is an interval. Minus the distance to its nearer
    // end; 0.0 − x keeps +0 at an end of radius 0.
    const double low = std::min(c1[0] - r1, c2[0] - r2);
    const double high = std::max(c1[0] + r1, c2[0] + r2);
    return 0.0 - std::min(p[0] - low, high - p[0]);
  }
  // p is its own skeleton point (q is 0/0): depth ρ, and +0 on the surface
  // at the centre of a sphere of radius 0.
  if (a == 0 && d >= 2) return 0.0 - rho;
  return result;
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
  bool extreme = any_out_of_range(r1, r2, 2);
  for (std::size_t i = 0; i < d; ++i) {
    const bool centres = any_out_of_range(c1[i], c2[i], 2), point = out_of_range(p[i], 2);
    extreme |= centres | point;
  }
  if (!extreme) return signed_distance_in_range(c1, c2, r1, r2, p, d);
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
  bool extreme = any_out_of_range(r1, r2, 2);
  for (std::size_t i = 0; i < d; ++i) {
    const bool centres = any_out_of_range(c1[i], c2[i], 2), point = out_of_range(p[i], 2);
    extreme |= centres | point;
  }
  if (!extreme) return signed_distance_in_range(c1, c2, r1, r2, p, d);
  // extreme magnitudes
  const int e = capsule_scale_exponent(c1, c2, r1, r2, p, d);
  const double extent = capsule_extent(c1, c2, r1, r2, d);
  if (far_from_capsule(c1, p, d, e, extent)) {
    return far_signed_distance(c1, c2, r1, r2, p, d, extent);
  }
  return scaled_signed_distance(c1, c2, r1, r2, p, d, e);
}

}  // namespace hullkit
