#include "imaging/distance_transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "imaging/distance_passes_internal.h"

namespace hullkit {

using namespace distance_detail;

namespace {

// Longest side of the lines whose envelope takes the narrow and the wide
// arithmetic of exact_fraction.h; longer lines, or larger squared lengths,
// take the huge one. A test build lowers both so that small arrays take
// every width.
#ifndef HULLKIT_NARROW_SIDE
#define HULLKIT_NARROW_SIDE (std::int64_t{1} << 20)
#endif
#ifndef HULLKIT_WIDE_SIDE
#define HULLKIT_WIDE_SIDE (std::int64_t{1} << 31)
#endif
constexpr std::int64_t kNarrowSide = HULLKIT_NARROW_SIDE;
constexpr std::int64_t kWideSide = HULLKIT_WIDE_SIDE;

// Lines transformed together in the passes after the first: one gather
// reads this many consecutive doubles of each line position, half a cache
// line of 64 bytes, whose other half the next block reads while the line is
// still cached (at 2048 and 8192 columns as fast as whole lines, with half
// the tile: the scratch of each thread).
#ifndef HULLKIT_BLOCK_ROWS
#define HULLKIT_BLOCK_ROWS 4
#endif
constexpr std::int64_t kBlockRows = HULLKIT_BLOCK_ROWS;

// The outward search of narrow envelope lines (parabola_local_line): the
// steps a line may take beyond the first of each position, per position,
// before it takes the envelope; and the lines after one that gave up that
// take the envelope without trying.
#ifndef HULLKIT_LOCAL_BUDGET
#define HULLKIT_LOCAL_BUDGET 1
#endif
constexpr std::int64_t kLocalBudget = HULLKIT_LOCAL_BUDGET;
constexpr std::int64_t kLocalRest = 128;

// The keys of a block of columns of a rows_first plan with an index, held
// by a thread between forming them and taking the columns' envelopes: at
// most about this many bytes, a share of the last-level cache that the
// threads' blocks fill together (the block is at least one column, and
// short enough that an image has some 64 blocks for the threads to share).
// Blocks of a quarter of that leave the image's passes slower at 8192 x
// 8192: each block's rows find their features beyond it on their own.
#ifndef HULLKIT_KEY_BLOCK_BYTES
#define HULLKIT_KEY_BLOCK_BYTES (std::int64_t{1} << 20)
#endif
#ifndef HULLKIT_KEY_BLOCKS_AT_LEAST
#define HULLKIT_KEY_BLOCKS_AT_LEAST 64
#endif
constexpr std::int64_t kKeyBlockBytes = HULLKIT_KEY_BLOCK_BYTES;
constexpr std::int64_t kKeyBlocksAtLeast = HULLKIT_KEY_BLOCKS_AT_LEAST;
// Groups of blocks in such a plan: a row without features nearby passes
// over the blocks of its own group and of the nearest group with a feature
// in the row one at a time, over the other groups by their ORs. Test
// builds lower this and the blocks an image has at least, so that small
// images take several groups of blocks of several columns.
#ifndef HULLKIT_KEY_GROUPS
#define HULLKIT_KEY_GROUPS 64
#endif
constexpr std::int64_t kKeyGroups = HULLKIT_KEY_GROUPS;
// The order of such a plan's blocks in pass 1 (DistancePlan::key_block_of):
// items one after another take blocks at least this far apart in an output
// of 8-byte elements, a large page. Test builds lower it, so that small
// images take the blocks out of order.
#ifndef HULLKIT_KEY_STRIDE_BYTES
#define HULLKIT_KEY_STRIDE_BYTES (std::int64_t{1} << 21)
#endif
constexpr std::int64_t kKeyStrideBytes = HULLKIT_KEY_STRIDE_BYTES;

// Distance between the lines of a tile: n rounded up to a whole cache line
// of doubles, plus one more, so that the kBlockRows lines that each gather
// and scatter touch together do not all fall into one cache set when n is a
// power of two.
std::int64_t tile_stride_of(std::int64_t n) {
  constexpr std::int64_t line = 8;  // doubles per 64-byte cache line
  return (n + line - 1) / line * line + line;
}

// Marks "no feature" in a 4-byte height slot.
constexpr std::uint32_t kNarrowNone = UINT32_MAX;

std::size_t checked_count(std::int64_t a, std::int64_t b) {
  if (a < 0 || b < 0) throw std::bad_alloc();
  const auto ua = static_cast<std::uint64_t>(a), ub = static_cast<std::uint64_t>(b);
  // 2^44 elements (128 TiB of doubles) is beyond any address space in use:
  // refuse at once rather than asking the allocator.
  constexpr std::uint64_t limit = std::uint64_t{1} << 44;
  if (ua != 0 && ub > limit / ua) throw std::bad_alloc();
  return static_cast<std::size_t>(ua * ub);
}

template <class T>
std::unique_ptr<T[]> uninitialised(std::size_t count) {
  // new T[] without (): the contents are written before they are read.
  return std::unique_ptr<T[]>(new T[count == 0 ? 1 : count]);
}

// ---- Storage of the values between passes and of the results.

// The slot of element i keeps the position of a feature at or before
// position q of its line between the two scans of the first pass (whose
// gaps then replace them): the position's bits in an 8-byte slot, q minus
// it in a 4-byte one.

// The position's bits in the 8-byte slot p[i].
struct PositionSlots {
  double* p;
  void keep(std::int64_t i, std::int64_t, std::int64_t position) const {
    std::memcpy(p + i, &position, sizeof position);
  }
  std::int64_t kept(std::int64_t i, std::int64_t) const {
    std::int64_t position;
    std::memcpy(&position, p + i, sizeof position);
    return position;
  }
};

// Heights (gaps or squared lengths, kNoFeature) as doubles.
struct WideHeights : PositionSlots {
  double load(std::int64_t i) const { return p[i]; }
  void store(std::int64_t i, double v) const { p[i] = v; }
  void store_gap(std::int64_t i, std::int64_t gap) const { p[i] = static_cast<double>(gap); }
};
// Heights as 32-bit integers in the 4-byte slots of a single output, which
// the last pass overwrites with the distances.
struct NarrowHeights {
  void* p;
  double load(std::int64_t i) const {
    std::uint32_t u;
    std::memcpy(&u, static_cast<char*>(p) + 4 * i, 4);
    return u == kNarrowNone ? kNoFeature : static_cast<double>(u);
  }
  void store(std::int64_t i, double v) const {
    const std::uint32_t u = v == kNoFeature ? kNarrowNone : static_cast<std::uint32_t>(v);
    std::memcpy(static_cast<char*>(p) + 4 * i, &u, 4);
  }
  void store_gap(std::int64_t i, std::int64_t gap) const {
    const auto u = static_cast<std::uint32_t>(gap);
    std::memcpy(static_cast<char*>(p) + 4 * i, &u, 4);
  }
  void keep(std::int64_t i, std::int64_t q, std::int64_t position) const {
    const std::uint32_t u =
        position == kNoneAbove ? kNarrowNone : static_cast<std::uint32_t>(q - position);
    std::memcpy(static_cast<char*>(p) + 4 * i, &u, 4);
  }
  std::int64_t kept(std::int64_t i, std::int64_t q) const {
    std::uint32_t u;
    std::memcpy(&u, static_cast<char*>(p) + 4 * i, 4);
    return u == kNarrowNone ? kNoneAbove : q - static_cast<std::int64_t>(u);
  }
};
// Pass 0 of a packed_rows plan: each element's gap in the first 4 bytes of
// its 8-byte distance slot (kNarrowNone for none), and, through PackedRows,
// the position of its feature along axis 0 in the last 4.
struct PackedHeights : PositionSlots {
  void store(std::int64_t i, double v) const {
    const std::uint32_t u = v == kNoFeature ? kNarrowNone : static_cast<std::uint32_t>(v);
    std::memcpy(p + i, &u, 4);
  }
  void store_gap(std::int64_t i, std::int64_t gap) const {
    const auto u = static_cast<std::uint32_t>(gap);
    std::memcpy(p + i, &u, 4);
  }
};
struct PackedRows {
  double* p;
  void store_first(std::int64_t i, std::int64_t, std::int64_t v) const {
    const auto row = static_cast<std::uint32_t>(v);
    std::memcpy(reinterpret_cast<char*>(p + i) + 4, &row, 4);
  }
  // pass 0 of a packed_rows plan is never the last
  void store_final(std::int64_t, std::int64_t) const {}
};
// The gap and the row pass 0 of a packed_rows plan left in slot i.
inline double unpack_height(const double* p, std::int64_t i, std::uint32_t& row) {
  std::uint32_t gap;
  const char* const slot = reinterpret_cast<const char*>(p + i);
  std::memcpy(&gap, slot, 4);
  std::memcpy(&row, slot + 4, 4);
  return gap == kNarrowNone ? kNoFeature : static_cast<double>(gap);
}
struct DoubleDistances {
  double* p;
  void store(std::int64_t i, double v) const { p[i] = v; }
};
struct SingleDistances {
  void* p;
  void store(std::int64_t i, double v) const {
    const auto f = static_cast<float>(v);
    std::memcpy(static_cast<char*>(p) + 4 * i, &f, 4);
  }
};
struct NoIndex {
  static constexpr bool kUsed = false;
  std::int64_t load(std::int64_t) const { return 0; }
  void store(std::int64_t, std::int64_t) const {}
  void store_first(std::int64_t, std::int64_t, std::int64_t) const {}
  void store_final(std::int64_t, std::int64_t) const {}
};
// Linear indices between passes; the last pass adds the output's base.
template <class T, int Base>
struct IndexSlots {
  static constexpr bool kUsed = true;
  T* p;
  std::int64_t load(std::int64_t i) const { return static_cast<std::int64_t>(p[i]); }
  void store(std::int64_t i, std::int64_t v) const { p[i] = static_cast<T>(v); }
  // pass 0: element i's feature at position v of the line starting at base
  void store_first(std::int64_t i, std::int64_t base, std::int64_t v) const {
    p[i] = static_cast<T>(base + v);
  }
  void store_final(std::int64_t i, std::int64_t v) const { p[i] = static_cast<T>(v + Base); }
};

// How a final value is made from a line's gap (a pass that found the
// nearest feature along one axis only) or from the value an envelope pass
// left: no feature gives kRootOfNoFeature.
struct Finisher {
  bool euclidean;
  bool squared;      // the values are squared lengths (an envelope pass came before)
  double gap_step;   // spacing of the gap axis, 0 for unit steps
  double operator()(double v) const {
    if (v == kNoFeature) return kRootOfNoFeature;
    if (!euclidean) return v;
    if (squared) return std::sqrt(v);
    return gap_step == 0.0 ? v : gap_step * v;
  }
};

// ---- Pass 0: the nearest feature along every line of axis 0.

template <class Pixel, bool AtLeast, class H, class D, class J>
void first_pass(const DistancePlan& plan, std::int64_t first, std::int64_t last,
                const Pixel* image, H heights, D distances, J index) {
  const DistanceProblem& problem = plan.problem();
  const std::int64_t m = problem.sides[0];
  const bool final_pass = plan.passes() == 1;
  const Finisher finish{problem.metric == DistanceMetric::kEuclidean, false,
                        problem.spacing.empty() ? 0.0 : problem.spacing[0]};
  const auto threshold = problem.threshold;
  auto is_feature = [threshold](Pixel x) {
    if (AtLeast) return !(threshold > static_cast<double>(x));
    return x != Pixel(0);
  };
  if (m == 1) {
    // lines of one element: gap 0 on a feature, and itself
    for (std::int64_t c = first; c < last; ++c) {
      const double gap = is_feature(image[c]) ? 0.0 : kNoFeature;
      if (final_pass) {
        distances.store(c, finish(gap));
        index.store_final(c, c);
      } else {
        heights.store(c, gap);
        index.store_first(c, c, 0);
      }
    }
    return;
  }
  for (std::int64_t c = first; c < last; ++c) {
    const std::int64_t base = m * c;
    const Pixel* const x = image + base;
    auto keep = [&](std::int64_t q, std::int64_t position) { heights.keep(base + q, q, position); };
    auto kept = [&](std::int64_t q) { return heights.kept(base + q, q); };
    bool found;
    if (final_pass) {
      found = nearest_feature_line(
          m, [&](std::int64_t q) { return is_feature(x[q]); }, keep, kept,
          [&](std::int64_t q, std::int64_t gap, std::int64_t v) {
            distances.store(base + q, finish(static_cast<double>(gap)));
            index.store_final(base + q, base + v);
          });
    } else {
      found = nearest_feature_line(
          m, [&](std::int64_t q) { return is_feature(x[q]); }, keep, kept,
          [&](std::int64_t q, std::int64_t gap, std::int64_t v) {
            heights.store_gap(base + q, gap);
            index.store_first(base + q, base, v);
          });
    }
    if (found) continue;
    // No feature on the line: no gap, and the index pattern of an array
    // without features.
    for (std::int64_t q = 0; q < m; ++q) {
      const std::int64_t v = q == 0 ? 0 : m - 1;
      if (final_pass) {
        distances.store(base + q, kRootOfNoFeature);
        index.store_final(base + q, base + v);
      } else {
        heights.store(base + q, kNoFeature);
        index.store_first(base + q, base, v);
      }
    }
  }
}

// The outward search (parabola_local_line) on a narrow envelope line with
// features at about a quarter of its positions or more: true when it decided the
// line, whose samples it then replaced by the results (the positions in
// choice when WithChoice). After a line that gave up, the next kLocalRest
// lines take the envelope without trying (a sparse part of the image).
template <bool WithChoice, class Arith>
bool local_line(const Arith& arith, DistanceWorkspace& w, double* line, std::int64_t n,
                double* choice) {
  // the density from up to 64 evenly spaced positions
  const std::int64_t step = std::max<std::int64_t>(1, n / 64);
  std::int64_t features = 0, seen = 0;
  for (std::int64_t q = 0; q < n; q += step, ++seen) features += line[q] == 0.0;
  if (4 * features < seen) return false;
  if (w.local_rest > 0) {
    --w.local_rest;
    return false;
  }
  double* const value = w.local_value.get();
  if (!parabola_local_line<WithChoice>(arith.gap_input, line, n, kLocalBudget * n, value, choice)) {
    w.local_rest = kLocalRest;
    return false;
  }
  if (arith.final_root) {
    for (std::int64_t q = 0; q < n; ++q) line[q] = std::sqrt(value[q]);
  } else {
    for (std::int64_t q = 0; q < n; ++q) line[q] = value[q];
  }
  return true;
}

}  // namespace

bool distance_detail::narrow_local_line(DistanceWorkspace& w, double* line, std::int64_t n) {
  const WholeArithmetic<NarrowFraction> arith{true, true};
  if (local_line<false>(arith, w, line, n, nullptr)) return true;
  // Too sparse for the outward search: the windowed minimum where at least
  // one in 8 of up to 64 evenly spaced positions has a feature within its
  // reach along the other axis.
  const std::int64_t step = std::max<std::int64_t>(1, n / 64);
  std::int64_t near = 0, seen = 0;
  for (std::int64_t q = 0; q < n; q += step, ++seen) near += line[q] <= kWindowReach;
  if (8 * near < seen) return false;
  // the squared gaps (kNoFeature's square is infinite)
  auto height = [line](std::int64_t v) { return line[v] * line[v]; };
  double* const value = w.local_value.get();
  if (!window_search_line<kWindowReach, false>(height, 1.0, n, kLocalBudget * n, value,
                                               static_cast<double*>(nullptr))) {
    return false;
  }
  for (std::int64_t q = 0; q < n; ++q) line[q] = std::sqrt(value[q]);
  return true;
}

namespace {

// ---- Passes k >= 1: blocks of kBlockRows lines along axis k.

inline const double* slots_of(const WideHeights& h) { return h.p; }
template <class H>
const double* slots_of(const H&) { return nullptr; }

// What one line of a later pass does.
enum class LineKind { kIdentity, kContiguous, kEnvelope };

// A block of a later pass: its lines start at element `start` of the slab
// starting at `base`; `lines` of them; unpack: packed_rows' pass 1.
struct Block {
  std::int64_t base;
  std::int64_t start;
  std::int64_t lines;
  bool unpack;
};
struct NoBlockOp {
  bool operator()(const Block&, bool*) const { return false; }
};

template <class H, class D, class J>
struct LaterPass {
  const DistancePlan& plan;
  DistanceWorkspace& w;
  int pass;
  H heights;
  D distances;
  J index;

