#include "geometry/model_hierarchy.h"

#include <algorithm>
#include <limits>

namespace hullkit {
namespace {

double centre_along(const ModelPart& part, int axis) {
  const Box& b = part.bounds;
  switch (axis) {
    case 0:
      return 0.5 * (b.lo.x + b.hi.x);
    case 1:
      return 0.5 * (b.lo.y + b.hi.y);
    default:
      return 0.5 * (b.lo.z + b.hi.z);
  }
}

// Builds the node of order[first, first + count) at the end of `nodes`.
void build(const SphereModel& model, std::uint32_t first, std::uint32_t count,
           ModelHierarchy& tree) {
  const std::uint32_t index = static_cast<std::uint32_t>(tree.nodes.size());
  tree.nodes.push_back({});
  const std::vector<ModelPart>& parts = model.parts;
  Box bounds = parts[tree.order[first]].bounds;
  double max_radius = 0;
  double lo[3], hi[3];
  for (int a = 0; a < 3; ++a) lo[a] = hi[a] = centre_along(parts[tree.order[first]], a);
  for (std::uint32_t i = first; i < first + count; ++i) {
    const ModelPart& part = parts[tree.order[i]];
    bounds = merged(bounds, part.bounds);
    max_radius = std::max(max_radius, part.max_radius);
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], centre_along(part, a));
      hi[a] = std::max(hi[a], centre_along(part, a));
    }
  }
  tree.nodes[index] = {bounds, max_radius, first, count, 0};
  if (count <= kLeafCapacity) return;

  int axis = 0;
  for (int a = 1; a < 3; ++a) {
    if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
  }
  const std::uint32_t half = count / 2;
  std::uint32_t* begin = tree.order.data() + first;
  // ties by part number: the same tree for the same model on every run
  std::nth_element(begin, begin + half, begin + count, [&](std::uint32_t x, std::uint32_t y) {
    const double cx = centre_along(parts[x], axis), cy = centre_along(parts[y], axis);
    return cx < cy || (cx == cy && x < y);
  });
  tree.nodes[index].part_count = 0;
  build(model, first, half, tree);
  tree.nodes[index].second_child = static_cast<std::uint32_t>(tree.nodes.size());
  build(model, first + half, count - half, tree);
}

}  // namespace

ModelHierarchy build_model_hierarchy(const SphereModel& model) {
  ModelHierarchy tree;
  tree.neighbourhood = 0;
  const std::uint32_t count = static_cast<std::uint32_t>(model.parts.size());
  tree.order.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) tree.order[i] = i;
  if (count == 0) return tree;
  std::vector<double> radii(count);
  for (std::uint32_t i = 0; i < count; ++i) radii[i] = model.parts[i].max_radius;
  std::nth_element(radii.begin(), radii.begin() + count / 2, radii.end());
  tree.neighbourhood = 6 * radii[count / 2];
  tree.nodes.reserve(2 * (count / kLeafCapacity + 1));
  build(model, 0, count, tree);
  return tree;
}

}  // namespace hullkit
