// The distance passes on the pool's threads as the hosts run them: the
// workspaces of host/distance_passes.h (each thread's scratch only for the
// passes it takes), each pass on the workspaces serving it, every pass
// ended before the next. Every thread count gives the bits of the passes
// run in order on one thread. Built again under ThreadSanitizer, which
// sees every write of a pass and every read of the next.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "host/distance_passes.h"
#include "host/parallel_for.h"
#include "imaging/distance_transform.h"

namespace {

using namespace hullkit;

struct Outputs {
  std::vector<double> distance;
  std::vector<std::uint64_t> index;  // wide enough for every index type
};

Outputs outputs_of(const DistancePlan& plan) {
  const auto n = static_cast<std::size_t>(plan.elements());
  return {std::vector<double>(n), std::vector<std::uint64_t>(n)};
}

DistanceArrays arrays_of(const DistancePlan& plan, const std::vector<std::uint8_t>& image,
                         Outputs& out) {
  return {image.data(), out.distance.data(),
          plan.problem().index == IndexType::kNone ? nullptr : out.index.data()};
}

// The passes on `threads` threads, as a module runs them.
void on_threads(const DistancePlan& plan, int threads, const DistanceArrays& arrays) {
  std::vector<DistanceWorkspace> workspaces = host::distance_workspaces(plan, threads);
  for (int pass = 0; pass < plan.passes(); ++pass) {
    const int serving = std::max(1, host::serving_workspaces(workspaces, pass));
    host::parallel_for(host::distance_pass_threads(plan, pass, serving), plan.items(pass),
                       static_cast<std::int64_t>(host::distance_chunk(plan, pass)), nullptr,
                       [&](int worker, std::int64_t first, std::int64_t last) {
                         distance_pass(plan, workspaces[static_cast<std::size_t>(worker)], pass,
                                       first, last, arrays);
                       });
  }
}

// 2-D images of the rows-first plans (distances alone, and keyed with
// every index type), of the plans by axis (single distances, other
// metrics) and a volume, at densities from sparse to dense.
TEST(DistanceThreads, EveryThreadCountGivesTheBitsOfOneThread) {
  struct Case {
    std::vector<std::int64_t> sides;
    DistanceMetric metric;
    DistanceType distance;
    IndexType index;
  };
  const std::vector<Case> cases = {
      {{613, 487}, DistanceMetric::kEuclidean, DistanceType::kDouble, IndexType::kNone},
      {{613, 487}, DistanceMetric::kEuclidean, DistanceType::kDouble, IndexType::kDoubleFromZero},
      {{487, 613}, DistanceMetric::kEuclidean, DistanceType::kDouble, IndexType::kUInt32FromOne},
      {{40, 7001}, DistanceMetric::kEuclidean, DistanceType::kDouble, IndexType::kUInt64FromOne},
      {{613, 487}, DistanceMetric::kEuclidean, DistanceType::kSingle, IndexType::kUInt32FromOne},
      {{613, 487}, DistanceMetric::kCityBlock, DistanceType::kDouble, IndexType::kDoubleFromZero},
      {{70, 61, 53}, DistanceMetric::kEuclidean, DistanceType::kDouble, IndexType::kUInt64FromOne},
  };
  std::mt19937_64 rng(29);
  for (const Case& c : cases) {
    DistanceProblem problem;
    problem.sides = c.sides;
    problem.metric = c.metric;
    problem.pixel = PixelType::kUInt8;
    problem.rule = PixelRule::kNonzero;
    problem.distance = c.distance;
    problem.index = c.index;
    ASSERT_EQ(nullptr, distance_problem_refusal(problem));
    const DistancePlan plan(problem);
    for (double density : {0.002, 0.3}) {
      SCOPED_TRACE(::testing::Message() << c.sides[0] << " x " << c.sides[1] << ", density " << density
                                        << ", rows first " << plan.rows_first());
      std::bernoulli_distribution feature(density);
      std::vector<std::uint8_t> image(static_cast<std::size_t>(plan.elements()));
      for (auto& x : image) x = feature(rng) ? 1 : 0;
      Outputs want = outputs_of(plan);
      distance_transform(plan, arrays_of(plan, image, want));
      for (int threads : {2, 8, 15}) {
        SCOPED_TRACE(threads);
        Outputs got = outputs_of(plan);
        on_threads(plan, threads, arrays_of(plan, image, got));
        EXPECT_EQ(0, std::memcmp(want.distance.data(), got.distance.data(),
                                 want.distance.size() * sizeof(double)));
        EXPECT_EQ(want.index, got.index);
      }
    }
  }
}

}  // namespace
