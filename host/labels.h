#pragma once
// Reading a model vertex index given as a double into a 32-bit signed label.

#include <cstdint>
#include <string>

#include "host/arguments.h"

namespace hullkit::host {

// Input `position` as a scalar truncated toward zero to a 32-bit signed
// integer (4.9 gives 4, −2.7 gives −2). A NaN, or a value whose truncation
// lies outside [−2^31, 2^31 − 1] (infinities included), has no such label:
// converting it would be undefined, so it is refused as "indexOutOfRange".
inline std::int32_t read_label(const GatewayCall& call, int position, const char* role) {
  const double x = call.scalar(position, role);
  // Truncation fits exactly when −2^31 − 1 < x < 2^31; false for NaN.
  if (!(x > -2147483649.0 && x < 2147483648.0)) {
    call.refuse("indexOutOfRange",
                call.name(position, role) +
                    " must be a vertex index whose integer part fits a 32-bit signed "
                    "integer (-2147483648 to 2147483647); got " +
                    std::to_string(x));
  }
  return static_cast<std::int32_t>(x);
}

}  // namespace hullkit::host
