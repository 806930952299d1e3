// Euclidean distance transform with nearest-feature indices, against brute
// force on small images and against the plain two-pass envelope, bit for
// bit, on larger ones.

#include "imaging/envelope_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <vector>

namespace hullkit {
namespace {

using std::int64_t;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kRootOfLargest = 1.3407807929942596e154;  // sqrt(DBL_MAX)

struct Image {
  int64_t rows, cols;
  std::vector<double> values;  // column-major
  double& at(int64_t r, int64_t c) { return values[r + rows * c]; }
};

struct Result {
  std::vector<double> distance, index;
};

bool is_feature(double value, double threshold) { return !(threshold > value); }

Result fast(const Image& image, bool with_index, double threshold = 0.5) {
  const size_t count = image.values.size();
  // Poisoned outputs: every element must be written.
  Result out{std::vector<double>(count, -7.0), std::vector<double>(with_index ? count : 0, -7.0)};
  TransformWorkspace workspace;
  init_workspace(workspace, image.rows, image.cols, with_index);
  envelope_transform(workspace, image.values.data(), threshold, out.distance.data(),
                     with_index ? out.index.data() : nullptr);
  return out;
}

// Independent oracle: the minimum over all feature pixels, the first one
// in linear order at a tie; without features the documented fallback.
Result brute_force(const Image& image, double threshold = 0.5) {
  const int64_t m = image.rows, n = image.cols;
  Result out{std::vector<double>(m * n), std::vector<double>(m * n)};
  std::vector<int64_t> features;
  for (int64_t p = 0; p < m * n; ++p) {
    if (is_feature(image.values[p], threshold)) features.push_back(p);
  }
  for (int64_t c = 0; c < n; ++c) {
    for (int64_t r = 0; r < m; ++r) {
      const int64_t p = r + m * c;
      if (features.empty()) {
        out.distance[p] = kRootOfLargest;
        out.index[p] = static_cast<double>((r == 0 ? 0 : m - 1) + m * (c == 0 ? 0 : n - 1));
        continue;
      }
      int64_t best = -1, best_squared = 0;
      for (const int64_t f : features) {
        const int64_t dr = r - f % m, dc = c - f / m;
        const int64_t squared = dr * dr + dc * dc;
        if (best < 0 || squared < best_squared) best = f, best_squared = squared;
      }
      out.distance[p] = std::sqrt(static_cast<double>(best_squared));
      out.index[p] = static_cast<double>(best);
    }
  }
  return out;
}

// The plain two-pass lower-envelope transform, written as the textbook
// states it: six image-sized arrays, each line's scratch at its own offset,
// positions' squares and differences in 64-bit integers.
Result reference(const Image& image, double threshold = 0.5) {
  const int64_t m = image.rows, n = image.cols, count = m * n;
  std::vector<double> apex(count), bound(count + 1), column_sq(count), distance(count);
  std::vector<int64_t> column_index(count), nearest_index(count);
  const double largest = DBL_MAX;
  for (int64_t p = 0; p < count; ++p) distance[p] = threshold > image.values[p] ? largest : 0.0;

  // One line: h(q) = read(q); emit(q, v, F).
  auto line = [&](int64_t length, int64_t segment, auto read, auto emit) {
    double* a = &apex[segment];
    double* z = &bound[segment];
    int64_t k = 0;
    a[0] = 0;
    z[1] = largest;
    for (int64_t q = 1; q < length; ++q) {
      auto intersection = [&] {
        const auto v = static_cast<int64_t>(a[k]);
        return ((static_cast<double>(q * q) + read(q)) - (static_cast<double>(v * v) + read(v))) /
               static_cast<double>(2 * (q - v));
      };
      double s = intersection();
      while (k > 0 && z[k] >= s) {
        k = k - 1;
        s = intersection();
      }
      k = k + 1;
      a[k] = static_cast<double>(q);
      z[k] = s;
      z[k + 1] = largest;
    }
    k = 0;
    for (int64_t q = 0; q < length; ++q) {
      while (static_cast<double>(q) > z[k + 1]) k = k + 1;
      const auto v = static_cast<int64_t>(a[k]);
      const double offset = static_cast<double>(q) - static_cast<double>(v);
      emit(q, v, offset * offset + read(v));
    }
  };
  if (m > 0 && n > 0) {
    for (int64_t c = 0; c < n; ++c) {
      const int64_t base = m * c;
      line(m, base, [&](int64_t q) { return distance[base + q]; },
           [&](int64_t q, int64_t v, double f) {
             column_sq[base + q] = f;
             column_index[base + q] = base + v;
           });
    }
    for (int64_t r = 0; r < m; ++r) {
      line(n, n * r, [&](int64_t q) { return column_sq[r + m * q]; },
           [&](int64_t q, int64_t v, double f) {
             distance[r + m * q] = std::sqrt(f);
             nearest_index[r + m * q] = column_index[r + m * v];
           });
    }
  }
  Result out{distance, std::vector<double>(count)};
  for (int64_t p = 0; p < count; ++p) out.index[p] = static_cast<double>(nearest_index[p]);
  return out;
}

// Random image: each pixel a feature with probability `density`, as one of
// several feature values (0.5 itself, large, +Inf, NaN), otherwise one of
// several background values (just below 0.5, 0, negative, -Inf).
Image random_image(std::mt19937_64& rng, int64_t rows, int64_t cols, double density) {
  Image image{rows, cols, std::vector<double>(rows * cols)};
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double features[] = {1.0, 0.5, 7.25, kInf, kNaN};
  const double background[] = {0.0, std::nextafter(0.5, 0.0), -3.0, -kInf, 0.25};
  for (double& v : image.values) {
    const size_t pick = rng() % 5;
    v = unit(rng) < density ? features[pick] : background[pick];
  }
  return image;
}

// Compares element by element with ==; reports the first mismatch.
void expect_same(const Result& got, const Result& want, const char* what, bool with_index = true) {
  ASSERT_EQ(got.distance.size(), want.distance.size()) << what;
  for (size_t p = 0; p < want.distance.size(); ++p) {
    ASSERT_EQ(got.distance[p], want.distance[p]) << what << ": distance at " << p;
    if (with_index) {
      ASSERT_EQ(got.index[p], want.index[p]) << what << ": index at " << p;
    }
  }
}

void expect_fast_matches(const Image& image, const Result& want, const char* what) {
  expect_same(fast(image, true), want, what);
  expect_same(fast(image, false), want, what, false);
}

TEST(EnvelopeTransform, RandomSmallImagesMatchBruteForce) {
  std::mt19937_64 rng(20240604);
  const double densities[] = {0.0, 0.02, 0.1, 0.3, 0.5, 0.8, 0.97, 1.0};
  for (int trial = 0; trial < 4000; ++trial) {
    const int64_t rows = 1 + static_cast<int64_t>(rng() % (trial % 4 == 0 ? 1 : 14));
    const int64_t cols = 1 + static_cast<int64_t>(rng() % (trial % 4 == 1 ? 1 : 14));
    Image image = random_image(rng, rows, cols, densities[trial % 8]);
    if (trial % 5 == 0) {
      // a single feature pixel somewhere
      for (double& v : image.values) v = 0.0;
      image.values[rng() % image.values.size()] = 1.0;
    }
    SCOPED_TRACE(::testing::Message() << "trial " << trial << ", " << rows << "x" << cols);
    expect_fast_matches(image, brute_force(image), "brute force");
  }
}

TEST(EnvelopeTransform, LargerImagesMatchTheTwoPassEnvelopeBitForBit) {
  struct Shape {
    int64_t rows, cols;
    double density;
  };
  // Sizes around the row-block width (4), tall, wide and square, sparse
  // and dense, featureless.
  const Shape shapes[] = {{256, 256, 0.01}, {256, 256, 0.5}, {301, 37, 0.002}, {37, 301, 0.002},
                          {9, 700, 0.05},   {700, 9, 0.05},  {15, 17, 0.0},    {1, 3000, 0.001}, {5, 411, 0.01}, {4, 333, 0.3}, {3, 500, 0.02},
                          {3000, 1, 0.001}, {2, 2000, 0.0005}, {129, 65, 0.9}, {64, 64, 0.0}};
  std::mt19937_64 rng(77);
  for (const Shape& s : shapes) {
    const Image image = random_image(rng, s.rows, s.cols, s.density);
    SCOPED_TRACE(::testing::Message() << s.rows << "x" << s.cols << " density " << s.density);
    expect_fast_matches(image, reference(image), "random");
  }
  // Structured: features in a few columns only, most columns without any.
  Image sparse_columns{200, 150, std::vector<double>(200 * 150, 0.0)};
  for (int64_t c : {3, 70, 71, 149}) {
    for (int64_t r = 0; r < 200; r += 17 + c % 5) sparse_columns.at(r, c) = 1.0;
  }
  expect_fast_matches(sparse_columns, reference(sparse_columns), "few columns with features");
  // Structured: a single pixel in each corner and in the middle.
  for (auto [r, c] : {std::pair<int64_t, int64_t>{0, 0}, {99, 0}, {0, 130}, {99, 130}, {50, 65}}) {
    Image single{100, 131, std::vector<double>(100 * 131, -1.0)};
    single.at(r, c) = 0.5;
    expect_fast_matches(single, reference(single), "single pixel");
    expect_same(reference(single), brute_force(single), "reference against brute force");
  }
}

// Plain arrays, up to six pixels: small enough to read as a table.
struct NamedCase {
  const char* name;
  int64_t rows, cols;
  double values[6], distance[6], index[6];
  const char* why;
};

TEST(EnvelopeTransform, NamedCases) {
  const double below = std::nextafter(0.5, 0.0);
  const double R = kRootOfLargest;
  const NamedCase cases[] = {
      {"threshold itself", 1, 2, {0.5, below}, {0, 1}, {0, 0}, "0.5 is a feature, just below is not"},
      {"NaN and +Inf are features", 1, 3, {kNaN, -kInf, kInf}, {0, 1, 0}, {0, 0, 2}, "comparison with NaN is false"},
      {"1x3 tie", 1, 3, {1, 0, 1}, {0, 1, 0}, {0, 0, 2}, "equal distance: smaller index"},
      {"3x1 tie", 3, 1, {1, 0, 1}, {0, 1, 0}, {0, 0, 2}, "column tie: smaller row"},
      {"2x2 diagonal tie", 2, 2, {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 1, 2, 1}, "row and column tie: index 1 < 2"},
      {"1x1 feature", 1, 1, {1}, {0}, {0}, "smallest image"},
      {"1x1 background", 1, 1, {0}, {R}, {0}, "no feature: root of the largest double"},
      {"1x3 without features", 1, 3, {0, 0, 0}, {R, R, R}, {0, 2, 2}, "fallback: first or last column"},
      {"3x1 without features", 3, 1, {0, 0, 0}, {R, R, R}, {0, 2, 2}, "fallback: first or last row"},
      {"3x2 without features", 3, 2, {0, 0, 0, 0, 0, 0}, {R, R, R, R, R, R}, {0, 2, 2, 3, 5, 5},
       "fallback in both passes"},
  };
  for (const NamedCase& test : cases) {
    const auto count = static_cast<size_t>(test.rows * test.cols);
    const Image image{test.rows, test.cols, std::vector<double>(test.values, test.values + count)};
    const Result want{std::vector<double>(test.distance, test.distance + count),
                      std::vector<double>(test.index, test.index + count)};
    expect_fast_matches(image, want, test.name);
    expect_same(brute_force(image), want, test.name);
  }
}

TEST(EnvelopeTransform, RowBoundsBeforeOnAndPastTheLine) {
  // The row sweep turns each parabola's start bound into the first position
  // it serves; these rows put bounds where that conversion has edges.
  // Row 0 heights {100, 0, none}: the second parabola starts at -49.5,
  // before the line, and the featureless column's one beyond its end.
  Image before_and_past{11, 3, std::vector<double>(33, 0.0)};
  before_and_past.at(10, 0) = 1.0;
  before_and_past.at(0, 1) = 1.0;
  // Row 0 heights {0, 1, 0, 1, 0, 1, 0}: bounds on whole positions, which
  // stay with the parabola of the smaller position.
  Image on_positions{2, 7, std::vector<double>(14, 1.0)};
  for (int64_t c = 1; c < 7; c += 2) on_positions.at(0, c) = 0.0;
  // Heights far apart in one row: bounds of large magnitude of both signs.
  Image far_apart{400, 4, std::vector<double>(1600, 0.0)};
  far_apart.at(399, 0) = 1.0;
  far_apart.at(0, 3) = 1.0;
  for (const Image* image : {&before_and_past, &on_positions, &far_apart}) {
    expect_fast_matches(*image, brute_force(*image), "bounds");
  }
}

TEST(EnvelopeTransform, FeaturelessImagesFollowTheFallbackPattern) {
  for (auto [rows, cols] : {std::pair<int64_t, int64_t>{1, 40}, {40, 1}, {9, 9}, {17, 300}}) {
    const Image image{rows, cols, std::vector<double>(rows * cols, -kInf)};
    expect_fast_matches(image, brute_force(image), "featureless");
  }
}

TEST(EnvelopeTransform, LongLineUsesWideArithmetic) {
  // 59999^2 does not fit in 32 bits; the first pixel must still find the
  // only feature at the far end, in a row and in a column.
  const int64_t n = 60000;
  for (bool as_row : {true, false}) {
    Image image{as_row ? 1 : n, as_row ? n : 1, std::vector<double>(n, 0.0)};
    image.values[n - 1] = 1.0;
    const Result got = fast(image, true);
    EXPECT_EQ(got.index[0], 59999.0);
    EXPECT_EQ(got.distance[0], 59999.0);
    expect_same(got, reference(image), "long line");
  }
  // Across the row pass: one feature in the last column of a 3 x 60000 image.
  Image wide{3, n, std::vector<double>(3 * n, 0.0)};
  wide.at(2, n - 1) = 1.0;
  const Result got = fast(wide, true);
  EXPECT_EQ(got.index[0], 2.0 + 3.0 * (n - 1));
  EXPECT_EQ(got.distance[0], std::sqrt(4.0 + 59999.0 * 59999.0));
}

// Rows whose heights are exact fractions apart: the row envelope compares
// its bounds as fractions, the two-pass envelope as rounded doubles, and
// they must decide every position alike.

// Each column a feature with probability column_density, and then each of
// its pixels a feature with probability density: most columns may have no
// feature at all, so most heights of a row are the "no feature" height.
Image sparse_column_image(std::mt19937_64& rng, int64_t rows, int64_t cols, double column_density,
                          double density) {
  Image image{rows, cols, std::vector<double>(rows * cols, 0.0)};
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int64_t c = 0; c < cols; ++c) {
    if (unit(rng) >= column_density) continue;
    for (int64_t r = 0; r < rows; ++r) image.at(r, c) = unit(rng) < density ? 1.0 : 0.0;
  }
  return image;
}

// One feature in each column with one, at a random row: a row's heights are
// then unrelated squares up to (rows - 1)^2, with bounds far out and many
// triples of parabolas meeting close together.
Image one_per_column_image(std::mt19937_64& rng, int64_t rows, int64_t cols, double column_density) {
  Image image{rows, cols, std::vector<double>(rows * cols, 0.0)};
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int64_t c = 0; c < cols; ++c) {
    if (unit(rng) < column_density) image.at(static_cast<int64_t>(rng() % rows), c) = 1.0;
  }
  return image;
}

