#pragma once
// Reading geometric values out of checked gateway inputs.

#include "geometry/vec3.h"
#include "host/gateway_call.h"

namespace hullkit::host {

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
