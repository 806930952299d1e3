#pragma once
// A bounding-volume hierarchy over the parts of a sphere model, and the
// lower bound of a part's signed distance that lets a query skip parts.

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <vector>

#include "geometry/sphere_model.h"
#include "geometry/vec3.h"

namespace hullkit {

// The smallest box holding both.
inline Box merged(const Box& a, const Box& b) {
  return {{std::min(a.lo.x, b.lo.x), std::min(a.lo.y, b.lo.y), std::min(a.lo.z, b.lo.z)},
          {std::max(a.hi.x, b.hi.x), std::max(a.hi.y, b.hi.y), std::max(a.hi.z, b.hi.z)}};
}

// A node's box holds the boxes of all its parts, and max_radius is their
// largest radius. An inner node has part_count 0; its children are the next
// node and node `second_child`. A leaf holds order[first_part ...
// first_part + part_count).
// The most parts a leaf holds.
constexpr std::uint32_t kLeafCapacity = 4;

struct HierarchyNode {
  Box bounds;
  double max_radius;
  std::uint32_t first_part;
  std::uint32_t part_count;
  std::uint32_t second_child;
};

struct ModelHierarchy {
  std::vector<HierarchyNode> nodes;  // node 0 is the root (none for an empty model)
  std::vector<std::uint32_t> order;  // part numbers (0-based), grouped by leaf
  // Six times the median of the parts' largest radii: points within this
  // of each other mostly share their search (the search of a packet of
  // points is that of their box).
  double neighbourhood;
};

// Splits the parts at the median of their box centres along the widest
// spread, down to leaves of at most a few parts: depth ≤ log2(parts) + 2.
ModelHierarchy build_model_hierarchy(const SphereModel& model);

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

// `bound` raised to the bound of a Slab's directions, p·w_k − support_k
// (see part_lower_bound), one direction after the other.
inline double slab_direction_bound(const SlabPart& slab, const Vec3& p, double bound) {
  for (int k = 0; k < kSlabBoundDirections; ++k) {
    bound = larger(bound, dot(p, slab.bound_directions[k]) - slab.bound_support[k]);
  }
  return bound;
}

}  // namespace hullkit
