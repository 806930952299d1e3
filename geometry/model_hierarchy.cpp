#include "geometry/model_hierarchy.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace hullkit {
namespace {

// The parts are sorted by their box centres along each axis once; a split
// takes the first half of one list and keeps the other two in order by a
// stable partition into the lists' other copy, so the build costs three
// passes over the parts per level and no comparison of centres after the
// sorts: a model of thousands of parts builds in some hundred
// microseconds. Subtrees touch disjoint ranges of the lists and of the
// nodes, and each marks its halves in an array of its own, so threads may
// build them at once.
using SortedParts = HierarchyBuilder::SortedParts;

// A key whose unsigned order is the order of the finite (or infinite)
// double x: its bits, with the sign bit flipped for x ≥ +0 and all bits for
// x ≤ −0; −0 and +0 are made equal first.
std::uint64_t order_key(double x) {
  x = x == 0 ? 0.0 : x;
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// `parts` sorted stably by their keys (keys[i] that of parts[i], both
// moved): a least-significant-digit radix sort, 11 bits at a time (six
// passes, fewer when a digit is the same for every key), each key moved
// with its part so that a pass reads both in order.
void radix_sort(std::vector<std::uint64_t>& keys, std::vector<std::uint32_t>& parts) {
  const std::size_t n = keys.size();
  constexpr int kDigitBits = 11;
  constexpr std::uint64_t kDigitMask = (1u << kDigitBits) - 1;
  std::vector<std::uint64_t> moved_keys(n);
  std::vector<std::uint32_t> moved_parts(n);
  std::vector<std::uint32_t> count((1u << kDigitBits) + 1);
  for (int shift = 0; shift < 64; shift += kDigitBits) {
    std::fill(count.begin(), count.end(), 0);
    for (std::size_t i = 0; i < n; ++i) ++count[((keys[i] >> shift) & kDigitMask) + 1];
    if (count[((keys[0] >> shift) & kDigitMask) + 1] == n) continue;  // nothing moves
    for (std::size_t d = 0; d + 1 < count.size(); ++d) count[d + 1] += count[d];
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t place = count[(keys[i] >> shift) & kDigitMask]++;
      moved_keys[place] = keys[i];
      moved_parts[place] = parts[i];
    }
    keys.swap(moved_keys);
    parts.swap(moved_parts);
  }
}

// The parts 0 … n − 1 sorted stably by the order keys of their values:
// into about n buckets by a non-decreasing function of the value (its
// offset from the least, scaled), so that a bucket holds only keys that no
// key of a later bucket is below, then each bucket sorted stably by key
// (by insertion when it holds a few parts). Values whose spread is zero,
// not finite or too small to scale, which would all meet in one bucket,
// are radix-sorted by key at once. A couple of passes over the
// parts where the radix sort takes twelve.
void sort_by_keys(const std::vector<double>& values, std::vector<std::uint32_t>& parts) {
  const std::size_t n = values.size();
  std::vector<std::uint64_t> keys(n);
  for (std::size_t i = 0; i < n; ++i) keys[i] = order_key(values[i]);
  parts.resize(n);
  for (std::size_t i = 0; i < n; ++i) parts[i] = static_cast<std::uint32_t>(i);
  if (n <= 1) return;
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  const double least = *low, spread = *high - *low;
  std::size_t buckets = 1;
  while (buckets < n) buckets *= 2;
  const double scale = static_cast<double>(buckets) / spread;
  if (!(spread > 0 && spread <= std::numeric_limits<double>::max() &&
        scale <= std::numeric_limits<double>::max())) {
    radix_sort(keys, parts);
    return;
  }
  const auto bucket_of = [&](double x) {
    const double at = (x - least) * scale;  // ≥ 0, non-decreasing in x
    return at < static_cast<double>(buckets) ? static_cast<std::size_t>(at) : buckets - 1;
  };
  std::vector<std::uint32_t> start(buckets + 1, 0);
  std::vector<std::uint32_t> bucket(n);
  for (std::size_t i = 0; i < n; ++i) {
    bucket[i] = static_cast<std::uint32_t>(bucket_of(values[i]));
    ++start[bucket[i] + 1];
  }
  for (std::size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
  std::vector<std::uint32_t> place(start.begin(), start.end() - 1);
  std::vector<std::uint64_t> sorted_keys(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t at = place[bucket[i]]++;
    parts[at] = static_cast<std::uint32_t>(i);
    sorted_keys[at] = keys[i];
  }
  constexpr std::uint32_t kInsertion = 32;
  std::vector<std::uint64_t> big_keys;
  std::vector<std::uint32_t> big_parts;
  for (std::size_t b = 0; b < buckets; ++b) {
    const std::uint32_t first = start[b], end = start[b + 1];
    if (end - first <= 1) continue;
    if (end - first <= kInsertion) {
      for (std::uint32_t i = first + 1; i < end; ++i) {
        const std::uint64_t key = sorted_keys[i];
        const std::uint32_t part = parts[i];
        std::uint32_t j = i;
        for (; j > first && sorted_keys[j - 1] > key; --j) {
          sorted_keys[j] = sorted_keys[j - 1];
          parts[j] = parts[j - 1];
        }
        sorted_keys[j] = key;
        parts[j] = part;
      }
      continue;
    }
    big_keys.assign(sorted_keys.begin() + first, sorted_keys.begin() + end);
    big_parts.assign(parts.begin() + first, parts.begin() + end);
    radix_sort(big_keys, big_parts);
    std::copy(big_parts.begin(), big_parts.end(), parts.begin() + first);
  }
}

// The nodes the tree of `count` parts has: one leaf up to kLeafCapacity
// parts, else the node and the trees of its halves. The halves of n and of
// n + 1 are among n / 2 and n / 2 + 1, so both counts come from those of
// n / 2 and n / 2 + 1: (nodes(n), nodes(n + 1)).
std::pair<std::uint32_t, std::uint32_t> node_counts(std::uint32_t n) {
  if (n + 1 <= kLeafCapacity) return {1, 1};
  const auto [a, b] = node_counts(n / 2);  // nodes(n / 2), nodes(n / 2 + 1)
  const std::uint32_t of_n = n <= kLeafCapacity ? 1 : 1 + a + (n % 2 == 0 ? a : b);
  const std::uint32_t of_next = n % 2 == 0 ? 1 + a + b : 1 + 2 * b;
  return {of_n, of_next};
}

std::uint32_t node_count(std::uint32_t n) { return n == 0 ? 0 : node_counts(n).first; }

// The list of the parts along `axis` that holds the range of a node whose
// lists lie in the copies `copies` names (bit a: axis a's in copy 1).
std::uint32_t* list_of(SortedParts& sorted, std::uint8_t copies, int axis) {
  const int copy = (copies & (axis == 0 ? 1 : axis == 1 ? 2 : 4)) != 0;
  std::vector<std::uint32_t>* lists = sorted.by_axis[copy];
  return (axis == 0 ? lists[0] : axis == 1 ? lists[1] : lists[2]).data();
}

// Splits the node of the parts [first, first + count) of its lists (more
// than a leaf holds) at the median of its widest spread: its halves'
// ranges are then the first `half` places and the rest of the lists in the
// copies it returns; left[part] marks the parts of the first half. The
// list along the split axis holds the halves already; the other two are
// partitioned stably into their other copy.
std::uint8_t split(std::uint32_t first, std::uint32_t count, std::uint8_t copies,
                   SortedParts& sorted, std::uint8_t* left) {
  // the widest spread of the centres: the ends of each sorted range
  int axis = 0;
  double widest = -1;
  for (int a = 0; a < 3; ++a) {
    const std::uint32_t* parts = list_of(sorted, copies, a) + first;
    const double spread = sorted.centres[a][parts[count - 1]] - sorted.centres[a][parts[0]];
    if (spread > widest) axis = a, widest = spread;
  }
  const std::uint32_t half = count / 2;
  const std::uint32_t* halves = list_of(sorted, copies, axis) + first;
  for (std::uint32_t i = 0; i < count; ++i) left[halves[i]] = i < half;
  const int others[2] = {axis == 0 ? 1 : 0, axis == 2 ? 1 : 2};
  for (const int a : others) {
    const std::uint32_t* parts = list_of(sorted, copies, a) + first;
    copies ^= static_cast<std::uint8_t>(1u << a);
    std::uint32_t* into = list_of(sorted, copies, a) + first;
    // the place picked by a mask, not a branch: which half a part goes to
    // follows no pattern along the other axes
    std::uint32_t low = 0, high = half;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t part = parts[i];
      const std::uint32_t goes_left = left[part];
      const std::uint32_t left_mask = 0u - goes_left;
      into[(low & left_mask) | (high & ~left_mask)] = part;
      low += goes_left;
      high += 1 - goes_left;
    }
  }
  return copies;
}

// The box and radius of inner node `index` from its children's.
void merge_children(ModelHierarchy& tree, std::uint32_t index) {
  HierarchyNode& node = tree.nodes[index];
  const HierarchyNode& a = tree.nodes[index + 1];
  const HierarchyNode& b = tree.nodes[node.second_child];
  node.bounds = merged(a.bounds, b.bounds);
  node.max_radius = std::max(a.max_radius, b.max_radius);
}

// Builds the node of the parts [first, first + count) of its lists (in
// `copies`, marking halves in `left`) at
// nodes[index], its subtree after it, their part numbers to order[first,
// first + count); returns the index after the subtree.
std::uint32_t build(std::uint32_t first, std::uint32_t count, std::uint8_t copies,
                    std::uint32_t index, SortedParts& sorted, std::uint8_t* left,
                    ModelHierarchy& tree) {
  if (count <= kLeafCapacity) {
    const std::uint32_t* parts = list_of(sorted, copies, 0) + first;
    const auto box_of = [&sorted](std::uint32_t part) {
      return Box{{sorted.lo[0][part], sorted.lo[1][part], sorted.lo[2][part]},
                 {sorted.hi[0][part], sorted.hi[1][part], sorted.hi[2][part]}};
    };
    Box bounds = box_of(parts[0]);
    double max_radius = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      bounds = merged(bounds, box_of(parts[i]));
      max_radius = std::max(max_radius, sorted.max_radius[parts[i]]);
      tree.order[first + i] = parts[i];
    }
    tree.nodes[index] = {bounds, max_radius, first, count, 0};
    return index + 1;
  }
  const std::uint32_t half = count / 2;
  const std::uint8_t halves = split(first, count, copies, sorted, left);
  const std::uint32_t second = build(first, half, halves, index + 1, sorted, left, tree);
  const std::uint32_t after = build(first + half, count - half, halves, second, sorted, left, tree);
  tree.nodes[index] = {{}, 0, first, 0, second};
  merge_children(tree, index);
  return after;
}

}  // namespace

