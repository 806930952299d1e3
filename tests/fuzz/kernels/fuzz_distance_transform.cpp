// The N-D distance transform on tiny arrays of one to four axes against
// brute force, exactly: every metric, single and double distances, 1-based
// indices of both widths, 0-based double ones or none, every element type
// (images of two axes up to 70 rows: one to three bands of the rows-first
// plan, which must also give the bits of the passes taken by axis). Euclidean distances are the square
// roots of the least squared offsets, rounded to the output type, with the
// smallest linear index among the nearest; city-block and chessboard ones
// the exact metric, with the index of a feature at that distance. Passes
// run in two ranges each, the second first, each with its own workspace,
// give the same bits as the whole transform.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "fuzz_support.h"
#include "imaging/distance_transform.h"

using namespace hullkit;
using namespace hullkit::fuzz;

namespace {

std::vector<std::int64_t> coordinates(const std::vector<std::int64_t>& sides, std::int64_t p) {
  std::vector<std::int64_t> c(sides.size());
  for (std::size_t k = 0; k < sides.size(); ++k) {
    c[k] = p % sides[k];
    p /= sides[k];
  }
  return c;
}

std::int64_t metric(DistanceMetric m, const std::vector<std::int64_t>& a,
                    const std::vector<std::int64_t>& b) {
  std::int64_t v = 0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    const std::int64_t d = a[k] > b[k] ? a[k] - b[k] : b[k] - a[k];
    if (m == DistanceMetric::kEuclidean) v += d * d;
    if (m == DistanceMetric::kCityBlock) v += d;
    if (m == DistanceMetric::kChessboard) v = std::max(v, d);
  }
  return v;
}

