#pragma once
// Keeping a call's arithmetic in range. The kernels form squares and
// products of their inputs and of differences of them (sums of squares for
// lengths; the triangle test products of four coordinates), which overflow
// for coordinates of about 1e154 (1e77 for the triangle) and lose precision
// to subnormals or vanish for coordinates below about 1e-138 (1e-61), whose
// differences can be 2^-52 of them. Scaling every input of a call by one power of two is
// exact in IEEE arithmetic, and every formula of the kernels is homogeneous
// in the lengths (the inside margin and the like are compared in the
// caller's units), so the scaled call gives the same bits as the unscaled
// one wherever the unscaled one stays in range, and the right result where
// it does not. The kernels scale only when a call's magnitudes need it.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "geometry/internal/constants.h"
#include "geometry/vec3.h"

namespace hullkit {

// The largest and the smallest nonzero finite magnitude among a call's
// inputs (NaN and infinities do not count: scaling cannot help them).
struct MagnitudeRange {
  double largest = 0;
  double smallest = std::numeric_limits<double>::infinity();

  void add(double x) {  // selects, no branches
    const double a = std::fabs(x);
    const bool finite = a < std::numeric_limits<double>::infinity();
    largest = (finite & (a > largest)) ? a : largest;
    smallest = (finite & (a != 0) & (a < smallest)) ? a : smallest;
  }
  void add(const Vec3& v) { add(v.x), add(v.y), add(v.z); }
};

// The magnitudes that need no scaling for products of up to `degree` (2 or
// 4) inputs, [bottom, top] (internal/constants.h says why).
struct UnscaledRange {
  double top;
  double bottom;
};

inline UnscaledRange unscaled_range(int degree) {
  return degree == 2 ? UnscaledRange{kUnscaledTop2, kUnscaledBottom2}
                     : UnscaledRange{kUnscaledTop4, kUnscaledBottom4};
}

// The exponent e with which to scale every input by 2^e (results scale back
// by 2^−e), 0 when the magnitudes lie within unscaled_range(degree), so that
// no scaling is needed. Otherwise e centres the range's exponents on 0; a
// range too wide for any scale keeps its largest values in range.
inline int scale_exponent(const MagnitudeRange& range, int degree) {
  const UnscaledRange limits = unscaled_range(degree);
  if (range.largest <= limits.top && !(range.smallest < limits.bottom)) return 0;
  const int limit = std::ilogb(limits.top);
  const int high = std::ilogb(range.largest);
  const int low = range.smallest < std::numeric_limits<double>::infinity()
                      ? std::ilogb(range.smallest)
                      : high;
  int e = -(high + low) / 2;
  if (high + e > limit) e = limit - high;
  return e;
}

// Whether x alone lies outside unscaled_range(degree): finite, and above its
// top or nonzero below its bottom.
inline bool out_of_range(double x, int degree) {
  const double a = std::fabs(x);
  const UnscaledRange limits = unscaled_range(degree);
  return ((a > limits.top) & (a < std::numeric_limits<double>::infinity())) |
         ((a != 0) & (a < limits.bottom));
}

// out_of_range(x, degree) decided on the bits of |x|, which order as the
// magnitudes do (NaN above infinity): the same answer for every x, in two
// unsigned comparisons, each of an offset from one edge. Faster in scalar
// code, which would otherwise combine the flags of four floating-point
// comparisons; slower in vector loops, which compare doubles lane by lane
// but unsigned 64-bit integers only through extra steps.
inline bool bits_out_of_range(double x, int degree) {
  const auto magnitude_bits = [](double y) {
    std::uint64_t bits;
    std::memcpy(&bits, &y, sizeof bits);
    return bits & ~(std::uint64_t{1} << 63);
  };
  const UnscaledRange limits = unscaled_range(degree);
  const std::uint64_t a = magnitude_bits(x);
  const std::uint64_t above = magnitude_bits(limits.top) + 1;
  const std::uint64_t below = magnitude_bits(limits.bottom);
  const std::uint64_t infinity = magnitude_bits(std::numeric_limits<double>::infinity());
  // top < |x| < infinity, 0 < |x| < bottom
  return (a - above < infinity - above) | (a - 1 < below - 1);
}

// Whether a or b lies outside unscaled_range(degree), without branches.
inline bool any_out_of_range(double a, double b, int degree) {
  const bool first = out_of_range(a, degree), second = out_of_range(b, degree);
  return first | second;
}

// x · 2^e, bit for bit as std::ldexp(x, e) gives it, without the library
// call where |e| ≤ 1022: 2^e is then a normal double, and the product is
// exact or rounded once (to a subnormal, or overflowing to ±Inf), as ldexp
// rounds; NaN stays NaN, zeros and infinities keep their sign.
inline double scaled(double x, int e) {
  if (e < -1022 || e > 1022) return std::ldexp(x, e);
  const std::uint64_t bits = static_cast<std::uint64_t>(e + 1023) << 52;
  double power;
  std::memcpy(&power, &bits, sizeof power);
  return x * power;
}

inline Vec3 scaled(const Vec3& v, int e) {
  return {scaled(v.x, e), scaled(v.y, e), scaled(v.z, e)};
}

}  // namespace hullkit
