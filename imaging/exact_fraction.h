#pragma once
// Exact arithmetic on the fractions num / den (den > 0) that the row
// envelope of the distance transform compares: where two parabolas of
// apexes v < q and heights h(v), h(q) meet,
//   ((q^2 + h(q)) - (v^2 + h(v))) / (2 (q - v)).
// Three widths, chosen by the longest side of the image (see
// envelope_transform.cpp), each exact over its range:
// - NarrowFraction: levels q^2 + h below 2^41 and denominators below 2^21
//   (sides up to 2^20): cross products fit 64 bits, and num and den are
//   exact doubles, whose quotient decides the first position a bound
//   admits as the fraction does (see first_position below).
// - WideFraction: levels below 2^63 (sides up to 2^31): cross products in
//   128 bits, first positions by integer division.
// - HugeFraction: levels in 128 bits (any side an address space holds):
//   cross products in 192 bits, first positions by 128-bit division.

#include <algorithm>
#include <cstdint>

namespace hullkit {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// a * b >= c * d for b, d > 0, where |a|, |c| < 2^127 and b, d < 2^63:
// the products are formed exactly in 192 bits.
inline bool product_at_least(Int128 a, std::int64_t b, Int128 c, std::int64_t d) {
  // opposite signs: the side that is not negative is the larger
  if ((a < 0) != (c < 0)) return c < 0;
  const bool negative = a < 0;
  // magnitudes (negating in unsigned arithmetic is exact for every value)
  const UInt128 ua = negative ? UInt128{0} - static_cast<UInt128>(a) : static_cast<UInt128>(a);
  const UInt128 uc = negative ? UInt128{0} - static_cast<UInt128>(c) : static_cast<UInt128>(c);
  // x * y as (top 64 bits, low 128 bits)
  struct Product {
    std::uint64_t top;
    UInt128 low;
  };
  auto multiply = [](UInt128 x, std::uint64_t y) {
    const UInt128 low_part = static_cast<UInt128>(static_cast<std::uint64_t>(x)) * y;
    const UInt128 high_part = static_cast<UInt128>(static_cast<std::uint64_t>(x >> 64)) * y;
    const UInt128 low = low_part + (high_part << 64);
    const std::uint64_t carry = low < low_part ? 1 : 0;
    return Product{static_cast<std::uint64_t>(high_part >> 64) + carry, low};
  };
  const Product ab = multiply(ua, static_cast<std::uint64_t>(b));
  const Product cd = multiply(uc, static_cast<std::uint64_t>(d));
  const bool ab_at_most_cd = ab.top != cd.top ? ab.top < cd.top : ab.low <= cd.low;
  const bool cd_at_most_ab = ab.top != cd.top ? cd.top < ab.top : cd.low <= ab.low;
  // for negative values the larger magnitude is the smaller product
  return negative ? ab_at_most_cd : cd_at_most_ab;
}

// First position of a line of n positions that a parabola whose bound is
// num / den serves: the smallest integer q >= 0 with q > num / den, or
// n + 1 when num / den >= n. Integer floor division, exact for any width.
template <class Level>
std::int64_t first_position_exact(Level num, std::int64_t den, std::int64_t n) {
  if (num < 0) return 0;
  const Level whole = num / den;  // the floor, num being >= 0
  return static_cast<std::int64_t>(std::min(whole, static_cast<Level>(n))) + 1;
}

struct NarrowFraction {
  using Level = std::int64_t;
  // num_a / den_a >= num_b / den_b
  static bool at_least(Level num_a, std::int64_t den_a, Level num_b, std::int64_t den_b) {
    return num_a * den_b >= num_b * den_a;
  }
  // The double quotient, RN(num / den), rounds no fraction of such a line
  // across a position: a fraction with denominator below 2n that is not a
  // position p lies at least 1 / (2n) from it, more than half a unit in the
  // last place of p (below n 2^-53) while n^2 < 2^52; and RN is monotone.
  // The divisions of a line are independent of each other, and a double
  // division is several times cheaper than an integer one.
  static std::int64_t first_position(Level num, std::int64_t den, std::int64_t n) {
    const double bound = static_cast<double>(num) / static_cast<double>(den);
    const double length = static_cast<double>(n);
    // For bound >= 0 truncation is the floor; -0 gives 1, since 0 > -0 is false.
    const auto above = static_cast<std::int64_t>(std::max(std::min(bound, length), 0.0)) + 1;
    return above & -static_cast<std::int64_t>(bound >= 0.0);
  }
};

struct WideFraction {
  using Level = std::int64_t;
  static bool at_least(Level num_a, std::int64_t den_a, Level num_b, std::int64_t den_b) {
    return static_cast<Int128>(num_a) * den_b >= static_cast<Int128>(num_b) * den_a;
  }
  static std::int64_t first_position(Level num, std::int64_t den, std::int64_t n) {
    return first_position_exact(num, den, n);
  }
};

struct HugeFraction {
  using Level = Int128;
  static bool at_least(Level num_a, std::int64_t den_a, Level num_b, std::int64_t den_b) {
    return product_at_least(num_a, den_b, num_b, den_a);
  }
  static std::int64_t first_position(Level num, std::int64_t den, std::int64_t n) {
    return first_position_exact(num, den, n);
  }
};

}  // namespace hullkit
