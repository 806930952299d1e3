#include "geometry/model_query.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/internal/cell_order.h"
#include "geometry/internal/box_bound.h"
#include "geometry/internal/model_search.h"
#include "geometry/internal/model_packet.h"
#include "geometry/internal/packet_answers.h"

namespace hullkit {
namespace {

struct Candidate {
  std::uint32_t part;
  double bound;
};

}  // namespace

NearestPart nearest_part(const SphereModel& model, const ModelHierarchy& tree, const Vec3& p,
                         std::uint32_t first_guess) {
  const double margin = rounding_margin(model, p);
  double best = std::numeric_limits<double>::infinity();
  std::uint32_t best_part = kNoPart;
  if (needs_every_part(model, p)) {
    for (std::uint32_t number = 0; number < model.parts.size(); ++number) {
      const double distance = part_signed_distance(model, number, p);
      if (replaces(distance, number, best, best_part)) best = distance, best_part = number;
    }
    if (best_part == kNoPart) return {std::numeric_limits<double>::quiet_NaN(), 0};
    return {best, best_part};
  }
  if (first_guess < model.parts.size()) {
    const double distance = part_signed_distance(model, first_guess, p);
    if (replaces(distance, first_guess, best, best_part)) best = distance, best_part = first_guess;
  }
  NodeStack stack;
  const HierarchyNode* nodes = tree.nodes.data();
  auto node_bound = [&](std::uint32_t index) {
    const HierarchyNode& node = nodes[index];
    return distance_lower_bound(node.bounds, node.max_radius, p,
                                bound_slack(margin, node.max_radius));
  };
  stack.push(0, node_bound(0));
  while (!stack.empty()) {
    const NodeStack::Pending pending = stack.pop();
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
        const double slack = bound_slack(margin, part.max_radius);
        const double bound = part_lower_bound(model, number, p, best + slack) - slack;
        if (bound > best) continue;
        int j = count++;
        for (; j > 0 && bound < candidates[j - 1].bound; --j) candidates[j] = candidates[j - 1];
        candidates[j] = {number, bound};
      }
      for (int j = 0; j < count; ++j) {
        if (candidates[j].bound > best) break;  // and every later one
        const std::uint32_t number = candidates[j].part;
        const double distance = part_signed_distance(model, number, p);
        if (replaces(distance, number, best, best_part)) best = distance, best_part = number;
      }
      continue;
    }
    const std::uint32_t first = pending.node + 1, second = node.second_child;
    stack.push_children(first, node_bound(first), second, node_bound(second));
  }
  if (best_part == kNoPart) {
    return {std::numeric_limits<double>::quiet_NaN(), 0};
  }
  return {best, best_part};
}