HierarchyBuilder::HierarchyBuilder(const PartBox* boxes, std::uint32_t count)
    : boxes_(boxes), spheres_{}, count_(count) {
  tree_.neighbourhood = 0;
}

HierarchyBuilder::HierarchyBuilder(const PartSpheres& spheres)
    : HierarchyBuilder(nullptr,
                       static_cast<std::uint32_t>(spheres.capsule_count + spheres.slab_count)) {
  spheres_ = spheres;
}

void HierarchyBuilder::sort_axis(int axis) {
  const std::uint32_t count = count_;
  std::vector<double>& lo = sorted_.lo[axis];
  std::vector<double>& hi = sorted_.hi[axis];
  lo.resize(count);
  hi.resize(count);
  if (boxes_ != nullptr) {
    for (std::uint32_t i = 0; i < count; ++i) {
      const Box& b = boxes_[i].bounds;
      lo[i] = axis == 0 ? b.lo.x : axis == 1 ? b.lo.y : b.lo.z;
      hi[i] = axis == 0 ? b.hi.x : axis == 1 ? b.hi.y : b.hi.z;
    }
  } else {
    // sphere_part_boxes's sides along this axis
    const PartSpheres& m = spheres_;
    const double inf = std::numeric_limits<double>::infinity();
    const auto sides = [&](const std::uint32_t* spheres, int n, std::uint32_t i) {
      double low = inf, high = -inf;
      for (int k = 0; k < n; ++k) {
        const double c = m.centres[3 * static_cast<std::size_t>(spheres[k]) + axis];
        const double r = m.radii[spheres[k]];
        low = std::min(low, c - r);
        high = std::max(high, c + r);
      }
      lo[i] = low;
      hi[i] = high;
    };
    for (std::size_t j = 0; j < m.capsule_count; ++j) {
      sides(m.capsules + 2 * j, 2, static_cast<std::uint32_t>(j));
    }
    for (std::size_t j = 0; j < m.slab_count; ++j) {
      sides(m.slabs + 3 * j, 3, static_cast<std::uint32_t>(m.capsule_count + j));
    }
  }
  std::vector<double>& centres = sorted_.centres[axis];
  centres.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) centres[i] = 0.5 * (lo[i] + hi[i]);
  sort_by_keys(centres, sorted_.by_axis[0][axis]);
  sorted_.by_axis[1][axis].resize(count);
}

