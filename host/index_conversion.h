#pragma once
// Conversions of model vertex indices between the host's doubles and
// unsigned 64-bit labels. Pure functions: no host header needed.

#include <cmath>
#include <cstdint>

namespace hullkit::host {

// A double index as an unsigned 64-bit label: below 2^63 (negative values
// included) truncated toward zero as a signed value and read as unsigned
// (−1 becomes 2^64 − 1); from 2^63 up to 2^64 its exact integer value.
// NaN, values below −2^63 and values of 2^64 or more give 2^63.
inline std::uint64_t index_from_double(double x) {
  constexpr double two_63 = 9223372036854775808.0;
  constexpr double two_64 = 18446744073709551616.0;
  constexpr std::uint64_t out_of_range = std::uint64_t{1} << 63;
  if (std::isnan(x)) return out_of_range;
  if (x < two_63) {
    if (x < -two_63) return out_of_range;
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(x));
  }
  if (x < two_64) return out_of_range + static_cast<std::uint64_t>(x - two_63);
  return out_of_range;
}

// An unsigned 64-bit label as the nearest double (exact below 2^53).
inline double index_to_double(std::uint64_t e) {
  constexpr std::uint64_t two_63 = std::uint64_t{1} << 63;
  if (e < two_63) return static_cast<double>(e);
  // e − 2^64 is negative and fits a signed 64-bit integer.
  const auto below = static_cast<std::int64_t>(e - two_63) - static_cast<std::int64_t>(two_63 - 1) - 1;
  return static_cast<double>(below) + 18446744073709551616.0;
}

}  // namespace hullkit::host
