#include "geometry/model_query.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hullkit {
namespace {

// Deep enough for any tree build_model_hierarchy makes (depth ≤ 34 for 2^32
// parts; each level leaves at most one node waiting).
constexpr int kStackDepth = 96;

struct Candidate {
  std::uint32_t part;
  double bound;
};

// A relative margin far above the rounding of the parts' distances (a few
// units in the last place of the coordinates involved) and far below any
// gap that pruning gains from.
double rounding_scale(const SphereModel& model, const Vec3& p) {
  return std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z), model.scale});
}

double rounding_margin(const SphereModel& model, const Vec3& p) {
  return 1e-9 * (1 + rounding_scale(model, p));
}

bool tiny(double x) { return std::fabs(x) < kTinyCoordinate; }

// Whether p needs every part tried (kTinyCoordinate).
bool needs_every_part(const SphereModel& model, const Vec3& p) {
  const bool small = tiny(p.x) || tiny(p.y) || tiny(p.z);
  const bool nonzero_small =
      (tiny(p.x) && p.x != 0) || (tiny(p.y) && p.y != 0) || (tiny(p.z) && p.z != 0);
  return nonzero_small || (model.tiny_coordinates && small);
}

// A node's bound is lowered by at least as much as any of its parts'.
double node_slack(const HierarchyNode& node, double margin) {
  return margin + kRadiusSlack * node.max_radius;
}

}  // namespace

NearestPart nearest_part(const SphereModel& model, const ModelHierarchy& tree, const Vec3& p,
                         std::uint32_t first_guess) {
  const double margin = rounding_margin(model, p);
  double best = std::numeric_limits<double>::infinity();
  std::uint32_t best_part = kNoPart;
  if (needs_every_part(model, p)) {
    for (std::uint32_t number = 0; number < model.parts.size(); ++number) {
      const double distance = part_signed_distance(model.parts[number], p);
      if (distance < best || (distance == best && number < best_part)) {
        best = distance;
        best_part = number;
      }
    }
    if (best_part == kNoPart) return {std::numeric_limits<double>::quiet_NaN(), 0};
    return {best, best_part};
  }
  if (first_guess < model.parts.size()) {
    // an infinite distance counts too (best starts at +Inf: the tie rule)
    const double distance = part_signed_distance(model.parts[first_guess], p);
    if (distance <= best) best = distance, best_part = first_guess;
  }
  struct Pending {
    std::uint32_t node;
    double bound;
  };
  Pending stack[kStackDepth];
  int size = 0;
  const HierarchyNode* nodes = tree.nodes.data();
  auto node_bound = [&](std::uint32_t index) {
    const HierarchyNode& node = nodes[index];
    return distance_lower_bound(node.bounds, node.max_radius, p, node_slack(node, margin));
  };
  stack[size++] = {0, node_bound(0)};
  while (size > 0) {
    const Pending pending = stack[--size];
    // strictly greater: a part at the bound could still tie
    if (pending.bound > best) continue;
    const HierarchyNode& node = nodes[pending.node];
    if (node.part_count > 0) {
      // the leaf's parts by their bounds, lowest first (insertion sort of a
      // few), each bound refined only while it does not exceed the best
      // found; NaN bounds prune nothing
      Candidate candidates[kLeafCapacity];
      int count = 0;
      for (std::uint32_t i = node.first_part; i < node.first_part + node.part_count; ++i) {
        const std::uint32_t number = tree.order[i];
        if (number == first_guess) continue;  // its distance is known
        const ModelPart& part = model.parts[number];
        const double slack = margin + kRadiusSlack * part.max_radius;
        const double bound = part_lower_bound(part, p, best + slack) - slack;
        if (bound > best) continue;
        int j = count++;
        for (; j > 0 && bound < candidates[j - 1].bound; --j) candidates[j] = candidates[j - 1];
        candidates[j] = {number, bound};
      }
      for (int j = 0; j < count; ++j) {
        if (candidates[j].bound > best) break;  // and every later one
        const std::uint32_t number = candidates[j].part;
        const double distance = part_signed_distance(model.parts[number], p);
        if (distance < best || (distance == best && number < best_part)) {
          best = distance;
          best_part = number;
        }
      }
      continue;
    }
    // the nearer child first: its parts lower the best sooner
    const std::uint32_t first = pending.node + 1, second = node.second_child;
    const double bound_first = node_bound(first), bound_second = node_bound(second);
    if (bound_second < bound_first) {
      stack[size++] = {first, bound_first};
      stack[size++] = {second, bound_second};
    } else {
      stack[size++] = {second, bound_second};
      stack[size++] = {first, bound_first};
    }
  }
  if (best_part == kNoPart) {
    return {std::numeric_limits<double>::quiet_NaN(), 0};
  }
  return {best, best_part};
}

void query_model(const SphereModel& model, const ModelHierarchy& tree, const double* points,
                 std::size_t begin, std::size_t end, const ModelQueryOutputs& outputs) {
  const bool project = outputs.surface_points || outputs.skeleton_points || outputs.features ||
                       outputs.weights;
  std::uint32_t previous = kNoPart;
  Vec3 previous_point{0, 0, 0};
  for (std::size_t i = begin; i < end; ++i) {
    const Vec3 p{points[3 * i], points[3 * i + 1], points[3 * i + 2]};
    // the previous point's part is worth trying first when it is near
    const bool near = previous != kNoPart &&
                      point_distance(p, previous_point) <= model.parts[previous].max_radius;
    const NearestPart nearest = nearest_part(model, tree, p, near ? previous : kNoPart);
    previous = nearest.part;
    previous_point = p;
    if (outputs.distances) outputs.distances[i] = nearest.distance;
    if (outputs.parts) outputs.parts[i] = static_cast<double>(nearest.part) + 1;
    if (!project) continue;
    const PartProjection projection = project_onto_part(model.parts[nearest.part], p);
    if (outputs.surface_points) {
      double* q = outputs.surface_points + 3 * i;
      q[0] = projection.surface_point.x;
      q[1] = projection.surface_point.y;
      q[2] = projection.surface_point.z;
    }
    if (outputs.skeleton_points) {
      double* s = outputs.skeleton_points + 3 * i;
      s[0] = projection.skeleton_point.x;
      s[1] = projection.skeleton_point.y;
      s[2] = projection.skeleton_point.z;
    }
    // a NaN point lies on no feature
    const int size = std::isnan(nearest.distance) ? 0 : projection.feature_size;
    if (outputs.features) {
      double* k = outputs.features + 3 * i;
      for (int j = 0; j < 3; ++j) {
        k[j] = j < size ? static_cast<double>(projection.feature[j]) + 1 : 0;
      }
    }
    if (outputs.weights) {
      double* w = outputs.weights + 3 * i;
      for (int j = 0; j < 3; ++j) w[j] = j < size ? projection.weights[j] : 0;
    }
  }
}

}  // namespace hullkit
