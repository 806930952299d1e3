#include "geometry/model_hierarchy.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace hullkit {
namespace {

// The parts sorted by their box centres along each axis, ties by part
// number; each node's parts are a range of all three lists. A split takes
// the first half of one list and keeps the other two in order by a stable
// partition, so the build costs a few passes over the parts per level and
// no comparison of centres after the sorts: a model of thousands of parts
// builds in some hundred microseconds.
struct SortedParts {
  std::vector<std::uint32_t> by_axis[3];
  std::vector<double> centres;     // 3 per part: its box centre along x, y, z
  std::vector<std::uint8_t> left;  // per part: in the first half of the node being split
  std::vector<std::uint32_t> scratch;
};

// A key whose unsigned order is the order of the finite (or infinite)
// double x: its bits, with the sign bit flipped for x ≥ +0 and all bits for
// x ≤ −0; −0 and +0 are made equal first.
std::uint64_t order_key(double x) {
  x = x == 0 ? 0.0 : x;
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// `parts` (0 … n − 1 in order) sorted stably by key: for many parts a
// least-significant-digit radix sort, 11 bits at a time (six passes, fewer
// when a digit is the same for every key).
void sort_by_keys(const std::vector<std::uint64_t>& keys, std::vector<std::uint32_t>& parts,
                  std::vector<std::uint32_t>& scratch) {
  if (parts.size() <= 256) {
    std::stable_sort(parts.begin(), parts.end(),
                     [&keys](std::uint32_t x, std::uint32_t y) { return keys[x] < keys[y]; });
    return;
  }
  constexpr int kDigitBits = 11;
  constexpr std::uint64_t kDigitMask = (1u << kDigitBits) - 1;
  const std::size_t n = parts.size();
  scratch.resize(n);
  std::vector<std::size_t> count((1u << kDigitBits) + 1);
  for (int shift = 0; shift < 64; shift += kDigitBits) {
    std::fill(count.begin(), count.end(), 0);
    for (std::uint32_t part : parts) ++count[((keys[part] >> shift) & kDigitMask) + 1];
    if (count[((keys[parts[0]] >> shift) & kDigitMask) + 1] == n) continue;  // nothing moves
    for (std::size_t d = 0; d + 1 < count.size(); ++d) count[d + 1] += count[d];
    for (std::uint32_t part : parts) scratch[count[(keys[part] >> shift) & kDigitMask]++] = part;
    parts.swap(scratch);
  }
}

// Builds the node of the parts by_axis[·][first, first + count) at the end
// of `nodes`, their part numbers to order[first, first + count).
void build(const PartBox* boxes, std::uint32_t first, std::uint32_t count, SortedParts& sorted,
           ModelHierarchy& tree) {
  const std::uint32_t index = static_cast<std::uint32_t>(tree.nodes.size());
  tree.nodes.push_back({});
  if (count <= kLeafCapacity) {
    const std::uint32_t* parts = sorted.by_axis[0].data() + first;
    Box bounds = boxes[parts[0]].bounds;
    double max_radius = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      const PartBox& part = boxes[parts[i]];
      bounds = merged(bounds, part.bounds);
      max_radius = std::max(max_radius, part.max_radius);
      tree.order[first + i] = parts[i];
    }
    tree.nodes[index] = {bounds, max_radius, first, count, 0};
    return;
  }
  // the widest spread of the centres: the ends of each sorted range
  int axis = 0;
  double widest = -1;
  for (int a = 0; a < 3; ++a) {
    const std::uint32_t* parts = sorted.by_axis[a].data() + first;
    const double spread =
        sorted.centres[3 * parts[count - 1] + a] - sorted.centres[3 * parts[0] + a];
    if (spread > widest) axis = a, widest = spread;
  }
  const std::uint32_t half = count / 2;
  const std::uint32_t* split = sorted.by_axis[axis].data() + first;
  for (std::uint32_t i = 0; i < count; ++i) sorted.left[split[i]] = i < half;
  for (int a = 0; a < 3; ++a) {
    if (a == axis) continue;
    std::uint32_t* parts = sorted.by_axis[a].data() + first;
    std::uint32_t* scratch = sorted.scratch.data();
    std::uint32_t low = 0, high = half;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t part = parts[i];
      const bool goes_left = sorted.left[part] != 0;
      scratch[goes_left ? low : high] = part;
      low += goes_left;
      high += !goes_left;
    }
    std::copy(scratch, scratch + count, parts);
  }
  build(boxes, first, half, sorted, tree);
  const std::uint32_t second = static_cast<std::uint32_t>(tree.nodes.size());
  build(boxes, first + half, count - half, sorted, tree);
  const HierarchyNode& a = tree.nodes[index + 1];
  const HierarchyNode& b = tree.nodes[second];
  tree.nodes[index] = {merged(a.bounds, b.bounds), std::max(a.max_radius, b.max_radius), first,
                       0, second};
}

}  // namespace

