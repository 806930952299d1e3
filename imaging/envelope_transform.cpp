#include "imaging/envelope_transform.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace hullkit {

namespace {

// Height of a position that no feature reaches: the largest finite double.
// Adding a square to it leaves it unchanged, so its parabolas never win
// against those of a finite height.
constexpr double kNoFeature = DBL_MAX;

// Longest line whose positions have squares below 2^53, so that squares and
// their differences are exact in double. Along such a line, heights of only
// 0 and kNoFeature make the lower envelope pick the nearest position of
// height 0, the upper one at a tie, which two linear scans find directly.
constexpr std::int64_t kLongestExactLine = 94906266;

// Longest row (and tallest column) for which the row pass takes the
// rational envelope: below 2^26 every square of a position or of a column
// gap is below 2^52, so levels q^2 + h stay below 2^53 (exact in double and
// in 64 bits), and bounds, whose denominators are below 2^27, sit at least
// 1/2^27 away from any position they do not equal while a half unit in the
// last place of a position is below 2^-27 (see rational_envelope_line).
constexpr std::int64_t kLongestRationalLine = (std::int64_t{1} << 26) - 1;
// Up to 2^20 levels are below 2^41 and denominators below 2^21, so the
// cross products of the bound comparisons fit in 64 bits; beyond it they
// are formed in 128 bits.
constexpr std::int64_t kLongestNarrowLine = std::int64_t{1} << 20;
__extension__ typedef __int128 Int128;

// Image rows transformed together in the row pass: one gather reads this
// many consecutive doubles of each column (one cache line of 64 bytes).
#ifndef HULLKIT_BLOCK_ROWS
#define HULLKIT_BLOCK_ROWS 8
#endif
constexpr std::int64_t kBlockRows = HULLKIT_BLOCK_ROWS;

// Sentinels for "no feature on this side" in the column scans; far enough
// out that every real feature is nearer, small enough not to overflow.
constexpr std::int64_t kNoneAbove = -(std::int64_t{1} << 62);
constexpr std::int64_t kNoneBelow = std::int64_t{1} << 62;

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
std::unique_ptr<T[]> scratch(std::size_t count) {
  // new T[] without (): the contents are written before they are read.
  return std::unique_ptr<T[]>(new T[count == 0 ? 1 : count]);
}

// Nearest feature pixel along a contiguous line of n >= 1 image values.
// squared[q] receives the squared distance (q - v)^2 to the nearest feature
// position v, the smaller v at a tie; row[q], when WithRow, receives v.
// A line without features gets kNoFeature everywhere, and v = 0 at q = 0,
// n - 1 elsewhere: where the envelope of n equal heights puts them.
// Requires n <= kLongestExactLine, so that this equals the envelope.
// The slot of a double output reused to hold a position between the two
// scans; memcpy moves the bits without a conversion.
inline void keep_position(double* slot, std::int64_t position) {
  std::memcpy(slot, &position, sizeof position);
}
inline std::int64_t kept_position(const double* slot) {
  std::int64_t position;
  std::memcpy(&position, slot, sizeof position);
  return position;
}

template <bool WithRow>
void nearest_feature_line(const double* x, std::int64_t n, double threshold, double* squared,
                          double* row) {
  // Forward scan: nearest feature at or above q, kept in squared[q] until
  // the backward scan replaces it. Selections by mask rather than by
  // branch: at half density a branch would be mispredicted at random.
  std::int64_t above = kNoneAbove;
  for (std::int64_t q = 0; q < n; ++q) {
    const std::int64_t feature = -static_cast<std::int64_t>(!(threshold > x[q]));
    above ^= (above ^ q) & feature;
    keep_position(squared + q, above);
  }
  if (above == kNoneAbove) {
    // no feature on the line
    for (std::int64_t q = 0; q < n; ++q) squared[q] = kNoFeature;
    if (WithRow) {
      row[0] = 0.0;
      for (std::int64_t q = 1; q < n; ++q) row[q] = static_cast<double>(n - 1);
    }
    return;
  }
  // Backward scan: nearest feature at or below q, and the choice.
  std::int64_t below = kNoneBelow;
  for (std::int64_t q = n - 1; q >= 0; --q) {
    const std::int64_t up = kept_position(squared + q);
    // multiply, not select: compilers turn a select here back into a branch
    below -= (below - q) * static_cast<std::int64_t>(up == q);
    const std::int64_t up_gap = q - up;
    const std::int64_t down_gap = below - q;
    // a tie goes to the smaller position
    const std::int64_t take_down = -static_cast<std::int64_t>(down_gap < up_gap);
    const std::int64_t gap = up_gap ^ ((up_gap ^ down_gap) & take_down);
    const double g = static_cast<double>(gap);
    squared[q] = g * g;
    if (WithRow) row[q] = static_cast<double>(up ^ ((up ^ below) & take_down));
  }
}

// First position of a line of n positions that a parabola with start bound
// b serves: the smallest integer q >= 0 with q > b, or n + 1 when b >= n.
// b is finite (heights are at most kNoFeature and each difference of levels
// is divided by at least 2). For b >= 0 truncation is the floor, and b = -0
// gives 1, since 0 > -0 is false.
inline std::int64_t first_position(double b, double n) {
  const auto above = static_cast<std::int64_t>(std::max(std::min(b, n), 0.0)) + 1;
  return above & -static_cast<std::int64_t>(b >= 0.0);
}

// Lower envelope of the parabolas y = (x - v)^2 + h[v], v = 0 .. n - 1, of
// a contiguous line of n >= 1 finite heights. Replaces h[q] by the envelope
// at q, F(q) = (q - v(q))^2 + h[v(q)] (its square root when Root), and, when
// WithChoice, writes v(q) to choice[q]. Exact tie rules: a parabola leaves
// the envelope when its start bound is >= the new intersection, and a
// position on a bound stays with the parabola of the smaller position.
template <bool WithChoice, bool Root>
void envelope_line(double* h, std::int64_t n, TransformWorkspace& w, std::int64_t* choice) {
  std::int64_t* const apex = w.apex.get();
  double* const height = w.apex_height.get();
  double* const level = w.apex_level.get();
  double* const bound = w.bound.get();
  apex[0] = 0;
  height[0] = h[0];
  level[0] = 0.0 + h[0];
  std::int64_t k = 0;
  for (std::int64_t q = 1; q < n; ++q) {
    const double hq = h[q];
    const double level_q = static_cast<double>(q * q) + hq;
    // s: where the parabola of q meets the one of apex[k], grouped as
    // ((q^2 + h(q)) - (v^2 + h(v))) / (2 (q - v)); the grouping decides what
    // heights of kNoFeature give.
    double s = (level_q - level[k]) / static_cast<double>(2 * (q - apex[k]));
    while (k > 0 && bound[k] >= s) {
      --k;
      s = (level_q - level[k]) / static_cast<double>(2 * (q - apex[k]));
    }
    ++k;
    apex[k] = q;
    height[k] = hq;
    level[k] = level_q;
    bound[k] = s;
  }
  // Sweep: position q belongs to the last parabola j whose bound[j] < q
  // (the bounds rise strictly from j = 1 on). Parabola j >= 1 marks the
  // first position it serves, and a running maximum of the marks gives
  // each position its parabola without a data-dependent branch: at half
  // density parabolas serve one or two positions each, and a loop that
  // steps k until q passes a bound was mispredicted about once a position.
  std::int64_t* const first_owner = w.first_owner.get();
  const double length = static_cast<double>(n);
  for (std::int64_t j = 1; j <= k; ++j) first_owner[first_position(bound[j], length)] = j;
  std::int64_t owner = 0;
  for (std::int64_t q = 0; q < n; ++q) {
    owner = std::max(owner, first_owner[q]);
    const double offset = static_cast<double>(q) - static_cast<double>(apex[owner]);
    const double envelope = offset * offset + height[owner];
    h[q] = Root ? std::sqrt(envelope) : envelope;
    if (WithChoice) choice[q] = apex[owner];
  }
  // back to all zeros for the next line
  for (std::int64_t j = 1; j <= k; ++j) first_owner[first_position(bound[j], length)] = 0;
}

// The envelope of envelope_line for a row-pass line: heights are squares
// of column gaps (whole numbers below 2^52) or kNoFeature, n <=
// kLongestRationalLine, and Wide holds the cross products of the bound
// comparisons. Positions of height kNoFeature are skipped, and each bound is
// kept as the exact fraction num / den (den > 0) of the intersection, so the
// removal test bound >= s is a comparison of cross products rather than a
// division. Writes the same bits as envelope_line<WithChoice, true>, and
// returns false, writing nothing, when the line has no finite height (an
// image without feature pixels), whose envelope only envelope_line defines.
//
// Why the results are those of envelope_line, which rounds each
// intersection x to the nearest double RN(x):
// - kNoFeature parabolas never serve a position there once the line has a
//   finite height: their levels all round to DBL_MAX, so two of them meet
//   at 0, a finite one meets an earlier one of them near -DBL_MAX / (2 (q -
//   v)) and a later one near +DBL_MAX / (2 (q - v)). Before the first finite
//   height only position 0 and the latest stay on the stack; the first
//   finite height removes the latest and sits on position 0 with a bound
//   near -DBL_MAX / (2 q), which no finite intersection (above -2^53)
//   reaches. One after a finite height sits on top with a bound beyond the
//   line and is removed by whatever comes next. So the finite parabolas
//   meet each other, and serve the line, exactly as they do here.
// - Levels and their differences are exact in double, so each rounded bound
//   is RN of the fraction kept here. RN is monotone, so RN(a) < RN(b) gives
//   a < b; the tests can differ only where RN(a) = RN(b) with a < b, where
//   envelope_line removes a parabola that would serve (a, b]. That interval
//   holds no position p of the line: p would round to itself, and a fraction
//   with denominator below 2n that is not p lies at least 1 / (2n) from it,
//   more than half a unit in the last place of p (at most p 2^-53 < n 2^-53)
//   as long as n^2 < 2^52. Removing a parabola that wins at no position
//   leaves the winner at every position, and the stack below it is the
//   exact stack of the remaining parabolas, so the argument repeats step by
//   step, and both sweeps decide p > bound alike for the same reason.
template <class Wide, bool WithChoice>
bool rational_envelope_line(double* h, std::int64_t n, TransformWorkspace& w,
                            std::int64_t* choice) {
  std::int64_t* const apex = w.apex.get();
  double* const height = w.apex_height.get();
  std::int64_t* const level = w.exact_level.get();
  std::int64_t* const num = w.bound_num.get();
  std::int64_t* const den = w.bound_den.get();
  std::int64_t k = -1;
  for (std::int64_t q = 0; q < n; ++q) {
    const double hq = h[q];
    if (hq == kNoFeature) continue;  // never wins against a finite height
    const std::int64_t level_q = q * q + static_cast<std::int64_t>(hq);
    if (k < 0) {
      // first finite height: bottom of the stack, serving from position 0
      k = 0;
      apex[0] = q;
      height[0] = hq;
      level[0] = level_q;
      continue;
    }
    // s = s_num / s_den: where the parabola of q meets the one of apex[k]
    std::int64_t s_num = level_q - level[k];
    std::int64_t s_den = 2 * (q - apex[k]);
    // bound[k] >= s, both denominators positive
    while (k > 0 && static_cast<Wide>(num[k]) * s_den >= static_cast<Wide>(s_num) * den[k]) {
      --k;
      s_num = level_q - level[k];
      s_den = 2 * (q - apex[k]);
    }
    ++k;
    apex[k] = q;
    height[k] = hq;
    level[k] = level_q;
    num[k] = s_num;
    den[k] = s_den;
  }
  if (k < 0) return false;
  // Sweep as in envelope_line. Numerator and denominator are exact doubles,
  // so the quotient is RN of the bound, which decides p > bound for every
  // position p as the bound itself does (see above); the divisions are
  // independent of each other, unlike those of the construction. The
  // fractions are not needed afterwards: num[j] keeps the first position.
  std::int64_t* const first_owner = w.first_owner.get();
  const double length = static_cast<double>(n);
  for (std::int64_t j = 1; j <= k; ++j) {
    const double bound = static_cast<double>(num[j]) / static_cast<double>(den[j]);
    num[j] = first_position(bound, length);
    first_owner[num[j]] = j;
  }
  std::int64_t owner = 0;
  for (std::int64_t q = 0; q < n; ++q) {
    owner = std::max(owner, first_owner[q]);
    const double offset = static_cast<double>(q) - static_cast<double>(apex[owner]);
    h[q] = std::sqrt(offset * offset + height[owner]);
    if (WithChoice) choice[q] = apex[owner];
  }
  // back to all zeros for the next line
  for (std::int64_t j = 1; j <= k; ++j) first_owner[num[j]] = 0;
  return true;
}

// How the row pass builds its envelopes.
enum class RowArithmetic { kNarrow, kWide, kDouble };

// Column pass: squared distance to the nearest feature of the own column
// into distance[], and, WithRow, that feature's row into row[].
template <bool WithRow>
void column_pass(TransformWorkspace& w, const double* image, double threshold, double* distance,
                 double* row) {
  const std::int64_t m = w.rows, n = w.cols;
  for (std::int64_t c = 0; c < n; ++c) {
    const std::int64_t base = m * c;
    double* const column_row = WithRow ? row + base : nullptr;
    if (m <= kLongestExactLine) {
      nearest_feature_line<WithRow>(image + base, m, threshold, distance + base, column_row);
      continue;
    }
    // Too long for exact squares: the envelope itself over the feature map,
    // whose rounding the shortcut would not reproduce.
    double* const h = distance + base;
    for (std::int64_t q = 0; q < m; ++q) h[q] = threshold > image[base + q] ? kNoFeature : 0.0;
    envelope_line<WithRow, false>(h, m, w, WithRow ? w.tile_choice.get() : nullptr);
    if (WithRow) {
      for (std::int64_t q = 0; q < m; ++q) column_row[q] = static_cast<double>(w.tile_choice[q]);
    }
  }
}

// Row pass over blocks of kBlockRows rows: gather a block into the tile,
// one contiguous line per row, run the envelope on each line, scatter the
// distances (and the linear indices) back into the outputs.
template <bool WithIndex, RowArithmetic Arithmetic>
void row_pass(TransformWorkspace& w, double* distance, double* index) {
  const std::int64_t m = w.rows, n = w.cols;
  // Lines of the tile lie `stride` apart: N rounded up to a multiple of 8
  // plus 8, so that the lines of one gather do not fall into one cache set
  // when N is a power of two.
  const std::int64_t stride = w.tile_stride;
  double* const tile_height = w.tile_height.get();
  double* const tile_row = WithIndex ? w.tile_row.get() : nullptr;
  std::int64_t* const tile_choice = WithIndex ? w.tile_choice.get() : nullptr;
  for (std::int64_t r0 = 0; r0 < m; r0 += kBlockRows) {
    const std::int64_t b = std::min(kBlockRows, m - r0);
    for (std::int64_t c = 0; c < n; ++c) {
      const double* const source = distance + r0 + m * c;
      for (std::int64_t i = 0; i < b; ++i) tile_height[i * stride + c] = source[i];
      if (WithIndex) {
        const double* const source_row = index + r0 + m * c;
        for (std::int64_t i = 0; i < b; ++i) tile_row[i * stride + c] = source_row[i];
      }
    }
    for (std::int64_t i = 0; i < b; ++i) {
      double* const line = tile_height + i * stride;
      std::int64_t* const line_choice = WithIndex ? tile_choice + i * stride : nullptr;
      if (Arithmetic == RowArithmetic::kNarrow) {
        if (rational_envelope_line<std::int64_t, WithIndex>(line, n, w, line_choice)) continue;
      } else if (Arithmetic == RowArithmetic::kWide) {
        if (rational_envelope_line<Int128, WithIndex>(line, n, w, line_choice)) continue;
      }
      envelope_line<WithIndex, true>(line, n, w, line_choice);
    }
    for (std::int64_t c = 0; c < n; ++c) {
      double* const target = distance + r0 + m * c;
      for (std::int64_t i = 0; i < b; ++i) target[i] = tile_height[i * stride + c];
      if (WithIndex) {
        double* const target_index = index + r0 + m * c;
        for (std::int64_t i = 0; i < b; ++i) {
          const std::int64_t v = tile_choice[i * stride + c];
          // linear index of the chosen feature: its row plus M times its column
          target_index[i] = tile_row[i * stride + v] + static_cast<double>(m * v);
        }
      }
    }
  }
}

template <bool WithIndex>
void transform(TransformWorkspace& w, const double* image, double threshold, double* distance,
               double* index) {
  const std::int64_t m = w.rows, n = w.cols;
  if (m == 1 && n <= kLongestExactLine) {
    // one row: the column pass leaves heights 0 and kNoFeature, for which
    // the row's envelope is its nearest feature, and row 0 is M*0 away
    nearest_feature_line<WithIndex>(image, n, threshold, distance, index);
    for (std::int64_t q = 0; q < n; ++q) distance[q] = std::sqrt(distance[q]);
    return;
  }
  column_pass<WithIndex>(w, image, threshold, distance, index);
  // Whole-numbered heights below 2^52 (squares of column gaps) and rows
  // short enough for exact fractions: the rational envelope; otherwise
  // (columns beyond kLongestExactLine leave rounded heights) the double one.
  if (m <= kLongestNarrowLine && n <= kLongestNarrowLine) {
    row_pass<WithIndex, RowArithmetic::kNarrow>(w, distance, index);
  } else if (m <= kLongestRationalLine && n <= kLongestRationalLine) {
    row_pass<WithIndex, RowArithmetic::kWide>(w, distance, index);
  } else {
    row_pass<WithIndex, RowArithmetic::kDouble>(w, distance, index);
  }
}

}  // namespace

