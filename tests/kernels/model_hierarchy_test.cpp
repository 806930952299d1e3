// The hierarchy over a sphere model's parts, against what its nodes must
// hold, recomputed from the parts themselves: every part in one leaf, each
// node's box and radius those of its parts, and each split a median along
// one axis.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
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
  SphereModel model{};  // scale and tiny_coordinates 0: copied with the model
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
  std::size_t nodes;  // in the subtree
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
    walk.nodes = 1;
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
    walk.nodes = 1 + a.nodes + b.nodes;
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
    const Walk walk = check_node(model, tree, 0);
    EXPECT_EQ(walk.nodes, tree.nodes.size()) << "no node outside the tree";
    std::vector<std::uint32_t> parts = walk.parts;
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

// The leaves' order of a plain recursive build: at each node the axis of
// the widest spread of the centres (the first of equal spreads), the parts
// sorted along it by centre, ties by part number, the first half to the
// first child; a leaf's parts by centre along x, ties by part number.
void reference_order(const SphereModel& model, std::vector<std::uint32_t> parts,
                     std::vector<std::uint32_t>& order) {
  const auto along = [&model](int axis) {
    return [&model, axis](std::uint32_t a, std::uint32_t b) {
      const double ca = centre_along(model.parts[a], axis), cb = centre_along(model.parts[b], axis);
      return ca < cb || (ca == cb && a < b);
    };
  };
  if (parts.size() <= kLeafCapacity) {
    std::sort(parts.begin(), parts.end(), along(0));
    order.insert(order.end(), parts.begin(), parts.end());
    return;
  }
  int axis = 0;
  double widest = -1;
  for (int a = 0; a < 3; ++a) {
    double low = INFINITY, high = -INFINITY;
    for (std::uint32_t p : parts) {
      low = std::min(low, centre_along(model.parts[p], a));
      high = std::max(high, centre_along(model.parts[p], a));
    }
    if (high - low > widest) axis = a, widest = high - low;
  }
  std::sort(parts.begin(), parts.end(), along(axis));
  const std::size_t half = parts.size() / 2;
  reference_order(model, {parts.begin(), parts.begin() + half}, order);
  reference_order(model, {parts.begin() + half, parts.end()}, order);
}

// The parts' order, ties included, is that of the plain build, for centres
// fine, coarse (ties, signed zeros), all equal along an axis, spread over
// the whole range of doubles, and packed into a spread of a few
// subnormals.
TEST(ModelHierarchy, OrdersThePartsAsAPlainRecursiveBuild) {
  std::vector<SphereModel> models;
  for (const std::size_t count : {31u, 300u, 3100u, 5000u}) {
    models.push_back(boxes_model(count, false, static_cast<std::uint32_t>(count + 1)));
    models.push_back(boxes_model(count, true, static_cast<std::uint32_t>(count + 2)));
  }
  std::mt19937 rng(9);
  for (const double span : {0.0, 1e308, 1e-321}) {
    SphereModel model = boxes_model(3100, false, 11);
    for (ModelPart& part : model.parts) {
      const double x = span * (static_cast<int>(rng() % 2001) - 1000) / 1000;
      part.bounds.lo.x = part.bounds.hi.x = x;
    }
    models.push_back(model);
  }
  for (std::size_t m = 0; m < models.size(); ++m) {
    SCOPED_TRACE(testing::Message() << "model " << m);
    std::vector<std::uint32_t> parts(models[m].parts.size()), want;
    for (std::uint32_t i = 0; i < parts.size(); ++i) parts[i] = i;
    reference_order(models[m], parts, want);
    EXPECT_EQ(build_model_hierarchy(models[m]).order, want);
  }
}

std::vector<PartBox> part_boxes(const SphereModel& model) {
  std::vector<PartBox> boxes;
  for (const ModelPart& part : model.parts) boxes.push_back({part.bounds, part.max_radius});
  return boxes;
}

// Built in steps (the sorts and the subtrees in other orders, or each on a
// thread of its own at once), with the top split to various depths: the
// very nodes and order of the one-call build.
TEST(ModelHierarchy, BuiltInStepsIsTheSameTree) {
  const std::size_t counts[] = {1, 4, 5, 9, 300, 3100, 5000};
  for (const std::size_t count : counts) {
    for (const bool coarse : {false, true}) {
      const SphereModel model = boxes_model(count, coarse, static_cast<std::uint32_t>(count + 7));
      const std::vector<PartBox> boxes = part_boxes(model);
      const ModelHierarchy whole = build_model_hierarchy(model);
      for (int levels = 0; levels <= 12; levels += levels < 4 ? 1 : 4) {
        SCOPED_TRACE(testing::Message() << count << " parts, coarse " << coarse << ", "
                                        << levels << " levels split first");
        HierarchyBuilder builder(boxes.data(), static_cast<std::uint32_t>(count));
        const bool threaded = levels >= 2 && levels <= 4;
        std::vector<std::thread> threads;
        // the room, the radii and the neighbourhood with the sorts, or after
        const bool early = levels % 2 == 0;
        if (early) threads.emplace_back([&builder] { builder.find_neighbourhood(); });
        for (const int axis : {2, 0, 1}) {
          if (threaded) threads.emplace_back([&builder, axis] { builder.sort_axis(axis); });
          else builder.sort_axis(axis);
        }
        for (std::thread& thread : threads) thread.join();
        threads.clear();
        if (!early) builder.find_neighbourhood();
        const std::size_t subtrees = builder.split_top(levels);
        EXPECT_LE(subtrees, std::size_t{1} << levels);
        for (std::size_t k = subtrees; k-- > 0;) {
          if (threaded) threads.emplace_back([&builder, k] { builder.build_subtree(k); });
          else builder.build_subtree(k);
        }
        for (std::thread& thread : threads) thread.join();
        const ModelHierarchy tree = builder.finish();
        EXPECT_EQ(tree.order, whole.order);
        EXPECT_EQ(tree.neighbourhood, whole.neighbourhood);
        ASSERT_EQ(tree.nodes.size(), whole.nodes.size());
        for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
          const HierarchyNode &a = tree.nodes[i], &b = whole.nodes[i];
          const double got[7] = {a.bounds.lo.x, a.bounds.lo.y, a.bounds.lo.z, a.bounds.hi.x,
                                 a.bounds.hi.y, a.bounds.hi.z, a.max_radius};
          const double want[7] = {b.bounds.lo.x, b.bounds.lo.y, b.bounds.lo.z, b.bounds.hi.x,
                                  b.bounds.hi.y, b.bounds.hi.z, b.max_radius};
          for (int k = 0; k < 7; ++k) EXPECT_EQ(got[k], want[k]) << "node " << i << " value " << k;
          EXPECT_EQ(a.first_part, b.first_part) << "node " << i;
          EXPECT_EQ(a.part_count, b.part_count) << "node " << i;
          EXPECT_EQ(a.second_child, b.second_child) << "node " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace hullkit
