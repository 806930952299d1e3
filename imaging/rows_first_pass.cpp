// The passes of a rows_first plan (DistancePlan::rows_first): an image of
// m x n, m, n >= 2, Euclidean without spacing, double distances (or single
// ones with an index).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "geometry/internal/batch_attributes.h"
#include "imaging/distance_passes_internal.h"
#include "imaging/envelope_lines.h"
#include "imaging/key_lines.h"

namespace hullkit {
namespace distance_detail {

namespace {

// Pass 0 without an index: bands [first, last) of kBandRows rows. A
// forward sweep over the columns keeps, per row, the last feature's column
// at or before c in the band scratch (-n for none); a backward one,
// stepping on from that, keeps the next feature's column at or after c (2n
// for none) and writes the smaller gap g as a double, kNoFeature where the
// row has no feature (a gap of n or more). All of it fits 32 bits (n <
// 2^30). The rows of a band are independent, so each step is one loop over
// them, of a fixed length for a whole band. The band scratch holds
// min(kBandRows, m) positions a column.
template <std::int64_t Rows, class Pixel, bool AtLeast>
void rows_first_band(std::int64_t rows, std::int64_t m, std::int64_t n, double threshold,
                     const Pixel* image, std::int32_t* band, double* gaps) {
  constexpr std::int64_t R = DistancePlan::kBandRows;
  if (Rows != 0) rows = Rows;
  const std::int64_t stride = Rows != 0 ? R : std::min(R, m);
  const auto n32 = static_cast<std::int32_t>(n);
  std::int32_t above[R];
  for (std::int64_t i = 0; i < R; ++i) above[i] = -n32;
  for (std::int64_t c = 0; c < n; ++c) {
    const Pixel* const x = image + m * c;
    std::int32_t* const kept = band + stride * c;
    const auto c32 = static_cast<std::int32_t>(c);
    for (std::int64_t i = 0; i < rows; ++i) {
      const bool feature = AtLeast ? !(threshold > static_cast<double>(x[i])) : x[i] != Pixel(0);
      above[i] = feature ? c32 : above[i];
      kept[i] = above[i];
    }
  }
  std::int32_t below[R];
  for (std::int64_t i = 0; i < R; ++i) below[i] = 2 * n32;
  for (std::int64_t c = n - 1; c >= 0; --c) {
    const std::int32_t* const kept = band + stride * c;
    double* const g = gaps + m * c;
    const auto c32 = static_cast<std::int32_t>(c);
    for (std::int64_t i = 0; i < rows; ++i) {
      const std::int32_t up = kept[i];
      below[i] = up == c32 ? c32 : below[i];
      const std::int32_t gap = std::min(c32 - up, below[i] - c32);
      g[i] = gap < n32 ? static_cast<double>(gap) : kNoFeature;
    }
  }
}

template <class Pixel, bool AtLeast>
void rows_first_gaps(const DistancePlan& plan, DistanceWorkspace& w, std::int64_t first,
                     std::int64_t last, const Pixel* image, double* gaps) {
  constexpr std::int64_t R = DistancePlan::kBandRows;
  const DistanceProblem& problem = plan.problem();
  const std::int64_t m = problem.sides[0], n = problem.sides[1];
  for (std::int64_t item = first; item < last; ++item) {
    const std::int64_t r0 = item * R;
    const std::int64_t rows = std::min(R, m - r0);
    if (rows == R) {
      rows_first_band<R, Pixel, AtLeast>(R, m, n, problem.threshold, image + r0, w.band.get(),
                                         gaps + r0);
    } else {
      rows_first_band<0, Pixel, AtLeast>(rows, m, n, problem.threshold, image + r0,
                                         w.band.get(), gaps + r0);
    }
  }
}

// Pass 1: columns [first, last), each a contiguous line of the distance
// output holding pass 0's gaps, replaced by the final distances.
template <class Arith>
void rows_first_envelopes(const Arith& arith, EnvelopeScratch<typename Arith::Level,
                                                              typename Arith::Den>& envelope,
                          DistanceWorkspace& w, bool local, std::int64_t m, std::int64_t first,
                          std::int64_t last, double* distance) {
  for (std::int64_t c = first; c < last; ++c) {
    double* const line = distance + m * c;
    if (local && narrow_local_line(w, line, m)) continue;
    if (parabola_envelope_line<false>(arith, line, m, envelope, nullptr)) continue;
    for (std::int64_t q = 0; q < m; ++q) line[q] = kRootOfNoFeature;  // no feature anywhere
  }
}

// ---- With an index: the feature mask, then blocks of columns whose keys
// are formed in a thread's scratch and taken from there by the lines of
// imaging/key_lines.h. The image is read once, along its columns, and the
// keys never go to memory.

// The layout of a plan's feature mask (DistancePlan::key_mask).
struct KeyMask {
  explicit KeyMask(const DistancePlan& plan)
      : m(plan.problem().sides[0]),
        n(plan.problem().sides[1]),
        block(plan.key_block_columns()),
        group(plan.key_group_blocks()),
        words(plan.key_mask_words()),
        blocks((n + block - 1) / block),
        groups((blocks + group - 1) / group),
        columns(plan.key_mask()),
        block_any(columns + words * n),
        group_any(block_any + words * blocks) {}
  std::int64_t m, n, block, group, words, blocks, groups;
  std::uint64_t* columns;    // word b of column c at n b + c
  std::uint64_t* block_any;  // word b of block k at blocks b + k
  std::uint64_t* group_any;  // word b of group g at groups b + g
};

// Pass 0: groups [first, last) of blocks: each column's words of the mask,
// and the ORs of each block's and each group's.
template <class Pixel, bool AtLeast>
void key_mask_groups(const DistancePlan& plan, std::int64_t first, std::int64_t last,
                     const Pixel* image) {
  const KeyMask mask(plan);
  const std::int64_t m = mask.m, words = mask.words;
  const double threshold = plan.problem().threshold;
  for (std::int64_t g = first; g < last; ++g) {
    for (std::int64_t b = 0; b < words; ++b) mask.group_any[mask.groups * b + g] = 0;
    for (std::int64_t k = g * mask.group; k < std::min(mask.blocks, (g + 1) * mask.group); ++k) {
      for (std::int64_t b = 0; b < words; ++b) mask.block_any[mask.blocks * b + k] = 0;
      for (std::int64_t c = k * mask.block; c < std::min(mask.n, (k + 1) * mask.block); ++c) {
        const Pixel* const x = image + m * c;
        std::uint64_t* const word = mask.columns + c;
        for (std::int64_t b = 0; b < words; ++b) {
          const std::int64_t r0 = 64 * b, rows = std::min<std::int64_t>(64, m - r0);
          std::uint64_t bits = 0;
          for (std::int64_t i = 0; i < rows; ++i) {
            const bool feature =
                AtLeast ? !(threshold > static_cast<double>(x[r0 + i])) : x[r0 + i] != Pixel(0);
            bits |= static_cast<std::uint64_t>(feature) << i;
          }
          word[mask.n * b] = bits;
          mask.block_any[mask.blocks * b + k] |= bits;
        }
      }
      for (std::int64_t b = 0; b < words; ++b) {
        mask.group_any[mask.groups * b + g] |= mask.block_any[mask.blocks * b + k];
      }
    }
  }
}

// Where the 64 rows of word b find their nearest features outside block j:
// left[i] the last feature's column before the block (-n for none),
// right[i] the first after it (2n for none). Blocks and groups without a
// feature in a row still pending are passed over by their ORs; in a block
// with one, the columns are searched from the near end.
void block_sides(const KeyMask& mask, std::int64_t j, std::int64_t b, std::int32_t* left,
                 std::int32_t* right) {
  const std::int64_t n = mask.n, block = mask.block, group = mask.group;
  const std::uint64_t* const column = mask.columns + n * b;
  const std::uint64_t* const block_any = mask.block_any + mask.blocks * b;
  const std::uint64_t* const group_any = mask.group_any + mask.groups * b;
  const std::int64_t rows = std::min<std::int64_t>(64, mask.m - 64 * b);
  const std::uint64_t all = rows == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << rows) - 1;
  const auto n32 = static_cast<std::int32_t>(n);
  for (std::int64_t i = 0; i < 64; ++i) {
    left[i] = -n32;
    right[i] = 2 * n32;
  }
  std::uint64_t pending = all;
  auto from_left = [&](std::int64_t k) {
    std::uint64_t hit = block_any[k] & pending;
    pending &= ~hit;
    for (std::int64_t c = std::min(n, (k + 1) * block) - 1; hit != 0; --c) {
      std::uint64_t found = column[c] & hit;
      hit &= ~found;
      for (; found != 0; found &= found - 1) {
        left[__builtin_ctzll(found)] = static_cast<std::int32_t>(c);
      }
    }
  };
  const std::int64_t own = j / group;
  for (std::int64_t k = j - 1; k >= own * group && pending != 0; --k) from_left(k);
  for (std::int64_t g = own - 1; g >= 0 && pending != 0; --g) {
    if ((group_any[g] & pending) == 0) continue;
    for (std::int64_t k = (g + 1) * group - 1; k >= g * group && pending != 0; --k) from_left(k);
  }
  pending = all;
  auto from_right = [&](std::int64_t k) {
    std::uint64_t hit = block_any[k] & pending;
    pending &= ~hit;
    for (std::int64_t c = k * block; hit != 0; ++c) {
      std::uint64_t found = column[c] & hit;
      hit &= ~found;
      for (; found != 0; found &= found - 1) {
        right[__builtin_ctzll(found)] = static_cast<std::int32_t>(c);
      }
    }
  };
  const std::int64_t own_end = std::min(mask.blocks, (own + 1) * group);
  for (std::int64_t k = j + 1; k < own_end && pending != 0; ++k) from_right(k);
  for (std::int64_t g = own + 1; g < mask.groups && pending != 0; ++g) {
    if ((group_any[g] & pending) == 0) continue;
    const std::int64_t end = std::min(mask.blocks, (g + 1) * group);
    for (std::int64_t k = g * group; k < end && pending != 0; ++k) from_right(k);
  }
}

// Bit i of a 32-bit half word.
constexpr std::uint32_t kBit[32] = {
    1u << 0,  1u << 1,  1u << 2,  1u << 3,  1u << 4,  1u << 5,  1u << 6,  1u << 7,
    1u << 8,  1u << 9,  1u << 10, 1u << 11, 1u << 12, 1u << 13, 1u << 14, 1u << 15,
    1u << 16, 1u << 17, 1u << 18, 1u << 19, 1u << 20, 1u << 21, 1u << 22, 1u << 23,
    1u << 24, 1u << 25, 1u << 26, 1u << 27, 1u << 28, 1u << 29, 1u << 30, 1u << 31};

// The keys of the 64 rows of word b in columns [c0, c1) into keys (a
// column every `stride` doubles), from the mask and the rows' features
// outside the columns (block_sides). A forward sweep keeps each row's last
// feature at or before c in kept (64 a column), a backward one the next at
// or after c, and the key takes the nearer, the smaller column at a tie:
// K g^2 + column for a gap g below n, else kNoFeature. The rows are
// independent, so each step is one loop of 64, with selections by mask and
// the key in doubles (exact below 2^53), so that it stays in vector
// instructions.
HULLKIT_BATCH_CLONES
void word_keys(const DistancePlan& plan, std::int64_t b, std::int64_t c0, std::int64_t c1,
               const std::int32_t* left, const std::int32_t* right, std::int32_t* kept,
               double* keys, std::int64_t stride) {
  const std::int64_t n = plan.problem().sides[1];
  const std::uint64_t* const mask = plan.key_mask() + n * b;
  const auto key_step = static_cast<double>(std::int64_t{1} << plan.row_key_bits());
  const auto n32 = static_cast<std::int32_t>(n);
  std::int32_t above[64];
  for (std::int64_t i = 0; i < 64; ++i) above[i] = left[i];
  for (std::int64_t c = c0; c < c1; ++c) {
    const std::uint64_t word = mask[c];
    const auto low = static_cast<std::uint32_t>(word), high = static_cast<std::uint32_t>(word >> 32);
    const auto c32 = static_cast<std::int32_t>(c);
    std::int32_t* const k = kept + 64 * (c - c0);
    for (std::int64_t i = 0; i < 32; ++i) {
      above[i] = (low & kBit[i]) != 0 ? c32 : above[i];
      k[i] = above[i];
    }
    for (std::int64_t i = 0; i < 32; ++i) {
      above[32 + i] = (high & kBit[i]) != 0 ? c32 : above[32 + i];
      k[32 + i] = above[32 + i];
    }
  }
  std::int32_t below[64];
  for (std::int64_t i = 0; i < 64; ++i) below[i] = right[i];
  for (std::int64_t c = c1 - 1; c >= c0; --c) {
    const std::int32_t* const k = kept + 64 * (c - c0);
    double* const g = keys + stride * (c - c0);
    const auto c32 = static_cast<std::int32_t>(c);
    for (std::int64_t i = 0; i < 64; ++i) {
      const std::int32_t up = k[i];
      below[i] = up == c32 ? c32 : below[i];
      const std::int32_t up_gap = c32 - up, down_gap = below[i] - c32;
      const std::int32_t take_down = -static_cast<std::int32_t>(down_gap < up_gap);
      const std::int32_t gap = up_gap ^ ((up_gap ^ down_gap) & take_down);
      const std::int32_t column = up ^ ((up ^ below[i]) & take_down);
      const auto gap_d = static_cast<double>(gap);
      const double key = gap_d * gap_d * key_step + static_cast<double>(column);
      g[i] = gap < n32 ? key : kNoFeature;
    }
  }
}

// The columns [c0, c1) of a block, their keys in keys (a column every
// stride doubles): the distances into the distance output (directly when
// double; through the keys' column, rounded on the way out, when single),
// the indices into the index output.
template <bool Narrow, class Distance, class Index>
HULLKIT_INLINE void block_columns(const KeyArithmetic<Narrow>& arith, DistanceWorkspace& w,
                                  std::int64_t m, std::int64_t n, std::int64_t c0,
                                  std::int64_t c1, double* keys, std::int64_t stride,
                                  Distance* distance, Index index_output) {
  for (std::int64_t c = c0; c < c1; ++c) {
    double* const line = keys + stride * (c - c0);
    Distance* const out = distance + m * c;
    const Index index{index_output.p + m * c};
    if constexpr (std::is_same<Distance, double>::value) {
      key_line(arith, line, out, index, m, c == 0 ? 0 : n - 1, w.envelopes[0],
               w.local_value.get(), w.local_rest);
    } else {
      key_line(arith, line, line, index, m, c == 0 ? 0 : n - 1, w.envelopes[0],
               w.local_value.get(), w.local_rest);
      for (std::int64_t q = 0; q < m; ++q) out[q] = static_cast<Distance>(line[q]);
    }
  }
}

// block_columns for each arithmetic, distance and index type, each compiled
// whole (its lines inlined) for AVX2 and for the baseline: the lines' loops
// over the positions are the vector ones.
#if defined(__GNUC__)
#define HULLKIT_FLATTEN __attribute__((flatten))
#else
#define HULLKIT_FLATTEN
#endif
#define HULLKIT_BLOCK_COLUMNS(NARROW, DISTANCE, INDEX)                                          \
  HULLKIT_BATCH_CLONES HULLKIT_FLATTEN void block_columns_of(                          \
      const KeyArithmetic<NARROW>& arith, DistanceWorkspace& w, std::int64_t m, std::int64_t n, \
      std::int64_t c0, std::int64_t c1, double* keys, std::int64_t stride, DISTANCE* distance,  \
      INDEX index_output) {                                                                     \
    block_columns(arith, w, m, n, c0, c1, keys, stride, distance, index_output);               \
  }
#define HULLKIT_BLOCK_COLUMNS_OF_INDEX(INDEX)      \
  HULLKIT_BLOCK_COLUMNS(true, double, INDEX)       \
  HULLKIT_BLOCK_COLUMNS(true, float, INDEX)        \
  HULLKIT_BLOCK_COLUMNS(false, double, INDEX)      \
  HULLKIT_BLOCK_COLUMNS(false, float, INDEX)
using DoubleIndex = IndexLine<double, 0>;
using UInt32Index = IndexLine<std::uint32_t, 1>;
using UInt64Index = IndexLine<std::uint64_t, 1>;
HULLKIT_BLOCK_COLUMNS_OF_INDEX(DoubleIndex)
HULLKIT_BLOCK_COLUMNS_OF_INDEX(UInt32Index)
HULLKIT_BLOCK_COLUMNS_OF_INDEX(UInt64Index)
#undef HULLKIT_BLOCK_COLUMNS_OF_INDEX
#undef HULLKIT_BLOCK_COLUMNS
#undef HULLKIT_FLATTEN

// Pass 1: blocks [first, last). The keys of a block's columns are formed in
// the workspace, a word of 64 rows at a time, then each column of keys
// gives the distances (Distance: double or single) and the indices.
template <bool Narrow, class Distance, class Index>
void rows_first_keyed(const DistancePlan& plan, DistanceWorkspace& w, std::int64_t first,
                      std::int64_t last, Distance* distance, Index index_output) {
  const KeyMask mask(plan);
  const std::int64_t m = mask.m, n = mask.n, block = mask.block, words = mask.words;
  const std::int64_t stride = 64 * words;
  const KeyArithmetic<Narrow> arith{plan.row_key_bits()};
  double* const keys = w.block_keys.get();
  for (std::int64_t j = first; j < last; ++j) {
    const std::int64_t c0 = j * block, c1 = std::min(n, c0 + block);
    for (std::int64_t b = 0; b < words; ++b) {
      std::int32_t left[64], right[64];
      block_sides(mask, j, b, left, right);
      word_keys(plan, b, c0, c1, left, right, w.block_above.get(), keys + 64 * b, stride);
    }
    block_columns_of(arith, w, m, n, c0, c1, keys, stride, distance, index_output);
  }
}

}  // namespace

void rows_first_pass(const DistancePlan& plan, DistanceWorkspace& w, int pass, std::int64_t first,
                     std::int64_t last, const DistanceArrays& arrays) {
  auto* const distance = static_cast<double*>(arrays.distance);
  const std::int64_t m = plan.problem().sides[0];
  const bool keys = plan.row_key_bits() > 0;
  if (pass == 0) {
    with_pixels(plan.problem(), arrays.image, [&](const auto* pixels, auto at_least) {
      using Pixel = std::remove_const_t<std::remove_pointer_t<decltype(pixels)>>;
      if (keys) {
        key_mask_groups<Pixel, decltype(at_least)::value>(plan, first, last, pixels);
      } else {
        rows_first_gaps<Pixel, decltype(at_least)::value>(plan, w, first, last, pixels,
                                                          distance);
      }
    });
    return;
  }
  if (keys) {
    // 64-bit cross products where the largest level, K ((m - 1)^2 + (n -
    // 1)^2) + n - 1, times m stays below 2^63 (and a test build may ask for
    // 128 bits with the narrow arithmetic switched off)
    const std::int64_t n = plan.problem().sides[1];
    const auto level = static_cast<UInt128>((m - 1) * (m - 1) + (n - 1) * (n - 1))
                           << plan.row_key_bits();
    const bool narrow = plan.arithmetic(1) == kNarrow &&
                        (level + static_cast<UInt128>(n)) * static_cast<UInt128>(m) <
                            (UInt128{1} << 63);
    auto run = [&](auto index) {
      auto* const single = static_cast<float*>(arrays.distance);
      const bool as_single = plan.problem().distance == DistanceType::kSingle;
      for (std::int64_t item = first; item < last; ++item) {
        const std::int64_t j = plan.key_block_of(item);
        if (narrow && as_single) {
          rows_first_keyed<true>(plan, w, j, j + 1, single, index);
        } else if (narrow) {
          rows_first_keyed<true>(plan, w, j, j + 1, distance, index);
        } else if (as_single) {
          rows_first_keyed<false>(plan, w, j, j + 1, single, index);
        } else {
          rows_first_keyed<false>(plan, w, j, j + 1, distance, index);
        }
      }
    };
    switch (plan.problem().index) {
      case IndexType::kDoubleFromZero:
        run(IndexLine<double, 0>{static_cast<double*>(arrays.index)});
        break;
      case IndexType::kUInt32FromOne:
        run(IndexLine<std::uint32_t, 1>{static_cast<std::uint32_t*>(arrays.index)});
        break;
      case IndexType::kUInt64FromOne:
        run(IndexLine<std::uint64_t, 1>{static_cast<std::uint64_t*>(arrays.index)});
        break;
      case IndexType::kNone:
        break;
    }
    return;
  }
  switch (plan.arithmetic(1)) {
    case kNarrow:
      rows_first_envelopes(WholeArithmetic<NarrowFraction>{true, true}, w.envelopes[0], w, true,
                           m, first, last, distance);
      break;
    case kWide:
      rows_first_envelopes(WholeArithmetic<WideFraction>{true, true}, w.envelopes[0], w, false,
                           m, first, last, distance);
      break;
    default:
      rows_first_envelopes(WholeArithmetic<HugeFraction>{true, true}, w.huge_envelope, w, false,
                           m, first, last, distance);
      break;
  }
}

}  // namespace distance_detail
}  // namespace hullkit