void init_workspace(TransformWorkspace& workspace, std::int64_t rows, std::int64_t cols,
                    bool with_index) {
  TransformWorkspace w;
  w.rows = rows;
  w.cols = cols;
  w.with_index = with_index;
  checked_count(rows, cols);  // the pixel count itself must be representable
  w.block_rows = std::min(kBlockRows, rows);
  // The envelope serves rows of N and, beyond the exact shortcut, columns of M.
  w.line_capacity = rows > kLongestExactLine ? std::max(rows, cols) : cols;
  w.tile_stride = (cols + 7) / 8 * 8 + 8;
  const std::size_t tile = checked_count(w.block_rows, w.tile_stride);
  const std::size_t line = checked_count(w.line_capacity, 1);
  w.tile_height = scratch<double>(tile);
  if (with_index) {
    w.tile_row = scratch<double>(tile);
    w.tile_choice = scratch<std::int64_t>(std::max(tile, rows > kLongestExactLine ? line : 0));
  }
  w.apex = scratch<std::int64_t>(line);
  w.apex_height = scratch<double>(line);
  w.apex_level = scratch<double>(line);
  w.bound = scratch<double>(line + 1);
  w.exact_level = scratch<std::int64_t>(line);
  w.bound_num = scratch<std::int64_t>(line + 1);
  w.bound_den = scratch<std::int64_t>(line + 1);
  // zeros, as the sweep expects them between lines
  w.first_owner = std::unique_ptr<std::int64_t[]>(new std::int64_t[line + 2]());
  workspace = std::move(w);
}

void envelope_transform(TransformWorkspace& workspace, const double* image, double threshold,
                        double* distance, double* nearest_index) {
  if (workspace.rows == 0 || workspace.cols == 0) return;
  if (nearest_index != nullptr) {
    transform<true>(workspace, image, threshold, distance, nearest_index);
  } else {
    transform<false>(workspace, image, threshold, distance, nearest_index);
  }
}

}  // namespace hullkit