TEST(EnvelopeTransform, FeaturelessColumnsMatchBruteForce) {
  std::mt19937_64 rng(5150);
  const double column_densities[] = {0.05, 0.2, 0.5, 0.9};
  for (int trial = 0; trial < 1500; ++trial) {
    const int64_t rows = 1 + static_cast<int64_t>(rng() % 20);
    const int64_t cols = 2 + static_cast<int64_t>(rng() % 40);
    const double column_density = column_densities[trial % 4];
    const Image image = trial % 3 == 0
                            ? one_per_column_image(rng, rows, cols, column_density)
                            : sparse_column_image(rng, rows, cols, column_density, 0.3);
    SCOPED_TRACE(::testing::Message() << "trial " << trial << ", " << rows << "x" << cols);
    expect_fast_matches(image, brute_force(image), "brute force");
  }
}

TEST(EnvelopeTransform, RowsOfUnequalHeightsMatchTheTwoPassEnvelopeBitForBit) {
  std::mt19937_64 rng(31337);
  // Column 0 has its feature in row 0, the others only near the far end of
  // a tall image: along row 0 the heights differ by about rows^2, and some
  // columns have no feature.
  {
    const int64_t rows = 1500, cols = 700;
    Image image{rows, cols, std::vector<double>(rows * cols, 0.0)};
    image.at(0, 0) = 1.0;
    for (int64_t c = 1; c < cols; ++c) {
      if (c % 7 == 3) continue;
      image.at(rows - 1 - static_cast<int64_t>(rng() % 40), c) = 1.0;
    }
    expect_fast_matches(image, reference(image), "far end");
  }
  // The same on a small image, against brute force.
  {
    const int64_t rows = 60, cols = 45;
    Image image{rows, cols, std::vector<double>(rows * cols, 0.0)};
    image.at(0, 0) = 1.0;
    for (int64_t c = 1; c < cols; c += 2) image.at(rows - 1 - static_cast<int64_t>(rng() % 5), c) = 1.0;
    expect_fast_matches(image, brute_force(image), "far end, small");
  }
  struct Shape {
    int64_t rows, cols;
    double column_density, density;  // density 0: one feature per column
  };
  const Shape shapes[] = {
      {3000, 400, 1.0, 0.0},    {3000, 400, 0.3, 0.0},   {400, 3000, 0.5, 0.0},
      {300, 300, 1.0, 0.0001},  {300, 300, 0.1, 0.02},   {2, 150000, 1.0, 0.0005},
      {3, 60000, 0.3, 0.01},    {3, 60000, 1.0, 0.5},    {8, 20000, 0.002, 0.5},
      {50, 40000, 0.5, 0.0},    {1, 60000, 0.5, 0.001},  {60000, 1, 1.0, 0.0001},
  };
  for (const Shape& s : shapes) {
    const Image image = s.density == 0.0
                            ? one_per_column_image(rng, s.rows, s.cols, s.column_density)
                            : sparse_column_image(rng, s.rows, s.cols, s.column_density, s.density);
    SCOPED_TRACE(::testing::Message() << s.rows << "x" << s.cols << " columns " << s.column_density
                                      << " density " << s.density);
    expect_fast_matches(image, reference(image), "unequal heights");
  }
}