  // Transforms one tile line in place (values, then chosen positions in
  // choice); false when the line has no feature. block_op, given the
  // gathered tile of a block first, may write the block's outputs itself
  // (returning true) instead, or transform some of its tile lines as
  // line_op would, setting done[i] for those.
  template <class LineOp, class BlockOp = NoBlockOp>
  void run(std::int64_t first, std::int64_t last, LineOp line_op, BlockOp block_op = {}) {
    const DistanceProblem& problem = plan.problem();
    const std::int64_t inner = plan.stride(pass), n = problem.sides[static_cast<std::size_t>(pass)];
    const std::int64_t blocks = (inner + kBlockRows - 1) / kBlockRows;
    const bool final_pass = pass + 1 == plan.passes();
    const std::int64_t stride = w.tile_stride;
    double* const tile = w.tile_height.get();
    double* const tile_index = w.tile_index.get();
    std::uint32_t* const tile_row = w.tile_row.get();
    // Pass 1 of a packed_rows plan reads the gaps and rows pass 0 left in
    // the distance slots (where the heights live) and makes the indices
    // from the rows; the index output is only written.
    constexpr bool kWideSlots = std::is_same<H, WideHeights>::value;
    const bool unpack = kWideSlots && plan.packed_rows() && pass == 1;
    for (std::int64_t item = first; item < last; ++item) {
      const std::int64_t base = (item / blocks) * inner * n;
      const std::int64_t r0 = (item % blocks) * kBlockRows;
      const std::int64_t b = std::min(kBlockRows, inner - r0);
      const std::int64_t start = base + r0;
      if (unpack) {
        const double* const slots = slots_of(heights);
        for (std::int64_t c = 0; c < n; ++c) {
          const std::int64_t source = start + inner * c;
          for (std::int64_t i = 0; i < b; ++i) {
            tile[i * stride + c] = unpack_height(slots, source + i, tile_row[i * stride + c]);
          }
        }
      } else {
        for (std::int64_t c = 0; c < n; ++c) {
          const std::int64_t source = start + inner * c;
          for (std::int64_t i = 0; i < b; ++i) tile[i * stride + c] = heights.load(source + i);
        }
      }
      bool done[kBlockRows] = {};
      if (block_op(Block{base, start, b, unpack}, done)) continue;
      for (std::int64_t i = 0; i < b; ++i) {
        double* const line = tile + i * stride;
        double* const choice = tile_index + i * stride;
        if (done[i] || line_op(line, n, choice)) continue;
        // No feature on the line: the fallback pattern.
        const double none = final_pass ? kRootOfNoFeature : kNoFeature;
        for (std::int64_t q = 0; q < n; ++q) line[q] = none;
        choice[0] = 0.0;
        for (std::int64_t q = 1; q < n; ++q) choice[q] = static_cast<double>(n - 1);
      }
      if (unpack) {
        // The chosen position v: the feature lies on line v of axis 0 of
        // this block's slab, at the row pass 0 found there.
        for (std::int64_t c = 0; c < n; ++c) {
          const std::int64_t target = start + inner * c;
          if (final_pass) {
            for (std::int64_t i = 0; i < b; ++i) distances.store(target + i, tile[i * stride + c]);
          } else {
            for (std::int64_t i = 0; i < b; ++i) heights.store(target + i, tile[i * stride + c]);
          }
          for (std::int64_t i = 0; i < b; ++i) {
            const auto v = static_cast<std::int64_t>(tile_index[i * stride + c]);
            const std::int64_t feature = base + inner * v + tile_row[i * stride + v];
            if (final_pass) {
              index.store_final(target + i, feature);
            } else {
              index.store(target + i, feature);
            }
          }
        }
        continue;
      }
      // The chosen position v of each element becomes the linear index of
      // its feature, read from the index the passes before left at v;
      // those are read before this block's indices replace them.
      for (std::int64_t c = 0; c < n; ++c) {
        const std::int64_t target = start + inner * c;
        if (final_pass) {
          for (std::int64_t i = 0; i < b; ++i) distances.store(target + i, tile[i * stride + c]);
        } else {
          for (std::int64_t i = 0; i < b; ++i) heights.store(target + i, tile[i * stride + c]);
        }
        if (J::kUsed) {
          for (std::int64_t i = 0; i < b; ++i) {
            double& slot = tile_index[i * stride + c];
            const auto v = static_cast<std::int64_t>(slot);
            slot = static_cast<double>(index.load(start + i + inner * v));
          }
        }
      }
      if (J::kUsed) {
        for (std::int64_t c = 0; c < n; ++c) {
          const std::int64_t target = start + inner * c;
          for (std::int64_t i = 0; i < b; ++i) {
            const auto v = static_cast<std::int64_t>(tile_index[i * stride + c]);
            if (final_pass) {
              index.store_final(target + i, v);
            } else {
              index.store(target + i, v);
            }
          }
        }
      }
    }
  }