// The distances and 0-based indices of a transform, read from its outputs.
void read(const DistanceProblem& p, const std::vector<unsigned char>& d,
          const std::vector<unsigned char>& i, std::int64_t n, std::vector<double>& dist,
          std::vector<std::int64_t>& idx) {
  for (std::int64_t e = 0; e < n; ++e) {
    if (p.distance == DistanceType::kDouble) {
      std::memcpy(&dist[e], &d[8 * e], 8);
    } else {
      float f;
      std::memcpy(&f, &d[4 * e], 4);
      dist[e] = f;
    }
    if (p.index == IndexType::kNone) {
      idx[e] = -1;
    } else if (p.index == IndexType::kDoubleFromZero) {
      double v;
      std::memcpy(&v, &i[8 * e], 8);
      idx[e] = static_cast<std::int64_t>(v);
    } else if (p.index == IndexType::kUInt32FromOne) {
      std::uint32_t v;
      std::memcpy(&v, &i[4 * e], 4);
      idx[e] = static_cast<std::int64_t>(v) - 1;
    } else {
      std::uint64_t v;
      std::memcpy(&v, &i[8 * e], 8);
      idx[e] = static_cast<std::int64_t>(v) - 1;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  DistanceProblem problem;
  const int axes = in.ConsumeIntegralInRange<int>(1, 4);
  for (int k = 0; k < axes; ++k) {
    const std::int64_t longest = axes == 1 ? 60 : axes == 2 ? (k == 0 ? 70 : 12) : 7;
    problem.sides.push_back(in.ConsumeIntegralInRange<std::int64_t>(0, longest));
  }
  problem.metric = static_cast<DistanceMetric>(in.ConsumeIntegralInRange<int>(0, 2));
  problem.distance = in.ConsumeBool() ? DistanceType::kSingle : DistanceType::kDouble;
  const IndexType index_types[] = {IndexType::kUInt32FromOne, IndexType::kUInt64FromOne,
                                   IndexType::kNone, IndexType::kDoubleFromZero};
  problem.index = index_types[in.ConsumeIntegralInRange<int>(0, 3)];
  const bool with_index = problem.index != IndexType::kNone;
  problem.rule = PixelRule::kNonzero;
  const bool bytes = in.ConsumeBool();
  problem.pixel = bytes ? PixelType::kUInt8 : PixelType::kDouble;
  const DistancePlan plan(problem);
  const std::int64_t n = plan.elements();
  // half density, seeded pixels, once a short input's bytes run out (the
  // provider then gives zeros and false)
  const int density = in.ConsumeIntegralInRange<int>(0, 255) ^ 128;
  const double values[] = {1.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(), 1e-300, -0.0};
  std::vector<double> image(static_cast<std::size_t>(n));
  std::vector<std::uint8_t> image_bytes(static_cast<std::size_t>(n));
  // each element from the input's bytes, or, for images larger than short
  // inputs describe (whose pixels would all be alike once the bytes run
  // out), from a generator seeded by the input: half density gives ties
  // between equally near features everywhere
  const bool seeded = !in.ConsumeBool();
  std::mt19937_64 generator(in.ConsumeIntegral<std::uint64_t>());
  auto next = [&](int low, int high) {
    if (!seeded) return in.ConsumeIntegralInRange<int>(low, high);
    return low + static_cast<int>(generator() % static_cast<std::uint64_t>(high - low + 1));
  };
  for (std::int64_t e = 0; e < n; ++e) {
    const bool feature = next(0, 255) < density;
    image[e] = feature ? values[next(0, 4)] : (next(0, 1) ? 0.0 : -0.0);
    image_bytes[e] = feature ? static_cast<std::uint8_t>(next(1, 255)) : 0;
  }
  const void* pixels = bytes ? static_cast<const void*>(image_bytes.data()) : image.data();
  auto is_feature = [&](std::int64_t e) { return bytes ? image_bytes[e] != 0 : image[e] != 0.0; };

  describe_input = [&] {
    std::fprintf(stderr, "  sides");
    for (std::int64_t s : problem.sides) std::fprintf(stderr, " %lld", static_cast<long long>(s));
    std::fprintf(stderr, ", metric %d, %s distances, features:", static_cast<int>(problem.metric),
                 problem.distance == DistanceType::kSingle ? "single" : "double");
    for (std::int64_t e = 0; e < n; ++e) {
      if (is_feature(e)) std::fprintf(stderr, " %lld", static_cast<long long>(e));
    }
    std::fprintf(stderr, "\n");
  };

  const std::size_t db = problem.distance == DistanceType::kDouble ? 8 : 4;
  const std::size_t ib = problem.index == IndexType::kUInt32FromOne ? 4 : 8;
  std::vector<unsigned char> d(static_cast<std::size_t>(n) * db + 1, 0xA5);
  std::vector<unsigned char> i(static_cast<std::size_t>(n) * ib + 1, 0xA5);
  distance_transform(plan, DistanceArrays{pixels, d.data(), with_index ? i.data() : nullptr});
  std::vector<unsigned char> sd(d.size(), 0x5A), si(i.size(), 0x5A);
  for (int pass = 0; pass < plan.passes(); ++pass) {
    const std::int64_t items = plan.items(pass);
    const std::int64_t cut = in.ConsumeIntegralInRange<std::int64_t>(0, items);
    for (auto [first, last] : {std::pair<std::int64_t, std::int64_t>{cut, items}, {0, cut}}) {
      DistanceWorkspace workspace(plan);
      distance_pass(plan, workspace, pass, first, last,
                    DistanceArrays{pixels, sd.data(), with_index ? si.data() : nullptr});
    }
  }
  check(std::memcmp(sd.data(), d.data(), n * db) == 0, "distances of the passes run in ranges");
  check(!with_index || std::memcmp(si.data(), i.data(), n * ib) == 0,
        "indices of the passes run in ranges");
  if (plan.rows_first()) {
    DistanceProblem by_axis = problem;
    by_axis.passes_by_axis = true;
    std::vector<unsigned char> ad(d.size(), 0x5A), ai(i.size(), 0x5A);
    distance_transform(DistancePlan(by_axis),
                       DistanceArrays{pixels, ad.data(), with_index ? ai.data() : nullptr});
    check(std::memcmp(ad.data(), d.data(), n * db) == 0, "rows-first distances by axis");
    check(!with_index || std::memcmp(ai.data(), i.data(), n * ib) == 0,
          "rows-first indices by axis");
  }

  std::vector<double> dist(static_cast<std::size_t>(n));
  std::vector<std::int64_t> idx(static_cast<std::size_t>(n));
  read(problem, d, i, n, dist, idx);
  std::vector<std::int64_t> features;
  for (std::int64_t e = 0; e < n; ++e) {
    if (is_feature(e)) features.push_back(e);
  }
  check(has_feature(problem, pixels, n) == !features.empty(), "has_feature");
  if (features.empty()) return 0;  // the no-feature pattern: the kernel tests
  for (std::int64_t e = 0; e < n; ++e) {
    const auto c = coordinates(problem.sides, e);
    std::int64_t best = -1, first = -1;
    for (std::int64_t f : features) {
      const std::int64_t v = metric(problem.metric, c, coordinates(problem.sides, f));
      if (best < 0 || v < best) best = v, first = f;
    }
    double want = problem.metric == DistanceMetric::kEuclidean
                      ? std::sqrt(static_cast<double>(best))
                      : static_cast<double>(best);
    if (problem.distance == DistanceType::kSingle) want = static_cast<float>(want);
    check(dist[e] == want, "distance equals brute force", dist[e], want);
    if (!with_index) continue;
    if (problem.metric == DistanceMetric::kEuclidean) {
      check(idx[e] == first, "index: the first nearest feature", static_cast<double>(idx[e]),
            static_cast<double>(first));
    } else {
      check(idx[e] >= 0 && idx[e] < n && is_feature(idx[e]), "index names a feature",
            static_cast<double>(idx[e]));
      check(metric(problem.metric, c, coordinates(problem.sides, idx[e])) == best,
            "index names a nearest feature", static_cast<double>(idx[e]));
    }
  }
  return 0;
}
