#pragma once
// An axis-aligned box.

#include "geometry/vec3.h"

namespace hullkit {

// lo ≤ hi in every coordinate.
struct Box {
  Vec3 lo, hi;
};

}  // namespace hullkit
