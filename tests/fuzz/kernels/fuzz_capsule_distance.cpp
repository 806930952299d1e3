// capsule_signed_distance and its batch form capsule_signed_distances in
// 0 to 6 dimensions. For every input: no undefined behaviour, and the batch
// gives the single-point result bit for bit (any NaN for a NaN). For finite
// well-formed Capsules: no NaN, the sign and the outside distance agree with
// the union-of-balls view of the hull, a point inside is at least as deep as
// that view says, and in one dimension the result is the signed distance to
// the interval [min(c − r), max(c + r)].

#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "geometry/capsule_distance.h"
#include "geometry/capsule_distance_batch.h"
#include "geometry/internal/vector_sums.h"

using namespace hullkit;
using namespace hullkit::fuzz;

namespace {

bool same_result(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool arbitrary = in.ConsumeBool();
  const bool coarse = in.ConsumeBool();
  const std::size_t d = in.ConsumeIntegralInRange<std::size_t>(0, 6);
  const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 9);
  auto value = [&] { return arbitrary ? any_double(in) : grid_value(in, coarse); };
  std::vector<double> c1(d), c2(d), points(d * n);
  for (double& x : c1) x = value();
  for (double& x : c2) x = value();
  double r1, r2;
  if (arbitrary) {
    r1 = any_double(in), r2 = any_double(in);
  } else {
    r1 = in.ConsumeIntegralInRange<int>(0, 500) / 100.0;
    r2 = in.ConsumeIntegralInRange<int>(0, 500) / 100.0;
  }
  for (std::size_t j = 0; j < n; ++j) {
    double* p = points.data() + d * j;
    if (!arbitrary && in.ConsumeBool()) {
      // On the axis line, at a centre included.
      const double t = in.ConsumeIntegralInRange<int>(-4, 12) / 8.0;
      for (std::size_t i = 0; i < d; ++i) p[i] = c1[i] + t * (c2[i] - c1[i]);
    } else {
      for (std::size_t i = 0; i < d; ++i) p[i] = value();
    }
  }

  std::vector<double> batch(n);
  capsule_signed_distances(c1.data(), c2.data(), r1, r2, points.data(), d, n, batch.data());
  std::vector<double> single(n);
  for (std::size_t j = 0; j < n; ++j) {
    single[j] = capsule_signed_distance(c1.data(), c2.data(), r1, r2, points.data() + d * j, d);
    check(same_result(batch[j], single[j]), "batch equals single point bit for bit", batch[j],
          single[j]);
  }
  if (arbitrary || d == 0) return 0;

  const double centre_distance = vector_distance(c1.data(), c2.data(), d);
  if (!(centre_distance > std::fabs(r1 - r2) + 0.05)) return 0;
  double scale = 1 + std::max(r1, r2);
  for (double x : c1) scale = std::max(scale, 1 + std::fabs(x));
  for (double x : c2) scale = std::max(scale, 1 + std::fabs(x));
  const double slope =
      centre_distance / std::sqrt(centre_distance * centre_distance - (r1 - r2) * (r1 - r2));
  for (std::size_t j = 0; j < n; ++j) {
    const double* p = points.data() + d * j;
    describe_input = [&, j] {
      print_values("c1", c1.data(), d), print_values("c2", c2.data(), d);
      std::fprintf(stderr, "  r1 = %.17g, r2 = %.17g\n", r1, r2);
      print_values("p", points.data() + d * j, d);
    };
    double point_scale = scale;
    for (std::size_t i = 0; i < d; ++i) point_scale = std::max(point_scale, 1 + std::fabs(p[i]));
    const double tol = 1e-9 * point_scale * slope;
    const double distance = single[j];
    check(!std::isnan(distance), "no NaN for a well-formed Capsule", distance, 0);
    if (d == 1) {
      const double lo = std::min(c1[0] - r1, c2[0] - r2), hi = std::max(c1[0] + r1, c2[0] + r2);
      const double expected = p[0] < lo ? lo - p[0] : p[0] > hi ? p[0] - hi
                                                                : -std::min(p[0] - lo, hi - p[0]);
      check(std::fabs(distance - expected) <= tol, "one dimension: distance to the interval",
            distance, expected);
      continue;
    }
    const double gap = two_ball_union_gap(c1.data(), c2.data(), r1, r2, p, d);
    if (gap > tol) {
      check(std::fabs(distance - gap) <= tol, "outside distance of the hull", distance, gap);
    } else if (gap < -tol) {
      check(distance < 0, "a point inside the hull gets a negative distance", distance, gap);
      check(-distance >= -gap - tol, "a point inside the hull is at least that deep", distance,
            gap);
    }
  }
  return 0;
}