  // The block op of the narrow and wide envelopes (a NoBlockOp-like
  // callable for run). With `local` (the narrow arithmetic), a block whose
  // first line has features at a quarter of its positions or more tries
  // the outward search on each line (done[i] for those it decides), and
  // the scatter copies their results. Otherwise the envelopes of a whole
  // block of kBlockRows lines are swept together: each position's
  // kBlockRows results are adjacent in the outputs, so the sweep writes
  // them there at once instead of into the tile for a scatter to copy;
  // taken where the indices need nothing of what the block overwrites
  // (none, or made from packed rows) and every line has a feature.
  template <class Arith>
  bool joint_envelopes(const Arith& arith, EnvelopeScratch<std::int64_t, std::int64_t>* e,
                       bool local, const Block& block, bool* done) {
    const std::int64_t inner = plan.stride(pass);
    const std::int64_t n = plan.problem().sides[static_cast<std::size_t>(pass)];
    const std::int64_t stride = w.tile_stride;
    double* const tile = w.tile_height.get();
    if (local) {
      bool any = false;
      for (std::int64_t i = 0; i < block.lines; ++i) {
        done[i] = local_line<true>(arith, w, tile + i * stride, n, w.tile_index.get() + i * stride);
        any |= done[i];
      }
      if (any) return false;
    }
    if (block.lines != kBlockRows || (J::kUsed && !block.unpack)) return false;
    std::int64_t last[kBlockRows];
    for (std::int64_t i = 0; i < kBlockRows; ++i) {
      last[i] = parabola_envelope_marks(arith, tile + i * stride, n, e[i]);
      if (last[i] >= 0) continue;
      for (std::int64_t j = 0; j < i; ++j) clear_envelope_marks(e[j], last[j]);
      return false;
    }
    if (pass + 1 == plan.passes()) {
      joint_sweep<true>(arith, e, block, inner, n);
    } else {
      joint_sweep<false>(arith, e, block, inner, n);
    }
    for (std::int64_t i = 0; i < kBlockRows; ++i) clear_envelope_marks(e[i], last[i]);
    return true;
  }

