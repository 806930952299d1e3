#pragma once
// The nearest part of a sphere model to each of many points: its signed
// distance, its number, and on request the closest surface point, its
// skeleton point and the feature it lies on.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/model_hierarchy.h"
#include "geometry/sphere_model.h"
#include "geometry/vec3.h"

namespace hullkit {

constexpr std::uint32_t kNoPart = 0xffffffffu;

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
// The bounds are lowered by margins of rounding, and points near tiny
// coordinates try every part (geometry/internal/model_search.h).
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

// The points query_model puts in order at once: a range of a multiple of
// this many is the cheapest to split into.
constexpr std::size_t kQuerySpan = 1024;

// Answers the points begin … end − 1, each as nearest_part does, bit for
// bit: independent of how a larger range is split, so threads may take
// parts of it. Neighbouring points mostly share their nearest part and
// their search: every kQuerySpan points whose consecutive points are not
// mostly close are put in the order of the cells of a grid over the model
// (a span that is, as a scan, keeps its order), and answered in packets of
// neighbours that traverse the hierarchy together, each part evaluated for
// the packet's points by the batch kernels. Allocates nothing.
void query_model(const SphereModel& model, const ModelHierarchy& tree, const double* points,
                 std::size_t begin, std::size_t end, const ModelQueryOutputs& outputs);

// The most points query_order puts in order (some 15 ns and 8 bytes a
// point, against 100 to 300 ns a point that an order saves a cloud of
// points in no order); larger calls keep the order of each span.
constexpr std::size_t kLargestQueryOrder = std::size_t{1} << 26;

// An order of the n points in which neighbours follow each other, whatever
// order they come in: by the cells of a grid over the model. Empty when the
// points already come so (consecutive points mostly close, as in a depth
// frame's scan order) or are more than kLargestQueryOrder. Allocates it, and
// a cell number per point.
std::vector<std::uint32_t> query_order(const ModelHierarchy& tree, const double* points,
                                       std::size_t n);

// query_order in parts, the second of which threads may share: whether it
// orders the points (not empty), and the box whose grid it orders them by
// (grid_order's, whose steps GridOrder gives).
bool orders(const ModelHierarchy& tree, const double* points, std::size_t n);
inline const Box& order_box(const ModelHierarchy& tree) { return tree.nodes[0].bounds; }

// The same answers for the points order[begin] … order[end − 1] of all the
// call's points, in that order: with the order query_order gives, a cloud
// in any order is answered about as fast as one in scan order. Point
// order[i] writes its answers at its own place in the outputs.
void query_model(const SphereModel& model, const ModelHierarchy& tree, const double* points,
                 const std::uint32_t* order, std::size_t begin, std::size_t end,
                 const ModelQueryOutputs& outputs);

}  // namespace hullkit
