#pragma once
// Model vertex indices, given by the caller as doubles, as the labels the
// kernels copy through: unsigned 64-bit ones (capsulesnap) and 32-bit signed
// ones (facetsnap). The conversions are pure functions; the reads take them
// from checked gateway inputs.

#include <cmath>
#include <cstdint>

#include "host/gateway_call.h"
#include "host/refusal_text.h"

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

// Input `position` as an unsigned 64-bit label (index_from_double of the
// scalar): every number has one.
inline std::uint64_t read_label64(const GatewayCall& call, int position, const char* role) {
  return index_from_double(call.scalar(position, role));
}

// Input `position` as a scalar truncated toward zero to a 32-bit signed
// integer (4.9 gives 4, −2.7 gives −2). A NaN, or a value whose truncation
// lies outside [−2^31, 2^31 − 1] (infinities included), has no such label:
// converting it would be undefined, so it is refused as "indexOutOfRange".
inline std::int32_t read_label32(const GatewayCall& call, int position, const char* role) {
  const double x = call.scalar(position, role);
  // Truncation fits exactly when −2^31 − 1 < x < 2^31; false for NaN.
  if (!(x > -2147483649.0 && x < 2147483648.0)) {
    call.refuse("indexOutOfRange",
                call.name(position, role) +
                    " must be a vertex index whose integer part fits a 32-bit signed "
                    "integer (-2147483648 to 2147483647); got " +
                    number_text(x));
  }
  return static_cast<std::int32_t>(x);
}

}  // namespace hullkit::host