TEST(EnvelopeTransform, LinesBeyondTwoToTheTwentyMatchTheTwoPassEnvelope) {
  // Past 2^20 pixels on a side the row envelope forms its cross products in
  // 128 bits: a row of 1.1 million columns and rows of heights up to about
  // (1.1 million)^2.
  std::mt19937_64 rng(8675309);
  const int64_t length = (int64_t{1} << 20) + 50000;
  const Image wide = one_per_column_image(rng, 2, length, 0.001);
  expect_fast_matches(wide, reference(wide), "long rows");
  Image tall{length, 2, std::vector<double>(length * 2, 0.0)};
  tall.at(0, 0) = 1.0;
  tall.at(length - 1, 1) = 1.0;
  tall.at(length / 2 + 1, 1) = 1.0;
  expect_fast_matches(tall, reference(tall), "tall columns");
}

// The passes run range by range, in any order and with a workspace per
// range, as threads run them: the same bits as the whole transform.
TEST(EnvelopeTransform, AnySplitIntoRangesGivesTheSameBits) {
  std::mt19937_64 rng(4242);
  const std::pair<int64_t, int64_t> shapes[] = {{1, 1},  {1, 9},   {9, 1},   {2, 2},   {7, 5},   {4, 6},   {5, 6},
                                                {8, 8},  {9, 17},  {17, 9},  {33, 1},  {1, 33},
                                                {64, 3}, {3, 64},  {61, 47}, {100, 100}};
  for (auto [rows, cols] : shapes) {
    for (double density : {0.0, 0.05, 0.5}) {
      const Image image = random_image(rng, rows, cols, density);
      for (bool with_index : {true, false}) {
        const Result whole = fast(image, with_index);
        for (int split = 0; split < 4; ++split) {
          Result parts{std::vector<double>(rows * cols, -7.0),
                       std::vector<double>(with_index ? rows * cols : 0, -7.0)};
          double* index = with_index ? parts.index.data() : nullptr;
          // cut [0, count) at random places and run the pieces in random order
          auto pieces = [&](int64_t count) {
            std::vector<int64_t> cuts{0, count};
            for (int k = 0; k < split * 2; ++k) cuts.push_back(static_cast<int64_t>(rng() % (count + 1)));
            std::sort(cuts.begin(), cuts.end());
            std::vector<std::pair<int64_t, int64_t>> ranges;
            for (size_t k = 0; k + 1 < cuts.size(); ++k) ranges.emplace_back(cuts[k], cuts[k + 1]);
            std::shuffle(ranges.begin(), ranges.end(), rng);
            return ranges;
          };
          for (auto [first, last] : pieces(cols)) {
            envelope_column_pass(image.values.data(), rows, 0.5, first, last, parts.distance.data(),
                                 index);
          }
          for (auto [first, last] : pieces(envelope_row_blocks(rows))) {
            TransformWorkspace workspace;
            init_workspace(workspace, rows, cols, with_index);
            envelope_row_pass(workspace, first, last, parts.distance.data(), index);
          }
          SCOPED_TRACE(::testing::Message() << rows << "x" << cols << " density " << density
                                            << " split " << split);
          expect_same(parts, whole, "ranges", with_index);
        }
      }
    }
  }
}

