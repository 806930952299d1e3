#include "geometry/internal/model_packet.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/capsule_distance_batch.h"
#include "geometry/internal/batch_attributes.h"
#include "geometry/internal/box_bound.h"
#include "geometry/internal/model_search.h"
#include "geometry/internal/scale_range.h"
#include "geometry/slab_distance_batch.h"

namespace hullkit {
namespace {

// The points of a packet that share the search, one coordinate per array.
struct Packet {
  int n = 0;
  double x[kPacketSize], y[kPacketSize], z[kPacketSize];
  double margin[kPacketSize];  // rounding_margin of each point
  double best[kPacketSize];    // the smallest distance found, +Inf at first
  std::uint32_t part[kPacketSize];
  int slot[kPacketSize];  // the point's place in the caller's packet
  Box bounds;             // holds every point
  double largest_margin;
  double largest_best;  // of best: never NaN (NaN never replaces a best)
  // With `hits` (the caller's, by slot), the kernel's answer that gave each
  // point its best
  PartHit* hits = nullptr;
};

// A lower bound of every point's distance to the parts inside the box (see
// distance_lower_bound): the distance between the packet's box and that
// box, less the largest slack; −max_radius (less it) where they overlap.
double packet_bound(const Packet& packet, const Box& box, double max_radius) {
  const Box& b = packet.bounds;
  const double dx = larger(larger(box.lo.x - b.hi.x, b.lo.x - box.hi.x), 0.0);
  const double dy = larger(larger(box.lo.y - b.hi.y, b.lo.y - box.hi.y), 0.0);
  const double dz = larger(larger(box.lo.z - b.hi.z, b.lo.z - box.hi.z), 0.0);
  const double squared = dx * dx + dy * dy + dz * dz;
  const double gap = squared > 0 ? std::sqrt(squared) : -max_radius;
  return gap - bound_slack(packet.largest_margin, max_radius);
}

// Whether some point's best is at least `bound` (NaN: all are).
bool packet_open(const Packet& packet, double bound) { return !(bound > packet.largest_best); }

// packet_bound of a part, raised where its shape gives more: a Slab's
// directions over the packet's box (the smallest p·w_k in the box is at a
// corner), a Capsule's (prepared unscaled) distance from the box's centre
// to its axis less the box's half diagonal and its larger radius. The same
// bounds part_bounds takes point by point, taken for the whole box (their
// rounding, a few units in the last place, far below the slack), so a part
// this bound excludes for every point is skipped before part_bounds.
double packet_part_bound(const Packet& packet, const SphereModel& model, const ModelPart& part) {
  double bound = packet_bound(packet, part.bounds, part.max_radius);
  if (!packet_open(packet, bound)) return bound;  // excluded already
  const double slack = bound_slack(packet.largest_margin, part.max_radius);
  const Box& b = packet.bounds;
  if (part.shape == PartShape::capsule) {
    if (part.to_frame != 1) return bound;
    const PreparedCapsule& capsule = model.capsules[part.form];
    const Vec3 half{0.5 * (b.hi.x - b.lo.x), 0.5 * (b.hi.y - b.lo.y), 0.5 * (b.hi.z - b.lo.z)};
    const Vec3 d{(b.lo.x + half.x) - capsule.c1.x, (b.lo.y + half.y) - capsule.c1.y,
                 (b.lo.z + half.z) - capsule.c1.z};
    const Vec3 u = capsule.u;
    const double along = dot(d, u) / capsule.uu;
    const double t = along > 0 ? (along < 1 ? along : 1.0) : 0.0;
    const Vec3 off{d.x - t * u.x, d.y - t * u.y, d.z - t * u.z};
    const double gap = length(off) - length(half);
    return larger(bound, (gap - capsule.r1) - slack);
  }
  const SlabPart& slab = model.slabs[part.form];
  for (int k = 0; k < kSlabBoundDirections; ++k) {
    const Vec3 w = slab.bound_directions[k];
    const double lowest = ((w.x > 0 ? b.lo.x * w.x : b.hi.x * w.x) +
                           (w.y > 0 ? b.lo.y * w.y : b.hi.y * w.y)) +
                          (w.z > 0 ? b.lo.z * w.z : b.hi.z * w.z);
    bound = larger(bound, (lowest - slab.bound_support[k]) - slack);
  }
  return bound;
}


// Which of the n points the packet search answers (taken[i] 1): finite,
// within the range the batch kernels compute without scaling, and not one
// needs_every_part tries every part for (a nonzero coordinate below the
// range's bottom is outside it already; a zero one counts where the model
// has tiny coordinates); the others nearest_part answers. margin[i] is
// rounding_margin of each point taken. One vector loop over the points.
HULLKIT_BATCH_CLONES
void packet_points(const SphereModel& model, const double* points, int n, double* taken,
                   double* margin) {
  static_assert(kTinyCoordinate == kUnscaledBottom2, "tiny is below the range");
  const UnscaledRange range = unscaled_range(2);
  const bool zero_allowed = !model.tiny_coordinates;
  const double scale = model.scale;
#pragma omp simd
  for (int i = 0; i < n; ++i) {
    const double ax = std::fabs(points[3 * i]), ay = std::fabs(points[3 * i + 1]),
                 az = std::fabs(points[3 * i + 2]);
    const auto good = [&](double a) {
      return (a <= range.top) & ((a >= range.bottom) | ((a == 0) & zero_allowed));
    };
    taken[i] = good(ax) & good(ay) & good(az) ? 1.0 : 0.0;
    margin[i] = kBoundRoundingMargin * (1 + larger(larger(larger(ax, ay), az), scale));
  }
}

// A lower bound of the distance from p of every part inside a box that
// needs no square root: the largest of p's distances outside the box's
// slabs, a side of the Euclidean distance outside it and the same as it
// inside (not below −max_radius), less `margin`.
HULLKIT_INLINE double axis_lower_bound(const Box& box, double max_radius, const Vec3& p,
                                       double margin) {
  const double ax = larger(box.lo.x - p.x, p.x - box.hi.x);
  const double ay = larger(box.lo.y - p.y, p.y - box.hi.y);
  const double az = larger(box.lo.z - p.z, p.z - box.hi.z);
  return larger(larger(larger(ax, ay), az), -max_radius) - margin;
}

// bound[i]: distance_lower_bound of the box for point i, its slack that of
// a node or part of largest radius max_radius.
HULLKIT_BATCH_CLONES
void box_bounds(const Packet& packet, const Box& box, double max_radius, double* bound) {
#pragma omp simd
  for (int i = 0; i < packet.n; ++i) {
    const Vec3 p{packet.x[i], packet.y[i], packet.z[i]};
    bound[i] = distance_lower_bound(box, max_radius, p, bound_slack(packet.margin[i], max_radius));
  }
}

// Whether some point's bound does not exceed its best.
HULLKIT_BATCH_CLONES
bool any_open(const Packet& packet, const double* bound) {
  std::int64_t open = 0;
#pragma omp simd reduction(| : open)
  for (int i = 0; i < packet.n; ++i) open |= !(bound[i] > packet.best[i]) ? 1 : 0;
  return open != 0;
}

// bound[i]: a lower bound of point i's distance to the part, less its
// slack: the box's (axis_lower_bound), raised by a Slab's directions (the
// larger of two lower bounds is one), or for a Capsule (prepared unscaled)
// by the distance to its axis less its larger radius: the Capsule lies
// inside that tube, so nowhere nearer and nowhere deeper (a few units of
// rounding, far below the slack). The box comes first: where it already
// exceeds every point's best (for points far from the model, most parts
// that get this far) the rest is skipped and false returned, no point
// needing the part.
HULLKIT_BATCH_CLONES
bool part_bounds(const Packet& packet, const SphereModel& model, const ModelPart& part,
                 double* bound) {
  const Box box = part.bounds;
  const double max_radius = part.max_radius;
  if (part.shape == PartShape::capsule && part.to_frame != 1) {
    box_bounds(packet, box, max_radius, bound);
    return true;
  }
#pragma omp simd
  for (int i = 0; i < packet.n; ++i) {
    const Vec3 p{packet.x[i], packet.y[i], packet.z[i]};
    bound[i] = axis_lower_bound(box, max_radius, p, bound_slack(packet.margin[i], max_radius));
  }
  if (!any_open(packet, bound)) return false;
  if (part.shape == PartShape::capsule) {
    const PreparedCapsule& capsule = model.capsules[part.form];
    const Vec3 c = capsule.c1, u = capsule.u;
    const double inverse = 1 / capsule.uu, radius = capsule.r1;
#pragma omp simd
    for (int i = 0; i < packet.n; ++i) {
      const Vec3 p{packet.x[i], packet.y[i], packet.z[i]};
      const double slack = bound_slack(packet.margin[i], max_radius);
      const Vec3 d{p.x - c.x, p.y - c.y, p.z - c.z};
      const double along = dot(d, u) * inverse;
      const double t = along > 0 ? (along < 1 ? along : 1.0) : 0.0;
      const Vec3 off{d.x - t * u.x, d.y - t * u.y, d.z - t * u.z};
      bound[i] = larger(bound[i], (std::sqrt(dot(off, off)) - radius) - slack);
    }
    return true;
  }
  // the directions copied, so that the loop knows they are not `bound`
  const SlabPart& slab = model.slabs[part.form];
  double wx[kSlabBoundDirections], wy[kSlabBoundDirections], wz[kSlabBoundDirections],
      support[kSlabBoundDirections];
  for (int k = 0; k < kSlabBoundDirections; ++k) {
    wx[k] = slab.bound_directions[k].x, wy[k] = slab.bound_directions[k].y;
    wz[k] = slab.bound_directions[k].z, support[k] = slab.bound_support[k];
  }
#pragma omp simd
  for (int i = 0; i < packet.n; ++i) {
    const Vec3 p{packet.x[i], packet.y[i], packet.z[i]};
    // the largest gap, then less the slack (the same as each gap less it)
    double gap = dot(p, {wx[0], wy[0], wz[0]}) - support[0];
    for (int k = 1; k < kSlabBoundDirections; ++k) {
      gap = larger(gap, dot(p, {wx[k], wy[k], wz[k]}) - support[k]);
    }
    bound[i] = larger(bound[i], gap - bound_slack(packet.margin[i], max_radius));
  }
  return true;
}

// The largest of the points' bests.
double largest_best(const Packet& packet) {
  double largest = -std::numeric_limits<double>::infinity();
  for (int i = 0; i < packet.n; ++i) largest = std::max(largest, packet.best[i]);
  return largest;
}

// The part's distances for the points whose bound does not exceed their
// best (all points without bounds), through the batch kernels, and the
// model's tie rule.
void evaluate(const SphereModel& model, std::uint32_t number, const double* bound,
              Packet& packet) {
  double gathered[3 * kPacketSize], distances[kPacketSize], ceiling[kPacketSize];
  int which[kPacketSize];
  // every point written at the next place, which only the points taken
  // advance: no branch on the bounds, which go either way for a packet of
  // points at many distances from the model
  int count = 0;
  for (int i = 0; i < packet.n; ++i) {
    gathered[3 * count] = packet.x[i];
    gathered[3 * count + 1] = packet.y[i];
    gathered[3 * count + 2] = packet.z[i];
    ceiling[count] = packet.best[i];
    which[count] = i;
    count += bound ? static_cast<int>(!(bound[i] > packet.best[i])) : 1;
  }
  if (count == 0) return;
  const ModelPart& part = model.parts[number];
  // the kernels' projections, kept for the points this part becomes the
  // best of
  CapsulePoints capsule_hits[kPacketSize];
  SlabProjection slab_hits[kPacketSize];
  bool known[kPacketSize];
  const bool keep = packet.hits != nullptr;
  const bool capsule = part.shape == PartShape::capsule;
  if (capsule && part.to_frame != 1) {
    // a Capsule prepared in a scaled frame: its distance is computed unscaled
    for (int j = 0; j < count; ++j) {
      const double* p = gathered + 3 * j;
      distances[j] = part_signed_distance(model, number, {p[0], p[1], p[2]});
      known[j] = false;
    }
  } else if (capsule) {
    capsule_signed_distances_in_range(model.capsules[part.form], gathered, count, distances,
                                      keep ? capsule_hits : nullptr);
    for (int j = 0; j < count; ++j) {
      const double* p = gathered + 3 * j;
      known[j] = distances[j] == distances[j];
      if (!known[j]) distances[j] = part_signed_distance(model, number, {p[0], p[1], p[2]});
    }
  } else if (keep) {
    slab_signed_distances(model.slabs[part.form].geometry, gathered, count, ceiling, distances,
                          slab_hits, known);
  } else {
    // a distance above the point's best neither replaces it nor ties
    slab_signed_distances(model.slabs[part.form].geometry, gathered, count, ceiling, distances);
  }
  bool replaced = false;
  if (!keep) {
    // by selects, for the same reason
    for (int j = 0; j < count; ++j) {
      const int i = which[j];
      const bool better = replaces(distances[j], number, packet.best[i], packet.part[i]);
      packet.best[i] = better ? distances[j] : packet.best[i];
      packet.part[i] = better ? number : packet.part[i];
      replaced |= better;
    }
    if (replaced) packet.largest_best = largest_best(packet);
    return;
  }
  for (int j = 0; j < count; ++j) {
    const int i = which[j];
    if (replaces(distances[j], number, packet.best[i], packet.part[i])) {
      replaced = true;
      packet.best[i] = distances[j];
      packet.part[i] = number;
      PartHit& hit = packet.hits[packet.slot[i]];
      hit.known = known[j];
      if (!known[j]) continue;
      if (capsule) {
        hit.projection.skeleton_point = capsule_hits[j].skeleton_point;
        hit.projection.surface_point = capsule_hits[j].surface_point;
      } else {
        hit.projection = slab_hits[j];
      }
    }
  }
  if (replaced) packet.largest_best = largest_best(packet);
}

bool guessed(const PacketGuesses& guesses, std::uint32_t number) {
  for (std::uint32_t guess : guesses.parts) {
    if (guess == number) return true;
  }
  return false;
}

// Evaluates the guesses that are near the packet (within about a radius of
// their parts: a guess farther away is seldom nearest, and the search finds
// the nearer parts first instead), and returns them. By their bound over
// the packet, lowest first: the first for every point, the next only for
// the points it may beat.
PacketGuesses try_guesses(const SphereModel& model, const ModelHierarchy& tree,
                          const PacketGuesses& guesses, Packet& packet) {
  PacketGuesses tried;
  double lowest[PacketGuesses::kCount];
  int count = 0;
  for (int k = 0; k < PacketGuesses::kCount; ++k) {
    const std::uint32_t guess = guesses.parts[k];
    if (guess >= model.parts.size()) continue;
    const ModelPart& part = model.parts[guess];
    if (packet_bound(packet, part.bounds, part.max_radius) > tree.neighbourhood / 6) continue;
    const double bound = packet_part_bound(packet, model, part);
    int j = count++;
    for (; j > 0 && bound < lowest[j - 1]; --j) {
      lowest[j] = lowest[j - 1];
      tried.parts[j] = tried.parts[j - 1];
    }
    lowest[j] = bound;
    tried.parts[j] = guess;
  }
  for (int k = 0; k < count; ++k) {
    const std::uint32_t guess = tried.parts[k];
    double bound[kPacketSize];
    if (k == 0) {
      evaluate(model, guess, nullptr, packet);
    } else if (packet_open(packet, lowest[k]) &&
               part_bounds(packet, model, model.parts[guess], bound)) {
      evaluate(model, guess, bound, packet);
    }
  }
  return tried;
}

void search(const SphereModel& model, const ModelHierarchy& tree, const PacketGuesses& guesses,
            Packet& packet) {
  const PacketGuesses tried = try_guesses(model, tree, guesses, packet);
  NodeStack stack;
  const HierarchyNode* nodes = tree.nodes.data();
  stack.push(0, packet_bound(packet, nodes[0].bounds, nodes[0].max_radius));
  while (!stack.empty()) {
    const NodeStack::Pending pending = stack.pop();
    // strictly greater: a part at the bound could still tie
    if (!packet_open(packet, pending.bound)) continue;
    const HierarchyNode& node = nodes[pending.node];
    if (node.part_count > 0) {
      // the leaf's parts by their bound over the packet's box, lowest first
      // (insertion sort of a few); each then bounded point by point and
      // evaluated in turn, once the bests the ones before it found leave
      // it open
      struct Candidate {
        std::uint32_t part;
        double lowest;
      };
      Candidate candidates[kLeafCapacity];
      int count = 0;
      for (std::uint32_t i = node.first_part; i < node.first_part + node.part_count; ++i) {
        const std::uint32_t number = tree.order[i];
        if (guessed(tried, number)) continue;  // its distances are known
        const double lowest = packet_part_bound(packet, model, model.parts[number]);
        if (!packet_open(packet, lowest)) continue;
        int j = count++;
        for (; j > 0 && lowest < candidates[j - 1].lowest; --j) candidates[j] = candidates[j - 1];
        candidates[j] = {number, lowest};
      }
      for (int j = 0; j < count; ++j) {
        if (!packet_open(packet, candidates[j].lowest)) break;  // and every later one
        double bound[kPacketSize];
        if (part_bounds(packet, model, model.parts[candidates[j].part], bound)) {
          evaluate(model, candidates[j].part, bound, packet);
        }
      }
      continue;
    }
    const std::uint32_t first = pending.node + 1, second = node.second_child;
    stack.push_children(first, packet_bound(packet, nodes[first].bounds, nodes[first].max_radius),
                        second,
                        packet_bound(packet, nodes[second].bounds, nodes[second].max_radius));
  }
}

}  // namespace

void nearest_parts(const SphereModel& model, const ModelHierarchy& tree, const double* points,
                   int n, PacketGuesses& guesses, NearestPart* nearest, PartHit* hits) {
  Packet packet;
  if (hits) {
    for (int i = 0; i < n; ++i) hits[i].known = false;
    packet.hits = hits;
  }
  double taken[kPacketSize], margin[kPacketSize];
  packet_points(model, points, n, taken, margin);
  for (int i = 0; i < n; ++i) {
    const Vec3 p{points[3 * i], points[3 * i + 1], points[3 * i + 2]};
    if (taken[i] == 0) {
      nearest[i] = nearest_part(model, tree, p);
      continue;
    }
    const int j = packet.n++;
    packet.x[j] = p.x, packet.y[j] = p.y, packet.z[j] = p.z;
    packet.margin[j] = margin[i];
    packet.best[j] = std::numeric_limits<double>::infinity();
    packet.part[j] = kNoPart;
    packet.slot[j] = i;
  }
  if (packet.n == 0) return;
  packet.bounds = {{packet.x[0], packet.y[0], packet.z[0]}, {packet.x[0], packet.y[0], packet.z[0]}};
  packet.largest_margin = 0;
  packet.largest_best = std::numeric_limits<double>::infinity();
  for (int j = 0; j < packet.n; ++j) {
    const Vec3 p{packet.x[j], packet.y[j], packet.z[j]};
    packet.bounds = merged(packet.bounds, {p, p});
    packet.largest_margin = std::max(packet.largest_margin, packet.margin[j]);
  }
  search(model, tree, guesses, packet);
  // the next packet's guesses from the last points first: the points come
  // in cell order, so these are the next packet's neighbours
  PacketGuesses next;
  int known = 0;
  for (int j = packet.n; j-- > 0;) {
    const bool found = packet.part[j] != kNoPart;
    nearest[packet.slot[j]] = found ? NearestPart{packet.best[j], packet.part[j]}
                                    : NearestPart{std::numeric_limits<double>::quiet_NaN(), 0};
    if (found && known < PacketGuesses::kCount && !guessed(next, packet.part[j])) {
      next.parts[known++] = packet.part[j];
    }
  }
  guesses = next;
}

}  // namespace hullkit
