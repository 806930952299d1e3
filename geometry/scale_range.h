#pragma once
// Keeping a call's arithmetic in range. The kernels form squares and
// products of their inputs (sums of squares for lengths; the triangle test
// products of four coordinates), which overflow for coordinates of about
// 1e154 (1e77 for the triangle) and lose precision to subnormals or vanish
// below about 1e-154. Scaling every input of a call by one power of two is
// exact in IEEE arithmetic, and every formula of the kernels is homogeneous
// in the lengths (the inside margin and the like are compared in the
// caller's units), so the scaled call gives the same bits as the unscaled
// one wherever the unscaled one stays in range, and the right result where
// it does not. The kernels scale only when a call's magnitudes need it.

#include <cmath>
#include <limits>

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

// Products of up to `degree` (2 or 4) inputs must stay normal: the exponent
// e with which to scale every input by 2^e (results scale back by 2^−e), 0
// when the magnitudes lie within [2^−limit, 2^limit], limit = 960 / degree
// (such a product then lies within [2^−960, 2^960]), so that no scaling is
// needed. Otherwise e centres the range's exponents on 0; a range too wide
// for any scale keeps its largest values in range.
inline int scale_exponent(const MagnitudeRange& range, int degree) {
  const double top = degree == 2 ? 0x1p480 : 0x1p240;
  const double bottom = degree == 2 ? 0x1p-480 : 0x1p-240;
  if (range.largest <= top && !(range.smallest < bottom)) return 0;
  const int limit = 960 / degree;
  const int high = std::ilogb(range.largest);
  const int low = range.smallest < std::numeric_limits<double>::infinity()
                      ? std::ilogb(range.smallest)
                      : high;
  int e = -(high + low) / 2;
  if (high + e > limit) e = limit - high;
  return e;
}

// Whether x alone lies outside the range that needs no scaling for products
// of `degree` inputs (see scale_exponent): finite, and beyond 2^limit or
// nonzero below 2^−limit.
inline bool out_of_range(double x, int degree) {
  const double a = std::fabs(x);
  const double top = degree == 2 ? 0x1p480 : 0x1p240;
  const double bottom = degree == 2 ? 0x1p-480 : 0x1p-240;
  return ((a > top) & (a < std::numeric_limits<double>::infinity())) | ((a != 0) & (a < bottom));
}

inline Vec3 scaled(const Vec3& v, int e) {
  return {std::ldexp(v.x, e), std::ldexp(v.y, e), std::ldexp(v.z, e)};
}

}  // namespace hullkit