TEST(ExactFraction, ProductsBeyondOneHundredTwentyEightBits) {
  // Where the products fit 128 bits, against __int128 directly.
  std::mt19937_64 rng(99);
  for (int trial = 0; trial < 100000; ++trial) {
    const Int128 a = static_cast<int64_t>(rng()) >> (rng() % 64);
    const Int128 c = static_cast<int64_t>(rng()) >> (rng() % 64);
    const int64_t b = 1 + static_cast<int64_t>(rng() >> (2 + rng() % 62));
    const int64_t d = 1 + static_cast<int64_t>(rng() >> (2 + rng() % 62));
    ASSERT_EQ(product_at_least(a, b, c, d), a * b >= c * d) << trial;
  }
  // Beyond: a = x d and c = x b give equal products a b = c d, and one more
  // unit of a tips the comparison, whatever the magnitude of x.
  for (int trial = 0; trial < 100000; ++trial) {
    const int64_t b = 1 + static_cast<int64_t>(rng() >> (2 + rng() % 62));
    const int64_t d = 1 + static_cast<int64_t>(rng() >> (2 + rng() % 62));
    const int shift = 126 - 63;  // |x| below 2^63: x d and x b below 2^126
    const Int128 x = static_cast<int64_t>(rng()) >> (rng() % shift);
    const Int128 a = x * d, c = x * b;
    ASSERT_TRUE(product_at_least(a, b, c, d)) << trial;
    ASSERT_TRUE(product_at_least(c, d, a, b)) << trial;
    ASSERT_TRUE(product_at_least(a + 1, b, c, d)) << trial;
    ASSERT_FALSE(product_at_least(c, d, a + 1, b)) << trial;
    ASSERT_FALSE(product_at_least(a - 1, b, c, d)) << trial;
  }
}

TEST(EnvelopeTransform, EmptyImagesWriteNothing) {
  for (auto [rows, cols] : {std::pair<int64_t, int64_t>{0, 5}, {5, 0}, {0, 0}}) {
    TransformWorkspace workspace;
    init_workspace(workspace, rows, cols, true);
    double distance = -7.0, index = -7.0;
    const double image = 1.0;
    envelope_transform(workspace, &image, 0.5, &distance, &index);
    EXPECT_EQ(distance, -7.0);
    EXPECT_EQ(index, -7.0);
  }
}

TEST(EnvelopeTransform, UnrepresentableSizesThrowBadAlloc) {
  TransformWorkspace workspace;
  const int64_t huge = int64_t{1} << 40;
  EXPECT_THROW(init_workspace(workspace, huge, huge, true), std::bad_alloc);
  EXPECT_THROW(init_workspace(workspace, -1, 5, false), std::bad_alloc);
  EXPECT_THROW(init_workspace(workspace, 3, int64_t{1} << 58, false), std::bad_alloc);
}

}  // namespace
}  // namespace hullkit
