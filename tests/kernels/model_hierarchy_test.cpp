// The hierarchy over a sphere model's parts, against what its nodes must
// hold, recomputed from the parts themselves: every part in one leaf, each
// node's box and radius those of its parts, and each split a median along
// one axis.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "geometry/model_hierarchy.h"
#include "geometry/sphere_model.h"

namespace hullkit {
namespace {

double centre_along(const ModelPart& part, int axis) {
  const Box& b = part.bounds;
  const double lo[3] = {b.lo.x, b.lo.y, b.lo.z}, hi[3] = {b.hi.x, b.hi.y, b.hi.z};
  return 0.5 * (lo[axis] + hi[axis]);
}

// A model of `count` parts with only what the hierarchy reads: boxes and
// radii. Centres on a coarse grid (many equal, some −0) when `coarse`.
SphereModel boxes_model(std::size_t count, bool coarse, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> fine(-50, 50);
  SphereModel model;
  model.parts.resize(count);
  for (ModelPart& part : model.parts) {
    double c[3];
    for (double& v : c) {
      const int k = static_cast<int>(rng() % 9);
      v = !coarse ? fine(rng) : k == 8 ? -0.0 : 0.5 * (k - 4);
    }
    const double r = coarse ? 0.25 * (rng() % 4) : 0.1 + fine(rng) / 100 + 0.5;
    part.bounds = {{c[0] - r, c[1] - r, c[2] - r}, {c[0] + r, c[1] + r, c[2] + r}};
    part.max_radius = r;
  }
  return model;
}

struct Walk {
  std::vector<std::uint32_t> parts;  // of the subtree
  int depth;
};

// Checks node `index` and its subtree; its parts and depth.
Walk check_node(const SphereModel& model, const ModelHierarchy& tree, std::uint32_t index) {
  const HierarchyNode& node = tree.nodes.at(index);
  Walk walk;
  if (node.part_count > 0) {
    EXPECT_LE(node.part_count, kLeafCapacity) << "node " << index;
    walk.parts.assign(tree.order.begin() + node.first_part,
                      tree.order.begin() + node.first_part + node.part_count);
    walk.depth = 1;
  } else {
    EXPECT_GT(node.second_child, index + 1) << "node " << index;
    const Walk a = check_node(model, tree, index + 1);
    const Walk b = check_node(model, tree, node.second_child);
    // a median split along some axis: the first child takes the lower half
    EXPECT_EQ(a.parts.size(), (a.parts.size() + b.parts.size()) / 2) << "node " << index;
    bool split = false;
    for (int axis = 0; axis < 3 && !split; ++axis) {
      double highest = -INFINITY, lowest = INFINITY;
      for (std::uint32_t p : a.parts) highest = std::max(highest, centre_along(model.parts[p], axis));
      for (std::uint32_t p : b.parts) lowest = std::min(lowest, centre_along(model.parts[p], axis));
      split = highest <= lowest;
    }
    EXPECT_TRUE(split) << "node " << index << " does not split its parts along an axis";
    walk.parts = a.parts;
    walk.parts.insert(walk.parts.end(), b.parts.begin(), b.parts.end());
    walk.depth = 1 + std::max(a.depth, b.depth);
  }
  // the box and radius are exactly those of the parts beneath
  Box box = model.parts.at(walk.parts.at(0)).bounds;
  double radius = 0;
  for (std::uint32_t p : walk.parts) {
    box = merged(box, model.parts.at(p).bounds);
    radius = std::max(radius, model.parts[p].max_radius);
  }
  const double got[6] = {node.bounds.lo.x, node.bounds.lo.y, node.bounds.lo.z,
                         node.bounds.hi.x, node.bounds.hi.y, node.bounds.hi.z};
  const double want[6] = {box.lo.x, box.lo.y, box.lo.z, box.hi.x, box.hi.y, box.hi.z};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], want[k]) << "node " << index << " bound " << k;
  EXPECT_EQ(node.max_radius, radius) << "node " << index;
  return walk;
}

TEST(ModelHierarchy, NodesHoldTheirPartsAndSplitAtMedians) {
  struct Case {
    std::size_t count;
    bool coarse;
  };
  // few parts, and enough that the centres are sorted another way; fine
  // and coarse centres (ties, signed zeros)
  const Case cases[] = {{1, false}, {2, true},    {5, false},    {31, true},
                        {300, false}, {3100, false}, {3100, true}, {5000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " parts, coarse " << c.coarse);
    const SphereModel model = boxes_model(c.count, c.coarse, static_cast<std::uint32_t>(c.count));
    const ModelHierarchy tree = build_model_hierarchy(model);
    std::vector<std::uint32_t> parts = check_node(model, tree, 0).parts;
    std::sort(parts.begin(), parts.end());
    std::vector<std::uint32_t> every(c.count);
    for (std::uint32_t i = 0; i < c.count; ++i) every[i] = i;
    EXPECT_EQ(parts, every) << "each part in exactly one leaf";
    EXPECT_EQ(check_node(model, tree, 0).depth,
              1 + static_cast<int>(std::ceil(std::log2(std::max<double>(1, c.count / 4.0)))));
    const ModelHierarchy again = build_model_hierarchy(model);
    EXPECT_EQ(again.order, tree.order) << "the same tree on every build";
  }
}

}  // namespace
}  // namespace hullkit
