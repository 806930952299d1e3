// The N-D distance transform against brute force: every metric, element
// type, output type and shape (1-D, thin slabs, singleton axes, 4-D), the
// spacing case against a long double brute force, the 2-D case against the
// 2-D entry bit for bit, and passes split into ranges as threads run them.

#include "imaging/distance_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "imaging/envelope_transform.h"

namespace hullkit {
namespace {

using std::int64_t;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// An array of doubles in column-major order, and which elements are
// features under the nonzero rule.
struct Volume {
  std::vector<int64_t> sides;
  std::vector<double> values;
  int64_t count() const { return static_cast<int64_t>(values.size()); }
};

std::vector<int64_t> coordinates(const std::vector<int64_t>& sides, int64_t linear) {
  std::vector<int64_t> c(sides.size());
  for (size_t k = 0; k < sides.size(); ++k) {
    c[k] = linear % sides[k];
    linear /= sides[k];
  }
  return c;
}

// Results in doubles (distances) and int64 (0-based indices), whatever the
// output types were.
struct Result {
  std::vector<double> distance;
  std::vector<int64_t> index;
};

// The transform through the kernel, outputs of the problem's types,
// poisoned so that every element must be written. split > 0 runs every pass
// as random ranges in random order, each with its own workspace.
Result run(const DistanceProblem& problem, const void* image, int split = 0,
           std::mt19937_64* rng = nullptr) {
  const DistancePlan plan(problem);
  const int64_t n = plan.elements();
  const size_t d_bytes = problem.distance == DistanceType::kDouble ? 8 : 4;
  const size_t i_bytes = problem.index == IndexType::kUInt32FromOne ? 4 : 8;
  std::vector<unsigned char> distance(static_cast<size_t>(n) * d_bytes + 1, 0xA5);
  std::vector<unsigned char> index(static_cast<size_t>(n) * i_bytes + 1, 0xA5);
  const DistanceArrays arrays{image, distance.data(),
                              problem.index == IndexType::kNone ? nullptr : index.data()};
  if (split == 0) {
    distance_transform(plan, arrays);
  } else {
    for (int pass = 0; pass < plan.passes(); ++pass) {
      const int64_t items = plan.items(pass);
      std::vector<int64_t> cuts{0, items};
      for (int k = 0; k < 2 * split; ++k) cuts.push_back(static_cast<int64_t>((*rng)() % (items + 1)));
      std::sort(cuts.begin(), cuts.end());
      std::vector<std::pair<int64_t, int64_t>> ranges;
      for (size_t k = 0; k + 1 < cuts.size(); ++k) ranges.emplace_back(cuts[k], cuts[k + 1]);
      std::shuffle(ranges.begin(), ranges.end(), *rng);
      for (auto [first, last] : ranges) {
        DistanceWorkspace workspace(plan);
        distance_pass(plan, workspace, pass, first, last, arrays);
      }
    }
  }
  Result out{std::vector<double>(static_cast<size_t>(n)), std::vector<int64_t>(static_cast<size_t>(n), -1)};
  for (int64_t p = 0; p < n; ++p) {
    if (d_bytes == 8) {
      std::memcpy(&out.distance[p], &distance[8 * p], 8);
    } else {
      float f;
      std::memcpy(&f, &distance[4 * p], 4);
      out.distance[p] = f;
    }
    switch (problem.index) {
      case IndexType::kNone:
        break;
      case IndexType::kDoubleFromZero: {
        double v;
        std::memcpy(&v, &index[8 * p], 8);
        out.index[p] = static_cast<int64_t>(v);
        break;
      }
      case IndexType::kUInt32FromOne: {
        std::uint32_t v;
        std::memcpy(&v, &index[4 * p], 4);
        out.index[p] = static_cast<int64_t>(v) - 1;
        break;
      }
      case IndexType::kUInt64FromOne: {
        std::uint64_t v;
        std::memcpy(&v, &index[8 * p], 8);
        out.index[p] = static_cast<int64_t>(v) - 1;
        break;
      }
    }
  }
  return out;
}

bool nonzero(double v) { return v != 0.0; }

// Brute force: for every element the minimum over all features, exact in
// integers; the first feature in linear order at a tie. metric 0, 1, 2:
// squared Euclidean, city-block, chessboard.
struct Brute {
  std::vector<int64_t> best;   // the minimum (squared for Euclidean)
  std::vector<int64_t> first;  // the first minimising feature
  std::vector<std::vector<int64_t>> features;
};

int64_t metric_value(DistanceMetric metric, const std::vector<int64_t>& a,
                     const std::vector<int64_t>& b) {
  int64_t value = 0;
  for (size_t k = 0; k < a.size(); ++k) {
    const int64_t d = std::llabs(a[k] - b[k]);
    if (metric == DistanceMetric::kEuclidean) value += d * d;
    if (metric == DistanceMetric::kCityBlock) value += d;
    if (metric == DistanceMetric::kChessboard) value = std::max(value, d);
  }
  return value;
}

Brute brute_force(const Volume& v, DistanceMetric metric) {
  Brute out;
  std::vector<int64_t> feature_index;
  for (int64_t p = 0; p < v.count(); ++p) {
    if (nonzero(v.values[p])) {
      feature_index.push_back(p);
      out.features.push_back(coordinates(v.sides, p));
    }
  }
  for (int64_t p = 0; p < v.count(); ++p) {
    const std::vector<int64_t> c = coordinates(v.sides, p);
    int64_t best = -1, first = -1;
    for (size_t f = 0; f < feature_index.size(); ++f) {
      const int64_t value = metric_value(metric, c, out.features[f]);
      if (best < 0 || value < best) best = value, first = feature_index[f];
    }
    out.best.push_back(best);
    out.first.push_back(first);
  }
  return out;
}

// What the kernel must give without features: sqrt(DBL_MAX) and the corner
// index pattern (each coordinate 0 where the element's is 0, else the last).
int64_t corner_pattern(const std::vector<int64_t>& sides, int64_t p) {
  const std::vector<int64_t> c = coordinates(sides, p);
  int64_t index = 0, stride = 1;
  for (size_t k = 0; k < sides.size(); ++k) {
    index += stride * (c[k] == 0 ? 0 : sides[k] - 1);
    stride *= sides[k];
  }
  return index;
}

Volume random_volume(std::mt19937_64& rng, std::vector<int64_t> sides, double density) {
  Volume v{std::move(sides), {}};
  int64_t count = 1;
  for (int64_t s : v.sides) count *= s;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // features of several values, NaN and both infinities among them
  const double features[] = {1.0, -1.0, 0.25, kInf, -kInf, kNaN, 200.0};
  for (int64_t p = 0; p < count; ++p) {
    v.values.push_back(unit(rng) < density ? features[rng() % 7] : (rng() % 2 ? 0.0 : -0.0));
  }
  return v;
}

// The element types of the kernel: the volume's values converted (features
// stay nonzero: 0.25 becomes 1 in the integer types, -1 wraps).
std::vector<unsigned char> as_pixels(const Volume& v, PixelType type) {
  std::vector<unsigned char> bytes;
  auto put = [&](auto x) {
    const auto* b = reinterpret_cast<const unsigned char*>(&x);
    bytes.insert(bytes.end(), b, b + sizeof x);
  };
  for (double value : v.values) {
    const bool feature = nonzero(value);
    switch (type) {
      case PixelType::kDouble: put(value); break;
      case PixelType::kSingle: put(static_cast<float>(value)); break;
      case PixelType::kUInt8: put(static_cast<std::uint8_t>(feature ? 0x80 : 0)); break;
      case PixelType::kUInt16: put(static_cast<std::uint16_t>(feature ? 0x8000 : 0)); break;
      case PixelType::kUInt32: put(static_cast<std::uint32_t>(feature ? 1 : 0)); break;
      case PixelType::kUInt64: put(static_cast<std::uint64_t>(feature ? std::uint64_t{1} << 63 : 0)); break;
    }
  }
  return bytes;
}

// Checks a result against brute force: distances exactly (Euclidean: the
// root of the exact minimum, rounded to the output type), indices the
// first minimiser (Euclidean) or a minimiser (the others).
void expect_brute(const Volume& v, const DistanceProblem& problem, const Result& got,
                  const Brute& want) {
  const bool single = problem.distance == DistanceType::kSingle;
  for (int64_t p = 0; p < v.count(); ++p) {
    double d;
    int64_t idx;
    if (want.features.empty()) {
      d = 1.3407807929942596e154;
      idx = corner_pattern(v.sides, p);
    } else {
      d = problem.metric == DistanceMetric::kEuclidean
              ? std::sqrt(static_cast<double>(want.best[p]))
              : static_cast<double>(want.best[p]);
      idx = want.first[p];
    }
    if (single) d = static_cast<float>(d);
    ASSERT_EQ(got.distance[p], d) << "distance at " << p;
    if (problem.index == IndexType::kNone) continue;
    if (problem.metric == DistanceMetric::kEuclidean || want.features.empty()) {
      ASSERT_EQ(got.index[p], idx) << "index at " << p;
    } else {
      // a feature at the distance
      ASSERT_GE(got.index[p], 0);
      ASSERT_LT(got.index[p], v.count());
      ASSERT_TRUE(nonzero(v.values[got.index[p]])) << "index at " << p;
      ASSERT_EQ(metric_value(problem.metric, coordinates(v.sides, p),
                             coordinates(v.sides, got.index[p])),
                want.best[p])
          << "index at " << p;
    }
  }
}

const std::vector<std::vector<int64_t>> kShapes = {
    {1},          {7},          {1, 1},       {1, 9},       {9, 1},        {5, 6},
    {4, 1, 6},    {1, 5, 7},    {1, 1, 8},    {6, 5, 1},    {3, 4, 5},     {7, 2, 9},
    {2, 9, 2},    {5, 5, 5},    {9, 8, 1, 3}, {3, 1, 4, 2}, {2, 3, 2, 3, 2}, {13, 3},
    {3, 13},      {1, 1, 1},    {11, 6, 4},
};

TEST(DistanceTransform, EveryMetricShapeAndOutputMatchesBruteForce) {
  std::mt19937_64 rng(2026);
  const double densities[] = {0.0, 0.03, 0.3, 0.9, 1.0};
  const DistanceMetric metrics[] = {DistanceMetric::kEuclidean, DistanceMetric::kCityBlock,
                                    DistanceMetric::kChessboard};
  const IndexType indices[] = {IndexType::kDoubleFromZero, IndexType::kUInt32FromOne,
                               IndexType::kUInt64FromOne, IndexType::kNone};
  int trial = 0;
  for (const auto& shape : kShapes) {
    for (double density : densities) {
      for (int repeat = 0; repeat < 3; ++repeat, ++trial) {
        const Volume v = random_volume(rng, shape, density);
        for (DistanceMetric metric : metrics) {
          const Brute want = brute_force(v, metric);
          DistanceProblem problem;
          problem.sides = shape;
          problem.metric = metric;
          problem.rule = PixelRule::kNonzero;
          problem.distance = trial % 2 ? DistanceType::kSingle : DistanceType::kDouble;
          problem.index = indices[trial % 4];
          const PixelType pixel = static_cast<PixelType>(trial % 6);
          problem.pixel = pixel;
          const std::vector<unsigned char> image = as_pixels(v, pixel);
          SCOPED_TRACE(::testing::Message()
                       << "trial " << trial << " metric " << static_cast<int>(metric)
                       << " pixel " << static_cast<int>(pixel) << " elements " << v.count());
          const Result got = run(problem, image.data());
          expect_brute(v, problem, got, want);
          // split into ranges: the same bits
          const Result parts = run(problem, image.data(), 1 + trial % 3, &rng);
          ASSERT_EQ(parts.distance, got.distance);
          ASSERT_EQ(parts.index, got.index);
        }
      }
    }
  }
}

// Larger images whose density changes across them, so that along one line
// of the later passes some stretches lie near features and others far:
// lines and blocks of lines that the outward search decides, that give it
// up midway, that skip it after a sparse stretch, and whole blocks of
// lines swept together, beside partial blocks at the edge.
TEST(DistanceTransform, ImagesOfChangingDensityMatchBruteForce) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct Pattern {
    const char* name;
    double (*density)(double row, double column);  // both in [0, 1)
  };
  const Pattern patterns[] = {
      {"uniform dense", [](double, double) { return 0.6; }},
      {"uniform quarter", [](double, double) { return 0.27; }},
      {"uniform sparse", [](double, double) { return 0.04; }},
      {"dense left, empty right", [](double, double c) { return c < 0.5 ? 0.7 : 0.0; }},
      {"empty band in the middle", [](double, double c) { return c > 0.3 && c < 0.8 ? 0.0 : 0.5; }},
      {"rising with the column", [](double, double c) { return c * c; }},
      {"dense top rows only", [](double r, double) { return r < 0.3 ? 0.8 : 0.01; }},
  };
  const std::vector<std::vector<int64_t>> shapes = {{37, 41}, {64, 29}, {8, 70}, {6, 45, 3}};
  const IndexType indices[] = {IndexType::kDoubleFromZero, IndexType::kUInt32FromOne,
                               IndexType::kUInt64FromOne, IndexType::kNone};
  int trial = 0;
  for (const auto& shape : shapes) {
    for (const Pattern& pattern : patterns) {
      Volume v{shape, {}};
      const int64_t rows = shape[0], columns = shape[1];
      int64_t count = 1;
      for (int64_t side : shape) count *= side;
      for (int64_t p = 0; p < count; ++p) {
        const double row = static_cast<double>(p % rows) / static_cast<double>(rows);
        const double column = static_cast<double>(p / rows % columns) / static_cast<double>(columns);
        v.values.push_back(unit(rng) < pattern.density(row, column) ? 1.0 : 0.0);
      }
      const Brute want = brute_force(v, DistanceMetric::kEuclidean);
      for (int output = 0; output < 4; ++output, ++trial) {
        DistanceProblem problem;
        problem.sides.assign(v.sides.begin(), v.sides.end());
        problem.pixel = PixelType::kDouble;
        problem.distance = output % 2 ? DistanceType::kSingle : DistanceType::kDouble;
        problem.index = indices[(output + trial / 4) % 4];
        SCOPED_TRACE(::testing::Message() << pattern.name << ", sides " << shape[0] << " x "
                                          << shape[1] << ", output " << output);
        const Result got = run(problem, v.values.data());
        expect_brute(v, problem, got, want);
        const Result parts = run(problem, v.values.data(), 2, &rng);
        ASSERT_EQ(parts.distance, got.distance);
        ASSERT_EQ(parts.index, got.index);
      }
    }
  }
}

// Thresholds on floating elements: !(threshold > x), NaN and +Inf features,
// -Inf not; the nonzero rule on -0.0 and NaN.
TEST(DistanceTransform, PixelRulesOnFloatingElements) {
  struct Case {
    PixelRule rule;
    double values[4];
    double distance[4];
  };
  // just below 0.5 in single, and so in double
  const double below = std::nextafter(0.5f, 0.0f);
  const Case cases[] = {
      {PixelRule::kAtLeast, {0.5, below, -kInf, 0.0}, {0, 1, 2, 3}},
      {PixelRule::kAtLeast, {below, kNaN, below, kInf}, {1, 0, 1, 0}},
      {PixelRule::kNonzero, {-0.0, kNaN, 0.0, -kInf}, {1, 0, 1, 0}},
      {PixelRule::kNonzero, {1e-300, 0.0, 0.0, 0.0}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    for (PixelType pixel : {PixelType::kDouble, PixelType::kSingle}) {
      DistanceProblem problem;
      problem.sides = {4};
      problem.rule = c.rule;
      problem.pixel = pixel;
      std::vector<float> singles(c.values, c.values + 4);
      const void* image = pixel == PixelType::kDouble ? static_cast<const void*>(c.values)
                                                      : static_cast<const void*>(singles.data());
      if (pixel == PixelType::kSingle && c.values[0] == 1e-300) continue;  // 0 in single
      const Result got = run(problem, image);
      for (int q = 0; q < 4; ++q) EXPECT_EQ(got.distance[q], c.distance[q]) << q;
    }
  }
}

// The 2-D case through the N-D kernel gives the 2-D entry's bits, on images
// that take every arithmetic width and block edge.
TEST(DistanceTransform, TwoAxesGiveTheTwoDimensionalEntrysBits) {
  std::mt19937_64 rng(11);
  const std::pair<int64_t, int64_t> shapes[] = {{1, 1}, {1, 40}, {40, 1}, {5, 7},
                                                {64, 64}, {130, 33}, {3, 500}};
  for (auto [m, n] : shapes) {
    for (double density : {0.0, 0.01, 0.5}) {
      std::vector<double> image(static_cast<size_t>(m * n));
      std::uniform_real_distribution<double> unit(0.0, 1.0);
      for (double& x : image) x = unit(rng) < density ? 0.75 : 0.25;
      std::vector<double> d2(image.size()), i2(image.size());
      TransformWorkspace workspace;
      init_workspace(workspace, m, n, true);
      envelope_transform(workspace, image.data(), 0.5, d2.data(), i2.data());
      DistanceProblem problem;
      problem.sides = {m, n};
      problem.index = IndexType::kDoubleFromZero;
      const Result nd = run(problem, image.data());
      for (size_t p = 0; p < image.size(); ++p) {
        ASSERT_EQ(std::memcmp(&nd.distance[p], &d2[p], 8), 0) << p;
        ASSERT_EQ(static_cast<double>(nd.index[p]), i2[p]) << p;
      }
    }
  }
}

// Double distances of an image, with each index type or none, and single
// ones with an index: the plan takes the gaps along the rows first and the
// envelopes along the columns.
// Against brute force (with an index, the nearest feature of the smallest
// linear index: ties between a feature to the left and one above, which the
// envelope along a column alone would give to the row above, are in every
// image of half density) and against the passes taken by axis, on bands of
// every raggedness (images of fewer rows than a band, one, two and three
// bands with ragged ends), rows and columns without features, tie-heavy
// lattices and mirrored pairs, every pixel type and both rules, split into
// ranges.
TEST(DistanceTransform, RowsFirstPlanMatchesBruteForceAndTheAxisOrder) {
  std::mt19937_64 rng(31);
  const std::pair<int64_t, int64_t> shapes[] = {{2, 2},  {2, 9},  {7, 3},  {8, 8},  {9, 12},
                                                {16, 5}, {17, 21}, {31, 4}, {32, 3}, {33, 6},
                                                {40, 2}, {64, 3}, {71, 5}, {3, 40}, {65, 13}};
  const IndexType indices[] = {IndexType::kNone, IndexType::kDoubleFromZero,
                               IndexType::kUInt32FromOne, IndexType::kUInt64FromOne};
  int trial = 0;
  for (auto [m, n] : shapes) {
    for (double density : {0.0, 0.02, 0.15, 0.5, 1.0}) {
      for (int repeat = 0; repeat < 4; ++repeat, ++trial) {
        Volume v = random_volume(rng, {m, n}, density);
        if (repeat >= 1 && density > 0) for (double& x : v.values) x = 0.0;
        if (repeat == 1 && density > 0) {
          // a single feature: most rows and all but one column without any
          v.values[rng() % v.values.size()] = 1.0;
        } else if (repeat == 2 && density > 0) {
          // a lattice of steps a down and b across (equal steps give the
          // most ties), its corner somewhere in the first cell
          const int64_t a = 1 + static_cast<int64_t>(rng() % 4);
          const int64_t b = rng() % 2 ? a : 1 + static_cast<int64_t>(rng() % 4);
          const auto r0 = static_cast<int64_t>(rng() % static_cast<uint64_t>(a));
          const auto c0 = static_cast<int64_t>(rng() % static_cast<uint64_t>(b));
          for (int64_t c = c0; c < n; c += b) {
            for (int64_t r = r0; r < m; r += a) v.values[r + m * c] = 1.0;
          }
        } else if (repeat == 3 && density > 0) {
          // pairs mirrored about a pixel: one to its left and one above,
          // or two in a column either side of it, one row in three empty
          for (int64_t c = 1; c + 1 < n; c += 3) {
            for (int64_t r = 1; r + 1 < m; r += 3) {
              if ((r / 3) % 3 == 2) continue;
              v.values[(r - 1) + m * c] = 1.0;
              const int64_t down = rng() % 2 ? 1 : 0, left = rng() % 2 ? 1 : 0;
              v.values[r + down + m * (c - left)] = 1.0;
            }
          }
        }
        const Brute want = brute_force(v, DistanceMetric::kEuclidean);
        DistanceProblem problem;
        problem.sides = {m, n};
        problem.index = indices[(trial / 6) % 4];
        problem.distance = problem.index != IndexType::kNone && trial % 5 == 2
                               ? DistanceType::kSingle
                               : DistanceType::kDouble;
        const PixelType pixel = static_cast<PixelType>(trial % 6);
        problem.pixel = pixel;
        problem.rule = pixel == PixelType::kDouble && trial % 12 == 6 ? PixelRule::kAtLeast
                                                                       : PixelRule::kNonzero;
        problem.threshold = -1e300;  // kAtLeast: every value but -Inf and below is a feature
        Volume as_read = v;
        if (problem.rule == PixelRule::kAtLeast) {
          for (double& x : as_read.values) x = x == -kInf ? 0.0 : 1.0;
        }
        const std::vector<unsigned char> image = as_pixels(v, pixel);
        SCOPED_TRACE(::testing::Message() << "trial " << trial << " " << m << " x " << n);
        ASSERT_TRUE(DistancePlan(problem).rows_first());
        const Result got = run(problem, image.data());
        expect_brute(as_read, problem, got,
                     problem.rule == PixelRule::kAtLeast
                         ? brute_force(as_read, DistanceMetric::kEuclidean)
                         : want);
        const Result parts = run(problem, image.data(), 1 + trial % 3, &rng);
        ASSERT_EQ(parts.distance, got.distance);
        ASSERT_EQ(parts.index, got.index);
        problem.passes_by_axis = true;
        ASSERT_FALSE(DistancePlan(problem).rows_first());
        const Result by_axis = run(problem, image.data());
        for (size_t p = 0; p < got.distance.size(); ++p) {
          ASSERT_EQ(std::memcmp(&got.distance[p], &by_axis.distance[p], 8), 0) << p;
        }
        ASSERT_EQ(got.index, by_axis.index);
      }
    }
  }
  // With an index only while the keys' levels K (m^2 + n^2) stay below
  // 2^51, K the power of two above the last column; without one, for any
  // such side.
  DistanceProblem problem;
  problem.index = IndexType::kDoubleFromZero;
  for (auto [m, n, keys] : {std::tuple<int64_t, int64_t, bool>{2, 2, true},
                            {3, (int64_t{1} << 16) + 1, true},  // K = 2^17, levels near 2^49
                            {3, (int64_t{1} << 17), false},     // K = 2^17, levels reach 2^51
                            {(int64_t{1} << 25), 2, false}}) {
    problem.sides = {m, n};
    const DistancePlan plan(problem);
    EXPECT_EQ(plan.rows_first(), keys) << m << " x " << n;
    EXPECT_EQ(plan.row_key_bits() > 0, keys) << m << " x " << n;
    problem.index = IndexType::kNone;
    EXPECT_TRUE(DistancePlan(problem).rows_first()) << m << " x " << n;
    EXPECT_EQ(DistancePlan(problem).row_key_bits(), 0);
    problem.index = IndexType::kDoubleFromZero;
  }
  // Not for single distances without an index, spacing, the other metrics
  // or a third axis.
  problem.index = IndexType::kNone;
  problem.sides = {5, 6};
  problem.distance = DistanceType::kSingle;
  EXPECT_FALSE(DistancePlan(problem).rows_first());
  problem.distance = DistanceType::kDouble;
  problem.spacing = {1.0, 1.0};
  EXPECT_FALSE(DistancePlan(problem).rows_first());
  problem.spacing.clear();
  problem.metric = DistanceMetric::kCityBlock;
  EXPECT_FALSE(DistancePlan(problem).rows_first());
  problem.metric = DistanceMetric::kEuclidean;
  problem.sides = {5, 6, 2};
  EXPECT_FALSE(DistancePlan(problem).rows_first());
}

// Squared lengths of 2^32 and more cannot sit in a single output's slots:
// the plan keeps them in scratch, with the same results as doubles give.
TEST(DistanceTransform, SingleOutputsBeyondNarrowSlotsUseScratch) {
  DistanceProblem problem;
  problem.sides = {70000, 2, 2};
  problem.distance = DistanceType::kSingle;
  problem.index = IndexType::kUInt32FromOne;
  EXPECT_EQ(DistancePlan(problem).scratch_bytes_per_element(), 8);
  problem.sides = {600, 600, 2};
  EXPECT_EQ(DistancePlan(problem).scratch_bytes_per_element(), 0);
  problem.sides = {70000, 2, 2};
  std::vector<double> image(280000, 0.0);
  image[0] = 1.0;             // (0, 0, 0)
  image[69999 + 70000 * 3] = 1.0;  // (69999, 1, 1)
  const Result single = run(problem, image.data());
  problem.distance = DistanceType::kDouble;
  const Result wide = run(problem, image.data());
  for (size_t p = 0; p < image.size(); ++p) {
    ASSERT_EQ(single.distance[p], static_cast<double>(static_cast<float>(wide.distance[p]))) << p;
    ASSERT_EQ(single.index[p], wide.index[p]) << p;
  }
  EXPECT_EQ(wide.distance[34999], std::sqrt(34999.0 * 34999.0));
  EXPECT_EQ(wide.distance[35000], std::sqrt(34999.0 * 34999.0 + 2.0));
}

// Spacing: against a long double brute force over every feature.
long double spaced_length(const std::vector<int64_t>& a, const std::vector<int64_t>& b,
                          const std::vector<double>& spacing) {
  long double sum = 0;
  for (size_t k = 0; k < a.size(); ++k) {
    const long double d = static_cast<long double>(spacing[k]) * static_cast<long double>(a[k] - b[k]);
    sum += d * d;
  }
  return std::sqrt(sum);
}

double ulps_apart(double a, double b) {
  return std::fabs(a - b) / (std::nextafter(std::max(a, b), kInf) - std::max(a, b));
}

TEST(DistanceTransform, SpacingWithinTwoUlpOfLongDoubleBruteForce) {
  std::mt19937_64 rng(777);
  const std::vector<std::vector<double>> spacings = {
      {0.1, 0.3, 0.7}, {1.0, 1.0, 1.0}, {3.0, 0.5, 0.25}, {1e-90, 3e-90, 2e-90},
      {1e90, 1e90, 7e89}, {0.9, 1.1, 40.0}, {1.0 / 3, 2.0 / 3, 1.0}};
  const std::vector<std::vector<int64_t>> shapes = {{6, 5, 4}, {1, 8, 5}, {9, 1, 1},
                                                    {7, 6, 1}, {2, 2, 9}};
  double worst = 0;
  for (const auto& spacing_all : spacings) {
    for (const auto& shape : shapes) {
      for (double density : {0.05, 0.4}) {
        const Volume v = random_volume(rng, shape, density);
        DistanceProblem problem;
        problem.sides = shape;
        problem.spacing = spacing_all;
        problem.rule = PixelRule::kNonzero;
        problem.index = IndexType::kDoubleFromZero;
        const Result got = run(problem, v.values.data());
        const Result parts = run(problem, v.values.data(), 2, &rng);
        ASSERT_EQ(parts.distance, got.distance);
        ASSERT_EQ(parts.index, got.index);
        const Brute any = brute_force(v, DistanceMetric::kEuclidean);
        if (any.features.empty()) continue;
        for (int64_t p = 0; p < v.count(); ++p) {
          const auto c = coordinates(v.sides, p);
          long double nearest = std::numeric_limits<long double>::infinity();
          for (const auto& f : any.features) nearest = std::min(nearest, spaced_length(c, f, spacing_all));
          ASSERT_TRUE(nonzero(v.values[got.index[p]])) << p;
          const long double chosen = spaced_length(c, coordinates(v.sides, got.index[p]), spacing_all);
          // the distance reported is the chosen feature's, within 2 ulp
          const double apart = ulps_apart(got.distance[p], static_cast<double>(chosen));
          worst = std::max(worst, apart);
          ASSERT_LE(apart, 2.0) << p;
          // and the chosen feature is a nearest one up to that rounding
          ASSERT_LE(ulps_apart(static_cast<double>(chosen), static_cast<double>(nearest)), 2.0) << p;
        }
      }
    }
  }
  EXPECT_LE(worst, 1.0);  // one rounding of the sum and one of the root
}

// One feature at the origin of a volume under random spacings: hundreds of
// thousands of distances, each within one ulp of the long double one (the
// sum rounded once, the root once); sums formed in double would stray to
// two.
TEST(DistanceTransform, SpacedDistancesWithinOneUlpDensely) {
  std::mt19937_64 rng(91);
  std::uniform_real_distribution<double> length(0.1, 10.0);
  for (int trial = 0; trial < 4; ++trial) {
    DistanceProblem problem;
    problem.sides = {61, 59, 60};
    problem.spacing = {length(rng), length(rng), length(rng)};
    problem.rule = PixelRule::kNonzero;
    std::vector<double> image(61 * 59 * 60, 0.0);
    image[0] = 1.0;
    const Result got = run(problem, image.data());
    double worst = 0;
    for (int64_t p = 0; p < static_cast<int64_t>(image.size()); ++p) {
      const auto c = coordinates(problem.sides, p);
      const double want = static_cast<double>(spaced_length(c, {0, 0, 0}, problem.spacing));
      if (want == 0) continue;
      worst = std::max(worst, ulps_apart(got.distance[p], want));
    }
    EXPECT_LE(worst, 1.01) << "trial " << trial;
  }
}

// Where every product and sum is exact in double (dyadic spacings, small
// offsets), the distance is the correctly rounded root of the exact value,
// and unit spacing gives the unit transform's bits.
TEST(DistanceTransform, ExactSpacingIsCorrectlyRounded) {
  std::mt19937_64 rng(5);
  for (const auto& spacing : std::vector<std::vector<double>>{{0.5, 2.0, 0.25}, {1.0, 1.0, 1.0}, {3.0, 1.5, 6.0}}) {
    const Volume v = random_volume(rng, {7, 6, 5}, 0.1);
    DistanceProblem problem;
    problem.sides = v.sides;
    problem.rule = PixelRule::kNonzero;
    problem.index = IndexType::kDoubleFromZero;
    const Result unit = run(problem, v.values.data());
    problem.spacing = spacing;
    const Result got = run(problem, v.values.data());
    const Brute any = brute_force(v, DistanceMetric::kEuclidean);
    for (int64_t p = 0; p < v.count(); ++p) {
      const auto c = coordinates(v.sides, p);
      double best = kInf;
      for (size_t f = 0; f < any.features.size(); ++f) {
        double sum = 0;  // exact: dyadic products of small integers
        for (size_t k = 0; k < c.size(); ++k) {
          const double d = spacing[k] * static_cast<double>(c[k] - any.features[f][k]);
          sum += d * d;
        }
        best = std::min(best, sum);
      }
      ASSERT_EQ(got.distance[p], std::sqrt(best)) << p;
      if (spacing[0] == 1.0) {
        ASSERT_EQ(got.distance[p], unit.distance[p]) << p;
        ASSERT_EQ(got.index[p], unit.index[p]) << p;
      }
    }
  }
}

TEST(DistanceTransform, RefusedProblems) {
  struct Case {
    std::vector<int64_t> sides;
    std::vector<double> spacing;
    DistanceMetric metric;
    PixelType pixel;
    PixelRule rule;
    bool refused;
  };
  const auto E = DistanceMetric::kEuclidean, C = DistanceMetric::kCityBlock;
  const auto D = PixelType::kDouble, U = PixelType::kUInt8;
  const auto A = PixelRule::kAtLeast, N = PixelRule::kNonzero;
  const Case cases[] = {
      {{}, {}, E, D, A, true},                               // no axis
      {{3, 4}, {1.0}, E, D, A, true},                        // spacing count
      {{3, 4}, {1.0, 2.0}, C, D, A, true},                   // spacing with city-block
      {{3, 4}, {1.0, 0.0}, E, D, A, true},                   // zero spacing
      {{3, 4}, {1.0, -1.0}, E, D, A, true},                  // negative
      {{3, 4}, {1.0, kNaN}, E, D, A, true},                  // NaN
      {{3, 4}, {1.0, kInf}, E, D, A, true},                  // infinite
      {{3, 4}, {1.0, 1e101}, E, D, A, true},                 // too large
      {{3, 4}, {1.0, 1e-101}, E, D, A, true},                // too small
      {{3, 4}, {1e100, 1e-100}, E, D, A, false},             // the range's ends
      {{3, 4}, {}, E, U, A, true},                           // threshold on integers
      {{3, 4}, {}, E, U, N, false},
      {{100000000, 100000000, 2}, {}, E, D, N, true},        // squared partial diagonal 2^53.2
      {{67108864, 2, 2}, {}, E, D, N, false},                // below 2^53
      {{100000000, 1, 100000000}, {}, E, D, N, false},       // two long axes: gaps only
  };
  for (const Case& c : cases) {
    DistanceProblem problem;
    problem.sides = c.sides;
    problem.spacing = c.spacing;
    problem.metric = c.metric;
    problem.pixel = c.pixel;
    problem.rule = c.rule;
    EXPECT_EQ(distance_problem_refusal(problem) != nullptr, c.refused)
        << c.sides.size() << " axes, spacing " << c.spacing.size();
    if (c.refused) {
      EXPECT_THROW(DistancePlan plan(problem), std::invalid_argument);
    }
  }
}

TEST(DistanceTransform, EmptyArraysHaveNoPasses) {
  for (const auto& sides : std::vector<std::vector<int64_t>>{{0}, {0, 3}, {4, 0, 2}, {2, 3, 0}}) {
    DistanceProblem problem;
    problem.sides = sides;
    EXPECT_EQ(DistancePlan(problem).passes(), 0);
    for (int axis = 0; axis < static_cast<int>(sides.size()); ++axis) {
      EXPECT_EQ(DistancePlan(problem).items(axis), 0) << axis;
    }
    double out = -7;
    distance_transform(DistancePlan(problem), DistanceArrays{nullptr, &out, nullptr});
    EXPECT_EQ(out, -7);
  }
}

TEST(DistanceTransform, HasFeatureStopsAtTheFirst) {
  DistanceProblem problem;
  problem.pixel = PixelType::kUInt16;
  problem.rule = PixelRule::kNonzero;
  const std::uint16_t values[] = {0, 0, 3, 0};
  EXPECT_TRUE(has_feature(problem, values, 4));
  EXPECT_FALSE(has_feature(problem, values, 2));
  problem.pixel = PixelType::kDouble;
  problem.rule = PixelRule::kAtLeast;
  const double doubles[] = {0.25, -kInf, kNaN};
  EXPECT_FALSE(has_feature(problem, doubles, 2));
  EXPECT_TRUE(has_feature(problem, doubles, 3));
}

}  // namespace
}  // namespace hullkit