ModelHierarchy build_model_hierarchy(const PartBox* boxes, std::uint32_t count) {
  ModelHierarchy tree;
  tree.neighbourhood = 0;
  tree.order.resize(count);
  if (count == 0) return tree;
  SortedParts sorted;
  sorted.centres.resize(3 * static_cast<std::size_t>(count));
  std::vector<double> radii(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const Box& b = boxes[i].bounds;
    double* c = sorted.centres.data() + 3 * static_cast<std::size_t>(i);
    c[0] = 0.5 * (b.lo.x + b.hi.x);
    c[1] = 0.5 * (b.lo.y + b.hi.y);
    c[2] = 0.5 * (b.lo.z + b.hi.z);
    radii[i] = boxes[i].max_radius;
  }
  std::nth_element(radii.begin(), radii.begin() + count / 2, radii.end());
  tree.neighbourhood = 6 * radii[count / 2];
  std::vector<std::uint64_t> keys(count);
  for (int a = 0; a < 3; ++a) {
    for (std::uint32_t i = 0; i < count; ++i) keys[i] = order_key(sorted.centres[3 * i + a]);
    std::vector<std::uint32_t>& parts = sorted.by_axis[a];
    parts.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) parts[i] = i;
    sort_by_keys(keys, parts, sorted.scratch);
  }
  sorted.left.resize(count);
  sorted.scratch.resize(count);
  // the median splits give at most 2 · 2^ceil(log2(count / 4)) − 1 < 4 · count / 4 nodes
  tree.nodes.reserve(count + kLeafCapacity);
  build(boxes, 0, count, sorted, tree);
  return tree;
}

ModelHierarchy build_model_hierarchy(const SphereModel& model) {
  std::vector<PartBox> boxes(model.parts.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    boxes[i] = {model.parts[i].bounds, model.parts[i].max_radius};
  }
  return build_model_hierarchy(boxes.data(), static_cast<std::uint32_t>(boxes.size()));
}

std::vector<PartBox> sphere_part_boxes(const double* centres, const double* radii,
                                       const std::uint32_t* capsules, std::size_t capsule_count,
                                       const std::uint32_t* slabs, std::size_t slab_count) {
  std::vector<PartBox> boxes(capsule_count + slab_count);
  const auto box_of = [&](const std::uint32_t* spheres, int count) {
    const double inf = std::numeric_limits<double>::infinity();
    PartBox box{{{inf, inf, inf}, {-inf, -inf, -inf}}, 0};
    for (int i = 0; i < count; ++i) {
      const double* c = centres + 3 * static_cast<std::size_t>(spheres[i]);
      const double r = radii[spheres[i]];
      box.bounds = merged(box.bounds, {{c[0] - r, c[1] - r, c[2] - r}, {c[0] + r, c[1] + r, c[2] + r}});
      box.max_radius = std::max(box.max_radius, r);
    }
    return box;
  };
  for (std::size_t j = 0; j < capsule_count; ++j) boxes[j] = box_of(capsules + 2 * j, 2);
  for (std::size_t j = 0; j < slab_count; ++j) boxes[capsule_count + j] = box_of(slabs + 3 * j, 3);
  return boxes;
}

}  // namespace hullkit