  template <bool Final, class Arith>
  void joint_sweep(const Arith& arith, EnvelopeScratch<std::int64_t, std::int64_t>* e,
                   const Block& block, std::int64_t inner, std::int64_t n) {
    if (arith.final_root) {
      joint_sweep<Final, true>(arith, e, block, inner, n);
    } else {
      joint_sweep<Final, false>(arith, e, block, inner, n);
    }
  }

  template <bool Final, bool Root, class Arith>
  void joint_sweep(const Arith& arith, EnvelopeScratch<std::int64_t, std::int64_t>* e,
                   const Block& block, std::int64_t inner, std::int64_t n) {
    const std::int64_t stride = w.tile_stride;
    const std::uint32_t* const tile_row = w.tile_row.get();
    const std::int64_t* first_owner[kBlockRows];
    const std::int64_t* apex[kBlockRows];
    const std::int64_t* height[kBlockRows];
    for (std::int64_t i = 0; i < kBlockRows; ++i) {
      first_owner[i] = e[i].first_owner.get();
      apex[i] = e[i].apex.get();
      height[i] = e[i].height.get();
    }
    std::int64_t owner[kBlockRows] = {};
    for (std::int64_t q = 0; q < n; ++q) {
      const std::int64_t target = block.start + inner * q;
      for (std::int64_t i = 0; i < kBlockRows; ++i) {
        owner[i] = std::max(owner[i], first_owner[i][q]);
        const std::int64_t v = apex[i][owner[i]];
        const double value = arith.template result<Root>(q - v, height[i][owner[i]]);
        if (Final) {
          distances.store(target + i, value);
        } else {
          heights.store(target + i, value);
        }
        if (J::kUsed) {
          const std::int64_t feature = block.base + inner * v + tile_row[i * stride + v];
          if (Final) {
            index.store_final(target + i, feature);
          } else {
            index.store(target + i, feature);
          }
        }
      }
    }
  }
};

template <class H, class D, class J>
void later_pass(const DistancePlan& plan, DistanceWorkspace& w, int pass, std::int64_t first,
                std::int64_t last, H heights, D distances, J index) {
  const DistanceProblem& problem = plan.problem();
  const auto axis = static_cast<std::size_t>(pass);
  const std::int64_t n = problem.sides[axis];
  const bool final_pass = pass + 1 == plan.passes();
  const bool squared = plan.envelope_before(pass);
  const bool euclidean = problem.metric == DistanceMetric::kEuclidean;
  const double gap_step =
      problem.spacing.empty() ? 0.0 : problem.spacing[static_cast<std::size_t>(plan.gap_axis())];
  const Finisher finish{euclidean, squared, gap_step};
  LaterPass<H, D, J> runner{plan, w, pass, heights, distances, index};
  if (n == 1) {
    // Lines of one element: values pass through, finished on the last pass.
    runner.run(first, last, [&](double* line, std::int64_t, double* choice) {
      if (final_pass) line[0] = finish(line[0]);
      choice[0] = 0.0;
      return true;
    });
    return;
  }
  if (plan.stride(pass) == 1) {
    // Every axis before has one element: the lines hold gaps 0 (features)
    // and kNoFeature, and the nearest feature along the line is all.
    runner.run(first, last, [&](double* line, std::int64_t length, double* choice) {
      return nearest_feature_line(
          length, [&](std::int64_t q) { return line[q] == 0.0; },
          [&](std::int64_t q, std::int64_t position) {
            std::memcpy(choice + q, &position, sizeof position);
          },
          [&](std::int64_t q) {
            std::int64_t position;
            std::memcpy(&position, choice + q, sizeof position);
            return position;
          },
          [&](std::int64_t q, std::int64_t gap, std::int64_t v) {
            const auto g = static_cast<double>(gap);
            line[q] = final_pass ? Finisher{euclidean, false, gap_step}(g) : g;
            choice[q] = static_cast<double>(v);
          });
    });
    return;
  }
  auto parabolas = [&](const auto& arith, auto& envelope) {
    runner.run(first, last, [&](double* line, std::int64_t length, double* choice) {
      return parabola_envelope_line<true>(arith, line, length, envelope, choice);
    });
  };
  auto joint_parabolas = [&](const auto& arith, bool local) {
    runner.run(
        first, last,
        [&](double* line, std::int64_t length, double* choice) {
          return parabola_envelope_line<true>(arith, line, length, w.envelopes[0], choice);
        },
        [&](const Block& block, bool* done) {
          return runner.joint_envelopes(arith, w.envelopes.data(), local, block, done);
        });
  };
  std::int64_t* const cone = w.cone.get();
  switch (plan.arithmetic(pass)) {
    case kNarrow:
      joint_parabolas(WholeArithmetic<NarrowFraction>{!squared, final_pass}, true);
      break;
    case kWide:
      joint_parabolas(WholeArithmetic<WideFraction>{!squared, final_pass}, false);
      break;
    case kHuge:
      parabolas(WholeArithmetic<HugeFraction>{!squared, final_pass}, w.huge_envelope);
      break;
    case kSpaced:
      parabolas(SpacedArithmetic{!squared, final_pass, problem.spacing[axis], gap_step},
                w.spaced_envelope);
      break;
    default:
      if (problem.metric == DistanceMetric::kCityBlock) {
        runner.run(first, last, [&](double* line, std::int64_t length, double* choice) {
          return cone_envelope_line<CityBlockCone, true>(line, length, cone, cone + length,
                                                         cone + 2 * length, choice);
        });
      } else {
        runner.run(first, last, [&](double* line, std::int64_t length, double* choice) {
          return cone_envelope_line<ChessboardCone, true>(line, length, cone, cone + length,
                                                          cone + 2 * length, choice);
        });
      }
      break;
  }
}

// ---- Dispatch on the storage.

template <class F>
void with_index(const DistancePlan& plan, void* index, F f) {
  switch (plan.problem().index) {
    case IndexType::kNone:
      f(NoIndex{});
      break;
    case IndexType::kDoubleFromZero:
      f(IndexSlots<double, 0>{static_cast<double*>(index)});
      break;
    case IndexType::kUInt32FromOne:
      f(IndexSlots<std::uint32_t, 1>{static_cast<std::uint32_t*>(index)});
      break;
    case IndexType::kUInt64FromOne:
      f(IndexSlots<std::uint64_t, 1>{static_cast<std::uint64_t*>(index)});
      break;
  }
}

template <class F>
void with_storage(const DistancePlan& plan, const DistanceArrays& arrays, F f) {
  with_index(plan, arrays.index, [&](auto index) {
    if (plan.problem().distance == DistanceType::kDouble) {
      auto* d = static_cast<double*>(arrays.distance);
      f(WideHeights{{plan.slots() == HeightSlots::kScratch ? plan.scratch() : d}},
        DoubleDistances{d}, index);
    } else if (plan.slots() == HeightSlots::kNarrowDistance) {
      f(NarrowHeights{arrays.distance}, SingleDistances{arrays.distance}, index);
    } else {
      f(WideHeights{{plan.scratch()}}, SingleDistances{arrays.distance}, index);
    }
  });
}

template <class H, class D, class J>
void run_first_pass(const DistancePlan& plan, std::int64_t first, std::int64_t last,
                    const void* image, H h, D d, J j) {
  with_pixels(plan.problem(), image, [&](const auto* pixels, auto at_least) {
    using Pixel = std::remove_const_t<std::remove_pointer_t<decltype(pixels)>>;
    first_pass<Pixel, decltype(at_least)::value>(plan, first, last, pixels, h, d, j);
  });
}

// Sum of the squared (side - 1) of axes [0, last], in 128 bits.
UInt128 squared_diagonal(const std::vector<std::int64_t>& sides, std::size_t last) {
  UInt128 sum = 0;
  for (std::size_t k = 0; k <= last; ++k) {
    const auto s = static_cast<UInt128>(std::max<std::int64_t>(sides[k] - 1, 0));
    sum += s * s;
  }
  return sum;
}

// The largest value the passes keep between them: gaps below the longest
// side, and the squared lengths (or city-block sums) every envelope pass
// but the last leaves.
UInt128 largest_height(const DistanceProblem& problem) {
  const std::vector<std::int64_t>& sides = problem.sides;
  UInt128 largest = 0, sum = 0;
  for (std::int64_t side : sides) {
    largest = std::max<UInt128>(largest, static_cast<UInt128>(side));
    sum += static_cast<UInt128>(side);
  }
  if (problem.metric != DistanceMetric::kEuclidean) return sum;
  if (sides.size() >= 3) largest = std::max(largest, squared_diagonal(sides, sides.size() - 2));
  return largest;
}

}  // namespace

const char* distance_problem_refusal(const DistanceProblem& problem) {
  if (problem.sides.empty()) return "an array has at least one axis";
  if (!problem.spacing.empty()) {
    if (problem.spacing.size() != problem.sides.size()) {
      return "the spacing needs one value per dimension";
    }
    if (problem.metric != DistanceMetric::kEuclidean) {
      return "a spacing is for the Euclidean distance only";
    }
    for (double s : problem.spacing) {
      if (!(s >= 1e-100 && s <= 1e100)) {
        return "each spacing must be a finite value between 1e-100 and 1e100";
      }
    }
  }
  if (problem.rule == PixelRule::kAtLeast && problem.pixel != PixelType::kDouble &&
      problem.pixel != PixelType::kSingle) {
    return "a threshold is for floating-point elements only";
  }
  int long_axes = 0;
  for (std::int64_t side : problem.sides) long_axes += side > 1;
  if (problem.metric == DistanceMetric::kEuclidean && long_axes >= 3 &&
      largest_height(problem) >= (UInt128{1} << 53)) {
    return "the array is too large along its axes for exact squared distances";
  }
  return nullptr;
}

DistancePlan::DistancePlan(const DistanceProblem& problem) : problem_(problem) {
  if (const char* why = distance_problem_refusal(problem)) throw std::invalid_argument(why);
  const std::vector<std::int64_t>& sides = problem_.sides;
  const std::size_t axes = sides.size();
  std::int64_t count = 1;
  strides_.resize(axes);
  for (std::size_t k = 0; k < axes; ++k) {
    strides_[k] = count;
    count = static_cast<std::int64_t>(checked_count(count, sides[k]));
  }
  elements_ = count;
  gap_axis_ = 0;
  for (std::size_t k = 0; k < axes; ++k) {
    if (sides[k] > 1) {
      gap_axis_ = static_cast<int>(k);
      break;
    }
  }
  first_envelope_ = static_cast<int>(axes);
  for (std::size_t k = 1; k < axes; ++k) {
    if (sides[k] > 1 && strides_[k] > 1) {
      first_envelope_ = static_cast<int>(k);
      break;
    }
  }
  arithmetic_.assign(axes, kNarrow);
  for (std::size_t k = 1; k < axes; ++k) {
    longest_line_ = std::max(longest_line_, sides[k]);
    if (problem_.metric != DistanceMetric::kEuclidean) {
      arithmetic_[k] = kCones;
    } else if (!problem_.spacing.empty()) {
      arithmetic_[k] = kSpaced;
    } else {
      std::int64_t longest = 0;
      for (std::size_t i = 0; i <= k; ++i) longest = std::max(longest, sides[i]);
      const UInt128 level = squared_diagonal(sides, k);
      arithmetic_[k] = longest <= kNarrowSide && level < (UInt128{1} << 41)  ? kNarrow
                       : longest <= kWideSide && level < (UInt128{1} << 63) ? kWide
                                                                             : kHuge;
    }
  }
  if (problem_.distance == DistanceType::kDouble) {
    slots_ = HeightSlots::kDistance;
  } else if (problem_.spacing.empty() && largest_height(problem_) < kNarrowNone) {
    slots_ = HeightSlots::kNarrowDistance;
  } else {
    slots_ = HeightSlots::kScratch;
  }
  packed_rows_ = problem_.distance == DistanceType::kDouble && problem_.index != IndexType::kNone &&
                axes >= 2 && sides[0] >= 2 && sides[0] < kNarrowNone;
  rows_first_ = !problem_.passes_by_axis && axes == 2 && sides[0] >= 2 && sides[1] >= 2 &&
                sides[1] < (std::int64_t{1} << 30) && problem_.metric == DistanceMetric::kEuclidean &&
                problem_.spacing.empty() &&
                (problem_.distance == DistanceType::kDouble || problem_.index != IndexType::kNone);
  if (rows_first_ && problem_.index != IndexType::kNone) {
    // keys K g^2 + column, K = 2^key_bits > the last column: every level
    // K (q^2 + g^2) + column of the envelope stays below 2^51
    key_bits_ = 1;
    while ((std::int64_t{1} << key_bits_) < sides[1]) ++key_bits_;
    const auto m = static_cast<UInt128>(sides[0]), n = static_cast<UInt128>(sides[1]);
    rows_first_ = ((m * m + n * n) << key_bits_) < (UInt128{1} << 51);
    if (!rows_first_) key_bits_ = 0;
  }
  if (rows_first_) {
    longest_line_ = std::max(longest_line_, sides[0]);
    packed_rows_ = false;
  }
  if (rows_first_ && key_bits_ > 0) {
    const std::int64_t m = sides[0], n = sides[1];
    key_words_ = (m + 63) / 64;
    key_block_ = std::max<std::int64_t>(
        1, std::min(kKeyBlockBytes / (8 * 64 * key_words_),
                    (n + kKeyBlocksAtLeast - 1) / kKeyBlocksAtLeast));
    const std::int64_t blocks = (n + key_block_ - 1) / key_block_;
    key_group_ = (blocks + kKeyGroups - 1) / kKeyGroups;
    // a block's columns of an output of 8-byte elements; strides under 2
    // or of all the blocks leave the order as it is
    const std::int64_t block_bytes = 8 * m * key_block_;
    key_stride_ = std::max<std::int64_t>(1, (kKeyStrideBytes + block_bytes - 1) / block_bytes);
    if (key_stride_ >= blocks) key_stride_ = 1;
    const std::int64_t groups = (blocks + key_group_ - 1) / key_group_;
    key_mask_ = uninitialised<std::uint64_t>(checked_count(n + blocks + groups, key_words_));
  }
  if (slots_ == HeightSlots::kScratch && elements_ > 0 && !rows_first_) {
    scratch_ = uninitialised<double>(static_cast<std::size_t>(elements_));
  }
}

std::int64_t DistancePlan::items(int pass) const {
  const auto axis = static_cast<std::size_t>(pass);
  const std::int64_t n = problem_.sides[axis];
  if (elements_ == 0) return 0;  // an empty array: no pass has items
  if (key_block_ > 0) {
    const std::int64_t blocks = (problem_.sides[1] + key_block_ - 1) / key_block_;
    return pass == 0 ? (blocks + key_group_ - 1) / key_group_ : blocks;
  }
  if (rows_first_) {
    return pass == 0 ? (problem_.sides[0] + kBandRows - 1) / kBandRows : problem_.sides[1];
  }
  if (pass == 0) return elements_ / n;
  const std::int64_t inner = strides_[axis];
  return elements_ / (inner * n) * ((inner + kBlockRows - 1) / kBlockRows);
}

std::int64_t DistancePlan::item_elements(int pass) const {
  const auto axis = static_cast<std::size_t>(pass);
  if (key_block_ > 0) return problem_.sides[0] * key_block_ * (pass == 0 ? key_group_ : 1);
  if (rows_first_) {
    return pass == 0 ? std::min(kBandRows, problem_.sides[0]) * problem_.sides[1]
                     : problem_.sides[0];
  }
  if (pass == 0) return problem_.sides[0];
  return std::min(kBlockRows, strides_[axis]) * problem_.sides[axis];
}

namespace {
template <class Level, class Den>
void init_envelope(EnvelopeScratch<Level, Den>& e, std::size_t line) {
  e.apex = uninitialised<std::int64_t>(line);
  e.height = uninitialised<Level>(line);
  e.level = uninitialised<Level>(line);
  e.num = uninitialised<Level>(line + 1);
  e.den = uninitialised<Den>(line + 1);
  e.start = uninitialised<std::int64_t>(line + 1);
  // zeros, as the sweep expects them between lines
  e.first_owner = std::unique_ptr<std::int64_t[]>(new std::int64_t[line + 2]());
}
}  // namespace

DistanceWorkspace::DistanceWorkspace(const DistancePlan& plan, WorkspacePasses passes)
    : passes_(passes) {
  // A rows_first plan's pass 1 runs the columns alone, of m positions;
  // pass 0 needs scratch only without an index, its band of min(kBandRows,
  // m) rows; with one, pass 1 needs a block's keys.
  const std::int64_t m = plan.problem().sides.empty() ? 0 : plan.problem().sides[0];
  const std::int64_t n = plan.rows_first() ? m : plan.longest_line();
  if (plan.rows_first() && plan.row_key_bits() == 0 && serves(0)) {
    band = uninitialised<std::int32_t>(
        checked_count(std::min(DistancePlan::kBandRows, m), plan.problem().sides[1]));
  }
  if (plan.passes() < 2 || !serves(1)) return;
  if (plan.key_block_columns() > 0) {
    block_keys = uninitialised<double>(
        checked_count(plan.key_block_columns(), 64 * plan.key_mask_words()));
    block_above = uninitialised<std::int32_t>(checked_count(plan.key_block_columns(), 64));
  }
  if (!plan.rows_first()) {
    tile_stride = tile_stride_of(n);
    const std::size_t tile = n > 0 ? checked_count(kBlockRows, tile_stride) : 0;
    tile_height = uninitialised<double>(tile);
    tile_index = uninitialised<double>(tile);
    if (plan.packed_rows()) tile_row = uninitialised<std::uint32_t>(tile);
  }
  const auto line = checked_count(n, 1);
  bool narrow = false, joint = false, huge = false, spaced = false, cones = false;
  for (int pass = 1; pass < plan.passes(); ++pass) {
    const int a = plan.arithmetic(pass);
    narrow |= a == kNarrow || a == kWide;
    joint |= (a == kNarrow || a == kWide) && plan.stride(pass) >= kBlockRows && !plan.rows_first();
    huge |= a == kHuge;
    spaced |= a == kSpaced;
    cones |= a == kCones;
  }
  // the keys of a rows_first plan with an index take a narrow envelope
  // whatever the arithmetic of its squared lengths
  narrow |= plan.row_key_bits() > 0;
  huge &= plan.row_key_bits() == 0;
  if (narrow) {
    local_value = uninitialised<double>(line);
    // a scratch for every line of a block where whole blocks occur
    envelopes.resize(joint ? kBlockRows : 1);
    for (auto& e : envelopes) init_envelope(e, line);
  }
  if (huge) init_envelope(huge_envelope, line);
  if (spaced) init_envelope(spaced_envelope, line);
  if (cones) cone = uninitialised<std::int64_t>(checked_count(n, 3));
}

namespace {
// Writes a zero byte into every 4 KiB page of elements [first, last) of
// an output of `bytes` bytes an element, for a later pass to overwrite:
// pass 0 of a packed_rows plan thus makes the index output's first writes,
// each thread into the pages of its own lines, where pass 1, writing
// across all lines at once, would have every thread fault the same pages.
void first_write_pages(void* data, std::size_t bytes, std::int64_t first, std::int64_t last) {
  if (data == nullptr || bytes == 0 || first >= last) return;
  char* const p = static_cast<char*>(data);
  const auto begin = static_cast<std::size_t>(first) * bytes;
  const auto end = static_cast<std::size_t>(last) * bytes;
  for (std::size_t b = begin; b < end; b += 4096) p[b] = 0;
  p[end - 1] = 0;
}
}  // namespace

void distance_pass(const DistancePlan& plan, DistanceWorkspace& workspace, int pass,
                   std::int64_t first, std::int64_t last, const DistanceArrays& arrays) {
  if (first >= last) return;
  if (!workspace.serves(pass)) throw std::logic_error("a distance pass ran on a workspace not made for it");
  if (plan.rows_first()) {
    rows_first_pass(plan, workspace, pass, first, last, arrays);
    return;
  }
  with_storage(plan, arrays, [&](auto h, auto d, auto j) {
    if (pass == 0 && plan.packed_rows()) {
      auto* slots = static_cast<double*>(arrays.distance);
      run_first_pass(plan, first, last, arrays.image, PackedHeights{{slots}}, d, PackedRows{slots});
      const std::int64_t m = plan.problem().sides[0];
      first_write_pages(arrays.index, index_bytes(plan.problem().index), m * first, m * last);
    } else if (pass == 0) {
      run_first_pass(plan, first, last, arrays.image, h, d, j);
    } else {
      later_pass(plan, workspace, pass, first, last, h, d, j);
    }
  });
}

namespace {
template <class Pixel>
bool any_feature(const void* image, std::int64_t count, bool at_least, double threshold) {
  const auto* x = static_cast<const Pixel*>(image);
  for (std::int64_t i = 0; i < count; ++i) {
    if (at_least ? !(threshold > static_cast<double>(x[i])) : x[i] != Pixel(0)) return true;
  }
  return false;
}
}  // namespace

bool has_feature(const DistanceProblem& problem, const void* image, std::int64_t count) {
  const bool at_least = problem.rule == PixelRule::kAtLeast;
  const double t = problem.threshold;
  switch (problem.pixel) {
    case PixelType::kDouble:
      return any_feature<double>(image, count, at_least, t);
    case PixelType::kSingle:
      return any_feature<float>(image, count, at_least, t);
    case PixelType::kUInt8:
      return any_feature<std::uint8_t>(image, count, false, t);
    case PixelType::kUInt16:
      return any_feature<std::uint16_t>(image, count, false, t);
    case PixelType::kUInt32:
      return any_feature<std::uint32_t>(image, count, false, t);
    case PixelType::kUInt64:
      return any_feature<std::uint64_t>(image, count, false, t);
  }
  return false;
}

void distance_transform(const DistancePlan& plan, const DistanceArrays& arrays) {
  if (plan.passes() == 0) return;
  DistanceWorkspace workspace(plan);
  for (int pass = 0; pass < plan.passes(); ++pass) {
    distance_pass(plan, workspace, pass, 0, plan.items(pass), arrays);
  }
}

}  // namespace hullkit
