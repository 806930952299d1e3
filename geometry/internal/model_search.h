#pragma once
// The rules of the sphere model's search that its single-point and packet
// forms share: the margins by which bounds are lowered, when every part is
// tried, and the tie rule.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/internal/box_bound.h"
#include "geometry/internal/constants.h"
#include "geometry/sphere_model.h"
#include "geometry/vec3.h"

namespace hullkit {

// The largest magnitude of p and of the model: the scale of the rounding in
// the parts' distances (a few units in the last place of the coordinates
// involved).
inline double rounding_scale(const SphereModel& model, const Vec3& p) {
  return std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z), model.scale});
}

// kBoundRoundingMargin of that scale: far above that rounding and far below
// any gap that pruning gains from.
inline double rounding_margin(const SphereModel& model, const Vec3& p) {
  return kBoundRoundingMargin * (1 + rounding_scale(model, p));
}

// What a bound of a node or part whose spheres are at most max_radius is
// lowered by, for a point of rounding margin `margin`.
inline double bound_slack(double margin, double max_radius) {
  return margin + kRadiusSlack * max_radius;
}

// Whether p needs every part tried (kTinyCoordinate).
inline bool needs_every_part(const SphereModel& model, const Vec3& p) {
  const auto tiny = [](double x) { return std::fabs(x) < kTinyCoordinate; };
  const bool small = tiny(p.x) || tiny(p.y) || tiny(p.z);
  const bool nonzero_small =
      (tiny(p.x) && p.x != 0) || (tiny(p.y) && p.y != 0) || (tiny(p.z) && p.z != 0);
  return nonzero_small || (model.tiny_coordinates && small);
}

// The nodes a search of the hierarchy still has to visit, each with the
// lower bound it was pushed with: deep enough for any tree
// build_model_hierarchy makes (depth ≤ 34 for 2^32 parts, each level
// leaving at most one node waiting).
struct NodeStack {
  struct Pending {
    std::uint32_t node;
    double bound;
  };
  static constexpr int kDepth = 96;
  Pending pending[kDepth];
  int size = 0;

  void push(std::uint32_t node, double bound) { pending[size++] = {node, bound}; }
  bool empty() const { return size == 0; }
  Pending pop() { return pending[--size]; }
  // The two children of an inner node, the one of lower bound on top: its
  // parts lower the best sooner.
  void push_children(std::uint32_t first, double bound_first, std::uint32_t second,
                     double bound_second) {
    if (bound_second < bound_first) {
      push(first, bound_first);
      push(second, bound_second);
    } else {
      push(second, bound_second);
      push(first, bound_first);
    }
  }
};

// The model's tie rule: a part's distance replaces the best found so far
// when smaller, or equal at a lower part number (kNoPart: none found yet,
// so that +Inf takes part); NaN never does.
inline bool replaces(double distance, std::uint32_t part, double best, std::uint32_t best_part) {
  return distance < best || (distance == best && part < best_part);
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