void HierarchyBuilder::find_neighbourhood() {
  const std::uint32_t count = count_;
  tree_.order.resize(count);
  tree_.nodes.resize(node_count(count));
  left_.resize(count);
  std::vector<double>& max_radius = sorted_.max_radius;
  max_radius.resize(count);
  if (count == 0) return;
  if (boxes_ != nullptr) {
    for (std::uint32_t i = 0; i < count; ++i) max_radius[i] = boxes_[i].max_radius;
  } else {
    const PartSpheres& m = spheres_;
    const auto largest = [&m](const std::uint32_t* spheres, int n) {
      double r = 0;
      for (int k = 0; k < n; ++k) r = std::max(r, m.radii[spheres[k]]);
      return r;
    };
    for (std::size_t j = 0; j < m.capsule_count; ++j) max_radius[j] = largest(m.capsules + 2 * j, 2);
    for (std::size_t j = 0; j < m.slab_count; ++j) {
      max_radius[m.capsule_count + j] = largest(m.slabs + 3 * j, 3);
    }
  }
  std::vector<double> radii = max_radius;
  std::nth_element(radii.begin(), radii.begin() + count / 2, radii.end());
  tree_.neighbourhood = 6 * radii[count / 2];
}

void HierarchyBuilder::split_below(const Pending& node, int levels) {
  if (levels == 0 || node.count <= kLeafCapacity) {
    subtrees_.push_back(node);
    return;
  }
  const std::uint32_t half = node.count / 2;
  const std::uint8_t halves = split(node.first, node.count, node.copies, sorted_, left_.data());
  const std::uint32_t second = node.index + 1 + node_count(half);
  tree_.nodes[node.index] = {{}, 0, node.first, 0, second};
  top_nodes_.push_back(node.index);
  split_below({node.first, half, node.index + 1, halves}, levels - 1);
  split_below({node.first + half, node.count - half, second, halves}, levels - 1);
}

std::size_t HierarchyBuilder::split_top(int levels) {
  const std::uint32_t count = count_;
  if (count > 0) split_below({0, count, 0, 0}, levels);
  return subtrees_.size();
}

void HierarchyBuilder::build_subtree(std::size_t k) {
  const Pending& node = subtrees_[k];
  // marks of its own: subtrees' parts share the cache lines of one array
  std::vector<std::uint8_t> left(count_);
  build(node.first, node.count, node.copies, node.index, sorted_, left.data(), tree_);
}

ModelHierarchy HierarchyBuilder::finish() {
  // children before their parents
  for (auto index = top_nodes_.rbegin(); index != top_nodes_.rend(); ++index) {
    merge_children(tree_, *index);
  }
  return std::move(tree_);
}

ModelHierarchy build_model_hierarchy(const PartBox* boxes, std::uint32_t count) {
  HierarchyBuilder builder(boxes, count);
  for (int axis = 0; axis < 3; ++axis) builder.sort_axis(axis);
  builder.find_neighbourhood();
  if (builder.split_top(0) > 0) builder.build_subtree(0);
  return builder.finish();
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
