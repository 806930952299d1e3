#pragma once
// A sphere: the part every sphere-built shape is made of.

#include "geometry/vec3.h"

namespace hullkit {

// Radii are meant to be ≥ 0; each shape's kernels say what others give.
struct Sphere {
  Vec3 centre;
  double radius;
};

}  // namespace hullkit
