#pragma once
// The lower bound of the signed distance of every part inside a box, by
// which the sphere model's search skips parts and nodes.

#include <cmath>
#include <limits>

#include "geometry/box.h"
#include "geometry/vec3.h"

namespace hullkit {

// The larger of a and b; b when they do not compare (NaN).
inline double larger(double a, double b) { return a > b ? a : b; }

// A bound of p formed by selects, which may drop a NaN coordinate: NaN for
// a NaN point (which then prunes nothing), the bound otherwise.
inline double keep_nan(const Vec3& p, double bound) {
  return p.x == p.x && p.y == p.y && p.z == p.z ? bound : p.x + p.y + p.z;
}

// A lower bound of the signed distance from p of every part inside a box
// whose parts are no deeper than max_radius: the box's own signed distance
// (a convex set inside the box is nowhere nearer and nowhere deeper), and
// not below −max_radius. `margin` ≥ 0 is subtracted so that rounding in the
// parts' own distances can never take one below it. NaN for a NaN point
// (which then prunes nothing).
inline double distance_lower_bound(const Box& box, double max_radius, const Vec3& p,
                                   double margin) {
  // per axis: > 0 outside the slab of the box, minus the depth inside
  const double ax = larger(box.lo.x - p.x, p.x - box.hi.x);
  const double ay = larger(box.lo.y - p.y, p.y - box.hi.y);
  const double az = larger(box.lo.z - p.z, p.z - box.hi.z);
  const double dx = larger(ax, 0.0), dy = larger(ay, 0.0), dz = larger(az, 0.0);
  const double squared = dx * dx + dy * dy + dz * dz;
  const double inside = larger(larger(larger(ax, ay), az), -max_radius);
  // beyond about 1e154 the squares overflow: the largest axis distance is
  // still a lower bound
  const double outside = squared < std::numeric_limits<double>::infinity()
                             ? std::sqrt(squared)
                             : larger(larger(dx, dy), dz);
  return keep_nan(p, (squared > 0 ? outside : inside) - margin);
}

}  // namespace hullkit
