#include "imaging/envelope_transform.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "imaging/exact_fraction.h"

namespace hullkit {

namespace {

// Gap of a position that no feature of its column reaches: the largest
// finite double. The row envelope skips such positions.
constexpr double kNoFeature = DBL_MAX;
// Distance of every pixel of an image without features.
constexpr double kRootOfNoFeature = 1.3407807929942596e154;  // sqrt(DBL_MAX)

// Longest side of an image whose row envelope takes the narrow and the wide
// arithmetic of exact_fraction.h; longer sides take the huge one. A test
// build lowers both so that small images take every width.
#ifndef HULLKIT_NARROW_SIDE
#define HULLKIT_NARROW_SIDE (std::int64_t{1} << 20)
#endif
#ifndef HULLKIT_WIDE_SIDE
#define HULLKIT_WIDE_SIDE (std::int64_t{1} << 31)
#endif
constexpr std::int64_t kNarrowSide = HULLKIT_NARROW_SIDE;  // levels below 2^41, 2n below 2^21
constexpr std::int64_t kWideSide = HULLKIT_WIDE_SIDE;      // levels below 2^63

// Image rows transformed together in the row pass: one gather reads this
// many consecutive doubles of each column, half a cache line of 64 bytes,
// whose other half the next block reads while the line is still cached (at
// 2048 and 8192 columns as fast as whole lines, with half the tile: the
// scratch of each thread running the row pass).
#ifndef HULLKIT_BLOCK_ROWS
#define HULLKIT_BLOCK_ROWS 4
#endif
constexpr std::int64_t kBlockRows = HULLKIT_BLOCK_ROWS;

// Distance between the lines of the row-pass tile: N rounded up to a whole
// cache line of doubles, plus one more, so that the kBlockRows lines that
// each gather and scatter touch together do not all fall into one cache set
// when N is a power of two.
std::int64_t tile_stride(std::int64_t cols) {
  constexpr std::int64_t line = 8;  // doubles per 64-byte cache line
  return (cols + line - 1) / line * line + line;
}

// Sentinels for "no feature on this side" in the line scans; far enough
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

// The slot of a double output reused to hold a position between the two
// scans of a line; memcpy moves the bits without a conversion.
inline void keep_position(double* slot, std::int64_t position) {
  std::memcpy(slot, &position, sizeof position);
}
inline std::int64_t kept_position(const double* slot) {
  std::int64_t position;
  std::memcpy(&position, slot, sizeof position);
  return position;
}

// Nearest feature along a contiguous line of n >= 1 values, those x with
// is_feature(x). gap[q] receives |q - v| for the nearest feature position
// v, the smaller v at a tie (exact: a whole number below 2^53); row[q],
// when WithRow, receives v. A line without features gets `none` as every
// gap, and v = 0 at q = 0, n - 1 elsewhere (the pattern of an image without
// features), and the function returns false. gap may be x itself.
template <bool WithRow, class IsFeature>
bool nearest_feature_line(const double* x, std::int64_t n, IsFeature is_feature, double none,
                          double* gap, double* row) {
  // Forward scan: nearest feature at or above q, kept in gap[q] until the
  // backward scan replaces it. Selections by mask rather than by branch:
  // at half density a branch would be mispredicted at random.
  std::int64_t above = kNoneAbove;
  for (std::int64_t q = 0; q < n; ++q) {
    const std::int64_t feature = -static_cast<std::int64_t>(is_feature(x[q]));
    above ^= (above ^ q) & feature;
    keep_position(gap + q, above);
  }
  if (above == kNoneAbove) {
    // no feature on the line
    for (std::int64_t q = 0; q < n; ++q) gap[q] = none;
    if (WithRow) {
      row[0] = 0.0;
      for (std::int64_t q = 1; q < n; ++q) row[q] = static_cast<double>(n - 1);
    }
    return false;
  }
  // Backward scan: nearest feature at or below q, and the choice.
  std::int64_t below = kNoneBelow;
  for (std::int64_t q = n - 1; q >= 0; --q) {
    const std::int64_t up = kept_position(gap + q);
    // multiply, not select: compilers turn a select here back into a branch
    below -= (below - q) * static_cast<std::int64_t>(up == q);
    const std::int64_t up_gap = q - up;
    const std::int64_t down_gap = below - q;
    // a tie goes to the smaller position
    const std::int64_t take_down = -static_cast<std::int64_t>(down_gap < up_gap);
    gap[q] = static_cast<double>(up_gap ^ ((up_gap ^ down_gap) & take_down));
    if (WithRow) row[q] = static_cast<double>(up ^ ((up ^ below) & take_down));
  }
  return true;
}

// Lower envelope of the parabolas y = (x - v)^2 + gap(v)^2 over a row line
// of n column gaps (whole numbers, or kNoFeature for a column without
// features, whose parabola never wins against a finite one and is skipped).
// Replaces each gap by the distance at q, sqrt(double(F(q))) with F(q) =
// (q - v(q))^2 + gap(v(q))^2 formed exactly in Fraction::Level, and, when
// WithChoice, writes v(q) to choice[q]. Each bound is kept as the exact
// fraction num / den (den > 0) of the intersection of two parabolas, so the
// removal test bound >= s is a comparison of cross products. Tie rules: a
// parabola leaves the envelope when its start bound is >= the new
// intersection, and a position on a bound stays with the parabola of the
// smaller position. Returns false, writing nothing, when every gap is
// kNoFeature (an image without feature pixels).
//
// Where the plain envelope of the header is exact (every level and square
// below 2^53, each bound rounded once), it decides every position alike:
// its rounded bounds RN(a) < RN(b) give a < b, and where RN(a) = RN(b) with
// a < b it removes a parabola that would serve (a, b], an interval that
// holds no position (see NarrowFraction::first_position); removing a
// parabola that wins at no position leaves the winner at every position.
template <class Fraction, bool WithChoice>
bool row_envelope_line(double* line, std::int64_t n, EnvelopeScratch<typename Fraction::Level>& e,
                       std::int64_t* first_owner, double* choice) {
  using Level = typename Fraction::Level;
  std::int64_t* const apex = e.apex.get();
  Level* const height = e.height.get();
  Level* const level = e.level.get();
  Level* const num = e.num.get();
  std::int64_t* const den = e.den.get();
  std::int64_t k = -1;
  for (std::int64_t q = 0; q < n; ++q) {
    const double gap = line[q];
    if (gap == kNoFeature) continue;
    const auto g = static_cast<Level>(static_cast<std::int64_t>(gap));
    const Level height_q = g * g;
    const Level level_q = static_cast<Level>(q) * q + height_q;
    if (k < 0) {
      // first finite height: bottom of the stack, serving from position 0
      k = 0;
      apex[0] = q;
      height[0] = height_q;
      level[0] = level_q;
      continue;
    }
    // s = s_num / s_den: where the parabola of q meets the one of apex[k]
    Level s_num = level_q - level[k];
    std::int64_t s_den = 2 * (q - apex[k]);
    while (k > 0 && Fraction::at_least(num[k], den[k], s_num, s_den)) {
      --k;
      s_num = level_q - level[k];
      s_den = 2 * (q - apex[k]);
    }
    ++k;
    apex[k] = q;
    height[k] = height_q;
    level[k] = level_q;
    num[k] = s_num;
    den[k] = s_den;
  }
  if (k < 0) return false;
  // Sweep: position q belongs to the last parabola j whose bound < q (the
  // bounds rise strictly from j = 1 on). Parabola j >= 1 marks the first
  // position it serves, and a running maximum of the marks gives each
  // position its parabola without a data-dependent branch: at half density
  // parabolas serve one or two positions each, and a loop that steps k
  // until q passes a bound was mispredicted about once a position. The
  // fractions are not needed afterwards: den[j] keeps the first position.
  for (std::int64_t j = 1; j <= k; ++j) {
    den[j] = Fraction::first_position(num[j], den[j], n);
    first_owner[den[j]] = j;
  }
  std::int64_t owner = 0;
  for (std::int64_t q = 0; q < n; ++q) {
    owner = std::max(owner, first_owner[q]);
    const auto offset = static_cast<Level>(q - apex[owner]);
    line[q] = std::sqrt(static_cast<double>(offset * offset + height[owner]));
    if (WithChoice) choice[q] = static_cast<double>(apex[owner]);
  }
  // back to all zeros for the next line
  for (std::int64_t j = 1; j <= k; ++j) first_owner[den[j]] = 0;
  return true;
}

template <bool WithRow>
void column_pass(const double* image, std::int64_t m, double threshold, std::int64_t first,
                 std::int64_t last, double* distance, double* row) {
  if (m == 1) {
    // lines of one pixel: gap 0 on a feature, and its own row
    for (std::int64_t c = first; c < last; ++c) {
      distance[c] = threshold > image[c] ? kNoFeature : 0.0;
      if (WithRow) row[c] = 0.0;
    }
    return;
  }
  const auto is_feature = [threshold](double x) { return !(threshold > x); };
  for (std::int64_t c = first; c < last; ++c) {
    const std::int64_t base = m * c;
    nearest_feature_line<WithRow>(image + base, m, is_feature, kNoFeature, distance + base,
                                  WithRow ? row + base : nullptr);
  }
}

// Row pass over blocks [first, last) of kBlockRows rows: gather a block
// into the tile, one contiguous line per row, run the envelope on each
// line, scatter the distances (and the linear indices) back.
template <class Fraction, bool WithIndex>
void row_blocks(TransformWorkspace& w, EnvelopeScratch<typename Fraction::Level>& envelope,
                std::int64_t first, std::int64_t last, double* distance, double* index) {
  const std::int64_t m = w.rows, n = w.cols;
  const std::int64_t stride = w.tile_stride;
  double* const tile_height = w.tile_height.get();
  double* const tile_index = WithIndex ? w.tile_index.get() : nullptr;
  for (std::int64_t block = first; block < last; ++block) {
    const std::int64_t r0 = block * kBlockRows;
    const std::int64_t b = std::min(kBlockRows, m - r0);
    for (std::int64_t c = 0; c < n; ++c) {
      const double* const source = distance + r0 + m * c;
      for (std::int64_t i = 0; i < b; ++i) tile_height[i * stride + c] = source[i];
    }
    for (std::int64_t i = 0; i < b; ++i) {
      double* const line = tile_height + i * stride;
      double* const line_choice = WithIndex ? tile_index + i * stride : nullptr;
      if (row_envelope_line<Fraction, WithIndex>(line, n, envelope, w.first_owner.get(),
                                                 line_choice)) {
        continue;
      }
      // An image without features: the fallback pattern.
      for (std::int64_t q = 0; q < n; ++q) line[q] = kRootOfNoFeature;
      if (WithIndex) {
        line_choice[0] = 0.0;
        for (std::int64_t q = 1; q < n; ++q) line_choice[q] = static_cast<double>(n - 1);
      }
    }
    // The chosen column v of each pixel becomes the linear index of its
    // feature, the row the column pass found there plus M times v; those
    // rows are read from the index output before this block's indices
    // replace them.
    for (std::int64_t c = 0; c < n; ++c) {
      double* const target = distance + r0 + m * c;
      for (std::int64_t i = 0; i < b; ++i) target[i] = tile_height[i * stride + c];
      if (WithIndex) {
        for (std::int64_t i = 0; i < b; ++i) {
          double& slot = tile_index[i * stride + c];
          const auto v = static_cast<std::int64_t>(slot);
          slot = index[r0 + i + m * v] + static_cast<double>(m * v);
        }
      }
    }
    if (WithIndex) {
      for (std::int64_t c = 0; c < n; ++c) {
        double* const target_index = index + r0 + m * c;
        for (std::int64_t i = 0; i < b; ++i) target_index[i] = tile_index[i * stride + c];
      }
    }
  }
}

template <bool WithIndex>
void row_pass(TransformWorkspace& w, std::int64_t first, std::int64_t last, double* distance,
              double* index) {
  const std::int64_t m = w.rows, n = w.cols;
  if (n == 1) {
    // Lines of one pixel: the column gap is the distance (sqrt(RN(g^2)) =
    // g in IEEE arithmetic) and the feature's row its index.
    for (std::int64_t r = first * kBlockRows; r < std::min(m, last * kBlockRows); ++r) {
      if (distance[r] == kNoFeature) distance[r] = kRootOfNoFeature;
    }
    return;
  }
  if (m == 1) {
    // One contiguous row over gaps of 0 and kNoFeature: its envelope is the
    // nearest gap of 0, the one at the smaller column at a tie.
    if (first > 0 || last < 1) return;
    const auto is_feature = [](double gap) { return gap == 0.0; };
    nearest_feature_line<WithIndex>(distance, n, is_feature, kRootOfNoFeature, distance, index);
    return;
  }
  switch (w.arithmetic) {
    case RowArithmetic::kNarrow:
      row_blocks<NarrowFraction, WithIndex>(w, w.envelope, first, last, distance, index);
      break;
    case RowArithmetic::kWide:
      row_blocks<WideFraction, WithIndex>(w, w.envelope, first, last, distance, index);
      break;
    case RowArithmetic::kHuge:
      row_blocks<HugeFraction, WithIndex>(w, w.huge_envelope, first, last, distance, index);
      break;
  }
}

template <class Level>
void init_envelope(EnvelopeScratch<Level>& e, std::size_t line) {
  e.apex = scratch<std::int64_t>(line);
  e.height = scratch<Level>(line);
  e.level = scratch<Level>(line);
  e.num = scratch<Level>(line + 1);
  e.den = scratch<std::int64_t>(line + 1);
}

}  // namespace

void init_workspace(TransformWorkspace& workspace, std::int64_t rows, std::int64_t cols,
                    bool with_index) {
  TransformWorkspace w;
  w.rows = rows;
  w.cols = cols;
  checked_count(rows, cols);  // the pixel count itself must be representable
  const std::int64_t side = std::max(rows, cols);
  w.arithmetic = side <= kNarrowSide ? RowArithmetic::kNarrow
                 : side <= kWideSide ? RowArithmetic::kWide
                                     : RowArithmetic::kHuge;
  // Images of one row or one column need no envelope.
  const bool envelope = rows > 1 && cols > 1;
  const std::int64_t line = envelope ? cols : 0;
  w.tile_stride = tile_stride(line);
  const std::size_t tile = envelope ? checked_count(std::min(kBlockRows, rows), w.tile_stride) : 0;
  w.tile_height = scratch<double>(tile);
  if (with_index) {
    w.tile_index = scratch<double>(tile);
  }
  const std::size_t line_count = checked_count(line, 1);
  if (w.arithmetic == RowArithmetic::kHuge) {
    init_envelope(w.huge_envelope, line_count);
  } else {
    init_envelope(w.envelope, line_count);
  }
  // zeros, as the sweep expects them between lines
  w.first_owner = std::unique_ptr<std::int64_t[]>(new std::int64_t[line_count + 2]());
  workspace = std::move(w);
}

void envelope_column_pass(const double* image, std::int64_t rows, double threshold,
                          std::int64_t first_column, std::int64_t last_column, double* distance,
                          double* nearest_index) {
  if (rows <= 0) return;
  if (nearest_index != nullptr) {
    column_pass<true>(image, rows, threshold, first_column, last_column, distance, nearest_index);
  } else {
    column_pass<false>(image, rows, threshold, first_column, last_column, distance, nullptr);
  }
}

std::int64_t envelope_row_blocks(std::int64_t rows) { return (rows + kBlockRows - 1) / kBlockRows; }

std::int64_t envelope_block_rows() { return kBlockRows; }

void envelope_row_pass(TransformWorkspace& workspace, std::int64_t first_block,
                       std::int64_t last_block, double* distance, double* nearest_index) {
  if (workspace.rows == 0 || workspace.cols == 0) return;
  if (nearest_index != nullptr) {
    row_pass<true>(workspace, first_block, last_block, distance, nearest_index);
  } else {
    row_pass<false>(workspace, first_block, last_block, distance, nullptr);
  }
}

void envelope_transform(TransformWorkspace& workspace, const double* image, double threshold,
                        double* distance, double* nearest_index) {
  if (workspace.rows == 0 || workspace.cols == 0) return;
  envelope_column_pass(image, workspace.rows, threshold, 0, workspace.cols, distance,
                       nearest_index);
  envelope_row_pass(workspace, 0, envelope_row_blocks(workspace.rows), distance, nearest_index);
}

}  // namespace hullkit
