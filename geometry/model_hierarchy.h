#pragma once
// A bounding-volume hierarchy over the parts of a sphere model (the lower
// bound that lets a query skip a node is geometry/internal/box_bound.h).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/box.h"
#include "geometry/sphere_model.h"

namespace hullkit {

// The smallest box holding both.
inline Box merged(const Box& a, const Box& b) {
  return {{std::min(a.lo.x, b.lo.x), std::min(a.lo.y, b.lo.y), std::min(a.lo.z, b.lo.z)},
          {std::max(a.hi.x, b.hi.x), std::max(a.hi.y, b.hi.y), std::max(a.hi.z, b.hi.z)}};
}

// The most parts a leaf holds.
constexpr std::uint32_t kLeafCapacity = 4;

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
  // Six times the median of the parts' largest radii: points within this
  // of each other mostly share their search (the search of a packet of
  // points is that of their box).
  double neighbourhood;
};

// Splits the parts at the median of their box centres along the widest
// spread, down to leaves of at most a few parts: depth ≤ log2(parts) + 2.
ModelHierarchy build_model_hierarchy(const SphereModel& model);

// What the hierarchy reads of a part: a box holding it, and the largest
// radius of its spheres.
struct PartBox {
  Box bounds;
  double max_radius;
};

// The same from the parts' boxes alone.
ModelHierarchy build_model_hierarchy(const PartBox* boxes, std::uint32_t count);

// A model's spheres and parts, as prepare_sphere_model takes them.
struct PartSpheres {
  const double* centres;  // 3 × S, column-major
  const double* radii;
  const std::uint32_t* capsules;  // 2 × M 0-based sphere numbers
  std::size_t capsule_count;
  const std::uint32_t* slabs;  // 3 × K
  std::size_t slab_count;
};

// build_model_hierarchy in steps that threads may share, for models of
// thousands of parts: sort_axis(0), (1) and (2), at once or in any order;
// then split_top; then build_subtree(k) for every k below the count it
// returns, at once or in any order; then finish, which gives the very tree
// build_model_hierarchy does. find_neighbourhood runs once before
// split_top, at once with the sorts or in any order with them; it makes
// room for the tree. The boxes (or the spheres) are read until finish.
class HierarchyBuilder {
 public:
  HierarchyBuilder(const PartBox* boxes, std::uint32_t count);
  // The same from the boxes sphere_part_boxes gives, formed by the steps
  // (each sort its axis's sides, find_neighbourhood the radii).
  explicit HierarchyBuilder(const PartSpheres& spheres);
  // The parts in the order of their box centres along `axis`.
  void sort_axis(int axis);
  // The parts' largest radii, and the tree's neighbourhood from them.
  void find_neighbourhood();
  // Splits the nodes of the top `levels` levels (none at 0: the root is the
  // one subtree left); returns the number of subtrees left to build.
  std::size_t split_top(int levels);
  std::size_t subtree_count() const { return subtrees_.size(); }
  void build_subtree(std::size_t k);
  ModelHierarchy finish();

  // The parts sorted by their box centres along each axis, ties by part
  // number, in two copies of each list; each node's parts are a range of
  // a copy of all three lists (the same range in both copies).
  struct SortedParts {
    std::vector<std::uint32_t> by_axis[2][3];  // [copy][axis]
    std::vector<double> centres[3];  // per axis, the parts' box centres along it
    std::vector<double> lo[3], hi[3];  // per axis, the parts' box sides along it
    std::vector<double> max_radius;    // per part
  };
  // A node whose parts are [first, first + count) of its lists, at
  // nodes[index]; bit a of `copies` set when its list along axis a is in
  // copy 1.
  struct Pending {
    std::uint32_t first, count, index;
    std::uint8_t copies;
  };

 private:
  void split_below(const Pending& node, int levels);

  const PartBox* boxes_;  // or null, and the boxes come from spheres_
  PartSpheres spheres_;
  SortedParts sorted_;
  ModelHierarchy tree_;
  std::uint32_t count_;             // parts
  std::vector<std::uint8_t> left_;  // per part: in the first half of the node split_top splits
  std::vector<Pending> subtrees_;
  std::vector<std::uint32_t> top_nodes_;  // the inner nodes split_top made, parents first
};

// The boxes of the parts' spheres and their largest radii, as the parts
// would have them once prepared (the Capsules, then the Slabs; a Slab that
// turns out a Capsule gets the box of its three spheres, which holds that
// Capsule's): the hierarchy may be built from them while the parts are
// being prepared. Sphere numbers 0-based, below the spheres' count.
std::vector<PartBox> sphere_part_boxes(const double* centres, const double* radii,
                                       const std::uint32_t* capsules, std::size_t capsule_count,
                                       const std::uint32_t* slabs, std::size_t slab_count);

}  // namespace hullkit
