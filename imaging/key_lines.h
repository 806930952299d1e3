#pragma once
// The lines of the rows-first transform with an index (see
// imaging/rows_first_pass.cpp): a column of keys K g^2 + c, K = 2^bits, g
// the gap along the row to the nearer feature and c its column, becomes
// the column's distances and linear indices. Key order is (squared
// distance, column, row), the order of linear indices among the nearest
// features.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "imaging/envelope_lines.h"
#include "imaging/exact_fraction.h"

namespace hullkit {

// The envelope of the parabolas K (q - v)^2 + key(v), K = 2^bits, over
// whole-numbered levels below 2^51. A bound is kept as the level
// difference over q - v (the true denominator 2 K (q - v) over its factor
// 2 K, the same for every bound): cross products of levels and row
// differences in 64 bits when Narrow (levels times rows below 2^63), else
// in 128; first positions by the double quotient with the whole
// denominator, below 2^52 / m (see NarrowFraction::first_position).
template <bool Narrow>
struct KeyArithmetic {
  using Level = std::int64_t;
  using Den = std::int64_t;
  int bits;
  Level height(double key) const { return static_cast<Level>(key); }
  Level level(std::int64_t q, Level key) const { return ((q * q) << bits) + key; }
  Den den(std::int64_t q, std::int64_t v) const { return q - v; }
  bool at_least(Level num_a, Den den_a, Level num_b, Den den_b) const {
    if (Narrow) return num_a * den_b >= num_b * den_a;
    return WideFraction::at_least(num_a, den_a, num_b, den_b);
  }
  std::int64_t first_position(Level num, Den den, std::int64_t n) const {
    return NarrowFraction::first_position(num, den << (bits + 1), n);
  }
};

// Index outputs: position p of a line takes linear index i.
template <class T, int Base>
struct IndexLine {
  T* p;
  void store(std::int64_t q, std::int64_t i) const { p[q] = static_cast<T>(i + Base); }
  void store(std::int64_t q, double i) const { p[q] = static_cast<T>(i + Base); }
  void fill(std::int64_t from, std::int64_t to, std::int64_t i) const {
    std::fill(p + from, p + to, static_cast<T>(i + Base));
  }
  // where the outward search keeps its rows: in the line itself for double
  // indices, otherwise in the scratch given
  static constexpr bool kRowsInLine = std::is_same<T, double>::value;
};

// The element (q, column) with the smallest key K (q - v)^2 + key(v) over
// the rows v: its distance sqrt((q - v)^2 + g(v)^2) into out[q], its
// index v + m column(v) through index.
template <class Index>
void finish_key(double* out, const Index& index, std::int64_t q, std::int64_t v,
                std::int64_t best, int bits, std::int64_t m) {
  out[q] = std::sqrt(static_cast<double>(best >> bits));
  index.store(q, v + m * (best & ((std::int64_t{1} << bits) - 1)));
}

template <class T, int Base>
T* choice_of(const IndexLine<T, Base>& index, EnvelopeScratch<std::int64_t, std::int64_t>&,
             std::true_type) {
  return index.p;
}
template <class T, int Base>
std::int64_t* choice_of(const IndexLine<T, Base>&, EnvelopeScratch<std::int64_t, std::int64_t>& e,
                        std::false_type) {
  return e.apex.get();
}
template <class Index>
auto* choice_of(const Index& index, EnvelopeScratch<std::int64_t, std::int64_t>& e) {
  return choice_of(index, e, std::integral_constant<bool, Index::kRowsInLine>{});
}

// One column of m >= 1 keys, line, gives its distances into out (line
// itself or m doubles apart from it), and index its indices. A line with
// features at about a quarter of the rows or more tries the window of
// kDenseReach first (the outward search on lines too short for it),
// unless local_rest (lines left to skip it after it gave up, counted down
// here) is positive, as local_line does for the distances alone; a
// sparser one with features near enough the window of kWindowReach. A line without features takes the pattern of an
// image without features in column empty_column. value: m doubles of
// scratch.
template <class Arith, class Index>
void key_line(const Arith& arith, const double* line, double* out, const Index& index,
              std::int64_t m, std::int64_t empty_column,
              EnvelopeScratch<std::int64_t, std::int64_t>& e, double* value,
              std::int64_t& local_rest) {
  const int bits = arith.bits;
  const double one_column = static_cast<double>(std::int64_t{1} << bits);
  // the rows in the index line or in the envelope's apexes, free until it
  // is built
  auto* const choice = choice_of(index, e);
  // the distances and indices from the searches' values and rows: in
  // doubles, exact below 2^53, so that the loop stays in vector
  // instructions for double indices
  auto finish = [&] {
    const double k = one_column, to_rows = 1.0 / one_column, rows = static_cast<double>(m);
    for (std::int64_t q = 0; q < m; ++q) {
      const double distance2 = floor_of_small(value[q] * to_rows);
      const double column = value[q] - distance2 * k;
      const auto v = static_cast<double>(choice[q]);
      out[q] = std::sqrt(distance2);
      index.store(q, v + rows * column);
    }
  };
  // over the keys: K (q - v)^2 + key(v), the smaller row at a tie
  auto key = [line](std::int64_t v) { return line[v]; };
  // the density from up to 64 evenly spaced rows: features (gap 0, a key
  // below K) and rows with a feature within the window's reach
  const double near_key = one_column * static_cast<double>((kWindowReach + 1) * (kWindowReach + 1));
  const std::int64_t step = std::max<std::int64_t>(1, m / 64);
  std::int64_t features = 0, near = 0, seen = 0;
  for (std::int64_t q = 0; q < m; q += step, ++seen) {
    features += line[q] < one_column;
    near += line[q] < near_key;
  }
  if (4 * features >= seen) {
    if (local_rest > 0) {
      --local_rest;
    } else {
      const bool found =
          m > 2 * kDenseReach
              ? window_search_line<kDenseReach, true>(key, one_column, m, m, value, choice)
              : outward_search_line<true>(key, one_column, m, m, value, choice);
      if (found) {
        finish();
        return;
      }
      local_rest = 128;
    }
  } else if (8 * near >= seen) {
    if (window_search_line<kWindowReach, true>(key, one_column, m, m, value, choice)) {
      finish();
      return;
    }
  }
  const std::int64_t k = parabola_envelope_marks(arith, line, m, e);
  if (k < 0) {
    // no feature in any row: the distances and indices of an image
    // without features
    for (std::int64_t q = 0; q < m; ++q) {
      out[q] = kRootOfNoFeature;
      index.store(q, (q == 0 ? 0 : m - 1) + m * empty_column);
    }
    return;
  }
  const std::int64_t* const apex = e.apex.get();
  const std::int64_t* const height = e.height.get();
  if ((k + 1) * kLongRuns <= m) {
    // Few parabolas, each serving a long run of rows (a sparse column): a
    // loop per run with v and the key fixed, in vector operations. The
    // distance is sqrt((q - v)^2 + g^2), the key's level over K, in
    // doubles (exact: below 2^51), and the index is the same all along
    // the run. The marks are cleared on the way.
    const std::int64_t* const start = e.start.get();
    std::int64_t* const marks = e.first_owner.get();
    for (std::int64_t j = 0; j <= k; ++j) {
      const std::int64_t from = j == 0 ? 0 : start[j];
      const std::int64_t to = j == k ? m : std::min(start[j + 1], m);
      if (j > 0) marks[start[j]] = 0;
      if (from >= to) continue;  // a parabola that serves no row
      const std::int64_t v = apex[j];
      const auto g2 = static_cast<double>(height[j] >> bits);
      const double d0 = static_cast<double>(from - v);
      double* const run = out + from;
      // 32-bit steps (K m^2 < 2^51: the columns are shorter than 2^26),
      // whose conversion to double is a vector one
      const auto length = static_cast<std::int32_t>(to - from);
      for (std::int32_t i = 0; i < length; ++i) {
        const double d = d0 + static_cast<double>(i);
        run[i] = std::sqrt(d * d + g2);
      }
      index.fill(from, to, v + m * (height[j] & ((std::int64_t{1} << bits) - 1)));
    }
    return;
  }
  const std::int64_t* const first_owner = e.first_owner.get();
  std::int64_t owner = 0;
  for (std::int64_t q = 0; q < m; ++q) {
    owner = std::max(owner, first_owner[q]);
    const std::int64_t v = apex[owner];
    finish_key(out, index, q, v, (((q - v) * (q - v)) << bits) + height[owner], bits, m);
  }
  clear_envelope_marks(e, k);
}

}  // namespace hullkit
