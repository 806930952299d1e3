#pragma once
// Reading points, radii and spheres out of checked gateway inputs, with the
// one radius rule every module that checks radii refuses by.

#include <cmath>

#include "geometry/sphere.h"
#include "geometry/vec3.h"
#include "host/gateway_call.h"
#include "host/refusal_text.h"

namespace hullkit::host {

// A radius a sphere model or a Slab's faces are built from: a finite number
// of at least 0 (NaN, negative and infinite radii have no such shape).
inline bool valid_radius(double radius) { return radius >= 0 && std::isfinite(radius); }

// Input `position` as a radius, refused as "badRadius" unless valid_radius.
inline double read_radius(const GatewayCall& call, int position, const char* role) {
  const double radius = call.scalar(position, role);
  if (!valid_radius(radius)) {
    call.refuse("badRadius", call.name(position, role) +
                                 " must be a finite radius of at least 0; got " +
                                 number_text(radius));
  }
  return radius;
}

// The first three elements of input `position` as a point (any shape: a
// row, a column or a longer array).
inline Vec3 read_point(const GatewayCall& call, int position, const char* role) {
  const double* data = call.doubles(position, role, 3);
  return {data[0], data[1], data[2]};
}

// A point as a new 3 x 1 output `slot`.
inline void write_point(const GatewayCall& call, int slot, const Vec3& point) {
  double* out = call.make_column(slot, 3);
  out[0] = point.x, out[1] = point.y, out[2] = point.z;
}

}  // namespace hullkit::host
