#pragma once
// A bounding-volume hierarchy over the parts of a sphere model, and the
// lower bound of a part's signed distance that lets a query skip parts.

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/sphere_model.h"
#include "geometry/vec3.h"

namespace hullkit {

// A node's box holds the boxes of all its parts, and max_radius is their
// largest radius. An inner node has part_count 0; its children are the next
// node and node `second_child`. A leaf holds order[first_part ...
// first_part + part_count).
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
};

// Splits the parts at the median of their box centres along the widest
// spread, down to leaves of at most a few parts: depth ≤ log2(parts) + 2.
ModelHierarchy build_model_hierarchy(const SphereModel& model);

// A lower bound of the signed distance from p of every part inside a box
// whose parts are no deeper than max_radius: the distance to the box when p
// lies outside it, −max_radius inside. `margin` ≥ 0 is subtracted so that
// rounding in the parts' own distances can never take one below it. NaN
// for a NaN point (which then prunes nothing).
inline double distance_lower_bound(const Box& box, double max_radius, const Vec3& p,
                                   double margin) {
  const double dx = std::fmax(std::fmax(box.lo.x - p.x, p.x - box.hi.x), 0.0);
  const double dy = std::fmax(std::fmax(box.lo.y - p.y, p.y - box.hi.y), 0.0);
  const double dz = std::fmax(std::fmax(box.lo.z - p.z, p.z - box.hi.z), 0.0);
  const double squared = dx * dx + dy * dy + dz * dz;
  const double outside = std::sqrt(squared);
  // fmax drops a NaN coordinate: keep NaN for a NaN point
  const double bound = (squared > 0 ? outside : -max_radius) - margin;
  return p.x == p.x && p.y == p.y && p.z == p.z ? bound : p.x + p.y + p.z;
}

}  // namespace hullkit