namespace {

// Whether neighbouring points mostly follow each other already: the median
// distance between consecutive points, sampled at up to `most_samples` (at
// most 255) places spread over the points, at most an eighth of the
// neighbourhood (a depth frame in scan order: about 1/24 for the hand's at
// 100 x 100 pixels).
bool in_neighbour_order(const ModelHierarchy& tree, const double* points, std::size_t n,
                        std::size_t most_samples) {
  constexpr std::size_t kSamples = 255;
  if (n < 2) return true;
  const std::size_t samples = std::min({most_samples, kSamples, n - 1});
  double gaps[kSamples];
  for (std::size_t k = 0; k < samples; ++k) {
    const std::size_t i = k * (n - 1) / samples;
    const double* p = points + 3 * i;
    const double gap = point_distance({p[0], p[1], p[2]}, {p[3], p[4], p[5]});
    gaps[k] = gap == gap ? gap : std::numeric_limits<double>::infinity();  // NaN: far
  }
  std::nth_element(gaps, gaps + samples / 2, gaps + samples);
  return gaps[samples / 2] <= tree.neighbourhood / 8;
}

// Answers the `count` points of a span (contiguous, 3 × count) in the order
// local[0 … count), point j writing its answers at index[j].
void answer_span(const SphereModel& model, const ModelHierarchy& tree, const double* span_points,
                 std::size_t count, const std::uint16_t* local, const std::size_t* index,
                 PacketGuesses& guesses, const ModelQueryOutputs& outputs) {
  double packet[3 * kPacketSize];
  NearestPart nearest[kPacketSize];
  PartHit hits[kPacketSize];  // the kernels' projections of the nearest parts
  std::size_t where[kPacketSize];
  const double reach_squared = tree.neighbourhood * tree.neighbourhood;
  const double half_reach_squared = reach_squared / 4;
  for (std::size_t start = 0, n = 0; start < count; start += n) {
    // up to kPacketSize points in order, while the box of their finite
    // points stays within the neighbourhood (points far apart share little
    // of their search); the second half of the packet only within half the
    // neighbourhood: a dense cloud fills whole packets, a sparse one keeps
    // small ones (compared squared: the packets' extent only decides their
    // speed). The box starts empty (lo +Inf, hi −Inf): a first point makes
    // it that point.
    constexpr double inf = std::numeric_limits<double>::infinity();
    double lx = inf, ly = inf, lz = inf, hx = -inf, hy = -inf, hz = -inf;
    for (n = 0; n < kPacketSize && start + n < count; ++n) {
      const double* p = span_points + 3 * local[start + n];
      const double x = p[0], y = p[1], z = p[2];
      if (((x - x) + (y - y)) + (z - z) == 0) {  // all finite
        const double gx = std::min(lx, x), gy = std::min(ly, y), gz = std::min(lz, z);
        const double Gx = std::max(hx, x), Gy = std::max(hy, y), Gz = std::max(hz, z);
        const double ex = Gx - gx, ey = Gy - gy, ez = Gz - gz;
        const double extent = (ex * ex + ey * ey) + ez * ez;
        if (extent > (n < kPacketSize / 2 ? reach_squared : half_reach_squared)) break;
        lx = gx, ly = gy, lz = gz, hx = Gx, hy = Gy, hz = Gz;
      }
      packet[3 * n] = x, packet[3 * n + 1] = y, packet[3 * n + 2] = z;
    }
    nearest_parts(model, tree, packet, static_cast<int>(n), guesses, nearest,
                  projects(outputs) ? hits : nullptr);
    for (std::size_t j = 0; j < n; ++j) where[j] = index[local[start + j]];
    write_packet_answers(model, packet, static_cast<int>(n), nearest, hits, where, outputs);
  }
}

}  // namespace

void query_model(const SphereModel& model, const ModelHierarchy& tree, const double* points,
                 std::size_t begin, std::size_t end, const ModelQueryOutputs& outputs) {
  PacketGuesses guesses;
  static_assert(kQuerySpan <= kCellOrderSpan, "cell_order orders a span at once");
  std::uint16_t local[kQuerySpan];
  std::size_t index[kQuerySpan];
  for (std::size_t span = begin; span < end; span += kQuerySpan) {
    const std::size_t count = std::min(kQuerySpan, end - span);
    // neighbours in one packet, in whatever order the points come: a span
    // whose consecutive points are mostly close (a scan) is answered as it
    // comes, as its packets then follow the scan and each one's guesses
    // (the parts of the one before) are mostly right
    if (in_neighbour_order(tree, points + 3 * span, count, 31)) {
      for (std::size_t j = 0; j < count; ++j) local[j] = static_cast<std::uint16_t>(j);
    } else {
      cell_order(points + 3 * span, count, tree.nodes[0].bounds, local);
    }
    for (std::size_t j = 0; j < count; ++j) index[j] = span + j;
    answer_span(model, tree, points + 3 * span, count, local, index, guesses, outputs);
  }
}

std::vector<std::uint32_t> query_order(const ModelHierarchy& tree, const double* points,
                                       std::size_t n) {
  if (!orders(tree, points, n)) return {};
  return grid_order(points, n, order_box(tree));
}

bool orders(const ModelHierarchy& tree, const double* points, std::size_t n) {
  return n <= kLargestQueryOrder && !in_neighbour_order(tree, points, n, 255);
}

void query_model(const SphereModel& model, const ModelHierarchy& tree, const double* points,
                 const std::uint32_t* order, std::size_t begin, std::size_t end,
                 const ModelQueryOutputs& outputs) {
  PacketGuesses guesses;
  std::uint16_t local[kQuerySpan];
  std::size_t index[kQuerySpan];
  double span_points[3 * kQuerySpan];
  for (std::size_t j = 0; j < kQuerySpan; ++j) local[j] = static_cast<std::uint16_t>(j);
  for (std::size_t span = begin; span < end; span += kQuerySpan) {
    const std::size_t count = std::min(kQuerySpan, end - span);
    // already in order: gathered as they come
    for (std::size_t j = 0; j < count; ++j) {
      index[j] = order[span + j];
      std::copy_n(points + 3 * index[j], 3, span_points + 3 * j);
    }
    answer_span(model, tree, span_points, count, local, index, guesses, outputs);
  }
}

}  // namespace hullkit
