#pragma once
// The nearest part of a sphere model to each of many points: its signed
// distance, its number, and on request the closest surface point, its
// skeleton point and the feature it lies on.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "geometry/model_hierarchy.h"
#include "geometry/sphere_model.h"
#include "geometry/vec3.h"

namespace hullkit {

constexpr std::uint32_t kNoPart = 0xffffffffu;

// The search lowers every bound by a margin of rounding, 1e-9 (1 + the
// largest magnitude of p and of the model), and by this fraction of the
// largest radius below it.
constexpr double kRadiusSlack = 1.0 / 1024;

// The largest magnitude of p and of the model: the scale of the rounding in
// the parts' distances (a few units in the last place of the coordinates
// involved).
inline double rounding_scale(const SphereModel& model, const Vec3& p) {
  return std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z), model.scale});
}

// A relative margin far above that rounding and far below any gap that
// pruning gains from.
inline double rounding_margin(const SphereModel& model, const Vec3& p) {
  return 1e-9 * (1 + rounding_scale(model, p));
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

// The model's tie rule: a part's distance replaces the best found so far
// when smaller, or equal at a lower part number (kNoPart: none found yet,
// so that +Inf takes part); NaN never does.
inline bool replaces(double distance, std::uint32_t part, double best, std::uint32_t best_part) {
  return distance < best || (distance == best && part < best_part);
}

struct NearestPart {
  double distance;     // the smallest signed distance over the parts
  std::uint32_t part;  // 0-based; the lowest-numbered part on a tie
};

// The minimum over all parts of part_signed_distance(part, p), bit for bit,
// and the lowest-numbered part that gives it. The hierarchy skips a node
// only when the lower bound of its parts' distances (less a margin of
// rounding) is strictly greater than the best distance found so far, so a
// skipped part can neither be smaller nor tie. Parts whose distance is NaN
// never win; when all are NaN (a NaN point) the result is NaN and part 0.
// Points near tiny coordinates (see kTinyCoordinate) try every part.
// The model must have at least one part.
//
// `first_guess` (a part number, or none) is evaluated before the search:
// a good guess (the answer of a neighbouring point) lets it skip more. The
// answer does not depend on it.
NearestPart nearest_part(const SphereModel& model, const ModelHierarchy& tree, const Vec3& p,
                         std::uint32_t first_guess = kNoPart);

// Where the answers go: a null pointer is an output not asked for. Point i
// (of the 3 × n column-major `points`) writes distances[i], parts[i] (the
// 1-based part number), 3 elements from 3i of surface_points and
// skeleton_points, 3 1-based sphere numbers from 3i of features and their
// weights (PartProjection::weights) from 3i of weights, both padded with 0.
struct ModelQueryOutputs {
  double* distances;
  double* parts;
  double* surface_points;
  double* skeleton_points;
  double* features;
  double* weights;
};

// Answers the points begin … end − 1, each as nearest_part does, bit for
// bit: independent of how a larger range is split, so threads may take
// parts of it. Neighbouring points mostly share their nearest part and
// their search: every kCellOrderSpan points are put in cell order
// (cell_order.h, whatever order they come in) and answered in packets of
// kPacketSize (model_packet.h). Allocates nothing.
void query_model(const SphereModel& model, const ModelHierarchy& tree, const double* points,
                 std::size_t begin, std::size_t end, const ModelQueryOutputs& outputs);

}  // namespace hullkit
