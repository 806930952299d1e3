#pragma once
// What the kernel harnesses share: reading values out of the fuzzer's bytes,
// the exact distance to a hull of balls computed as a union of balls, and a
// check that stops the run with a message.
//
// The hull of balls (c_i, r_i) is the union of the balls whose centre and
// radius are the same convex combination of the c_i and r_i. For a point
// outside, its distance to the hull is therefore the minimum over the
// weights w of |p − Σ w_i c_i| − Σ w_i r_i, a convex function of w; for a
// point inside that minimum is negative and its magnitude is a lower bound
// of the depth. This view shares nothing with the kernels' region rules.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "geometry/vec3.h"

namespace hullkit::fuzz {

// Set by a harness to print the input it is checking when a property fails.
inline std::function<void()> describe_input;

[[noreturn]] inline void fail(const char* what, double got, double expected) {
  std::fprintf(stderr, "property violated: %s (got %.17g, expected %.17g)\n", what, got, expected);
  if (describe_input) describe_input();
  std::abort();
}

inline void print_point(const char* name, const Vec3& v) {
  std::fprintf(stderr, "  %s = (%.17g, %.17g, %.17g)\n", name, v.x, v.y, v.z);
}

inline void print_values(const char* name, const double* x, std::size_t n) {
  std::fprintf(stderr, "  %s = [", name);
  for (std::size_t i = 0; i < n; ++i) std::fprintf(stderr, "%s%.17g", i ? ", " : "", x[i]);
  std::fprintf(stderr, "]\n");
}

inline void check(bool holds, const char* what, double got = 0, double expected = 0) {
  if (!holds) fail(what, got, expected);
}

// Any double, NaN and infinities included, from eight bytes.
inline double any_double(FuzzedDataProvider& in) {
  const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// A finite value on a grid coarse enough that ties, repeated points and
// points on an axis come up often: whole numbers in [-4, 4] or hundredths
// in [-20, 20].
inline double grid_value(FuzzedDataProvider& in, bool coarse) {
  if (coarse) return in.ConsumeIntegralInRange<int>(-4, 4);
  return in.ConsumeIntegralInRange<int>(-2000, 2000) / 100.0;
}

inline Vec3 grid_point(FuzzedDataProvider& in, bool coarse) {
  const double x = grid_value(in, coarse);
  const double y = grid_value(in, coarse);
  const double z = grid_value(in, coarse);
  return {x, y, z};
}

inline Vec3 any_point(FuzzedDataProvider& in) {
  const double x = any_double(in);
  const double y = any_double(in);
  const double z = any_double(in);
  return {x, y, z};
}

inline bool finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}


// Minimum of a convex function of t over [lo, hi] by golden-section search.
template <class F>
double minimum_over(double lo, double hi, F&& f) {
  const double g = (std::sqrt(5.0) - 1) / 2;
  double a = lo, b = hi;
  double x1 = b - g * (b - a), x2 = a + g * (b - a);
  double f1 = f(x1), f2 = f(x2);
  for (int i = 0; i < 90 && b - a > 0; ++i) {
    if (f1 <= f2) {
      b = x2, x2 = x1, f2 = f1, x1 = b - g * (b - a), f1 = f(x1);
    } else {
      a = x1, x1 = x2, f1 = f2, x2 = a + g * (b - a), f2 = f(x2);
    }
  }
  return std::min({f1, f2, f(lo), f(hi)});
}

// min over t in [0, 1] of |p − c(t)| − r(t) for the balls (c1, r1), (c2, r2)
// in d dimensions: the distance to their hull for a point outside it.
inline double two_ball_union_gap(const double* c1, const double* c2, double r1, double r2,
                                 const double* p, std::size_t d) {
  return minimum_over(0.0, 1.0, [&](double t) {
    double sum = 0;
    for (std::size_t i = 0; i < d; ++i) {
      const double e = p[i] - (c1[i] + t * (c2[i] - c1[i]));
      sum += e * e;
    }
    return std::sqrt(sum) - (r1 + t * (r2 - r1));
  });
}

// The same over the weights of three balls in 3-D (nested searches: the
// minimum over the inner weight is again convex in the outer one).
inline double three_ball_union_gap(const Vec3& c1, const Vec3& c2, const Vec3& c3, double r1,
                                   double r2, double r3, const Vec3& p) {
  return minimum_over(0.0, 1.0, [&](double u) {
    return minimum_over(0.0, 1.0 - u, [&](double v) {
      const double w = 1 - u - v;
      const Vec3 c = (w * c1 + u * c2) + v * c3;
      return point_distance(p, c) - (w * r1 + u * r2 + v * r3);
    });
  });
}

}  // namespace hullkit::fuzz
