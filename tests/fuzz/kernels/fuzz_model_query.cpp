// prepare_sphere_model, build_model_hierarchy, nearest_part and
// project_onto_part on small random models. For every input: no undefined
// behaviour. For every model that prepares: the hierarchy's answer is the
// minimum of the parts' own signed distances bit for bit, ties to the
// lowest part number (NaN and part 0 when all are NaN), whatever part is
// tried first, one point at a time and for all the input's points together
// in packets; no part's lower bound exceeds its distance by more than the
// query's margin where the query uses the bounds (not near tiny coordinates); and for a point of
// the grid the surface point of the nearest part is finite and |d| away from it.

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz_support.h"
#include "geometry/internal/constants.h"
#include "geometry/model_hierarchy.h"
#include "geometry/model_query.h"
#include "geometry/sphere_model.h"

using namespace hullkit;
using namespace hullkit::fuzz;

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool coarse = in.ConsumeBool();
  const std::size_t spheres = in.ConsumeIntegralInRange<std::size_t>(1, 7);
  std::vector<double> centres, radii;
  for (std::size_t i = 0; i < spheres; ++i) {
    const Vec3 c = grid_point(in, coarse);
    centres.insert(centres.end(), {c.x, c.y, c.z});
    radii.push_back(std::fabs(grid_value(in, coarse)) / 2);
  }
  auto sphere = [&] { return in.ConsumeIntegralInRange<std::uint32_t>(0, spheres - 1); };
  std::vector<std::uint32_t> capsules, slabs;
  const int capsule_count = in.ConsumeIntegralInRange<int>(0, 4);
  const int slab_count = in.ConsumeIntegralInRange<int>(capsule_count == 0 ? 1 : 0, 4);
  for (int j = 0; j < capsule_count; ++j) capsules.insert(capsules.end(), {sphere(), sphere()});
  for (int j = 0; j < slab_count; ++j) slabs.insert(slabs.end(), {sphere(), sphere(), sphere()});
  SphereModel model;
  const ModelCheck prepared =
      prepare_sphere_model(centres.data(), radii.data(), spheres, capsules.data(),
                           capsules.size() / 2, slabs.data(), slabs.size() / 3, model);
  if (prepared.problem != ModelProblem::none) return 0;
  const ModelHierarchy tree = build_model_hierarchy(model);

  std::vector<double> points, expected_distances;
  std::vector<std::uint32_t> expected_parts;
  while (in.remaining_bytes() > 0) {
    const bool on_grid = in.ConsumeIntegralInRange<int>(0, 9) != 0;
    const Vec3 p = on_grid ? grid_point(in, coarse) : any_point(in);
    describe_input = [&] {
      print_values("centres", centres.data(), centres.size());
      print_values("radii", radii.data(), radii.size());
      std::fprintf(stderr, "  %zu capsules, %zu slabs\n", capsules.size() / 2, slabs.size() / 3);
      print_point("p", p);
    };
    // brute force: the first smallest, NaN ignored
    double best = std::numeric_limits<double>::quiet_NaN();
    std::uint32_t best_part = 0;
    for (std::uint32_t j = 0; j < model.parts.size(); ++j) {
      const double d = part_signed_distance(model, j, p);
      if (d < best || (std::isnan(best) && !std::isnan(d))) best = d, best_part = j;
      auto tiny = [](double x) { return std::fabs(x) < kTinyCoordinate; };
      const bool bounds_used =
          !(((tiny(p.x) && p.x != 0) || (tiny(p.y) && p.y != 0) || (tiny(p.z) && p.z != 0)) ||
            (model.tiny_coordinates && (tiny(p.x) || tiny(p.y) || tiny(p.z))));
      if (!std::isnan(d) && bounds_used) {
        const double scale =
            1 + std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z), model.scale});
        const double bound =
            part_lower_bound(model, j, p, std::numeric_limits<double>::infinity());
        const double slack = 1e-9 * scale + kRadiusSlack * model.parts[j].max_radius;
        check(!(bound - slack > d), "a lower bound above the part's distance", bound, d);
      }
    }
    points.insert(points.end(), {p.x, p.y, p.z});
    expected_distances.push_back(best);
    expected_parts.push_back(best_part);
    const std::uint32_t guess = in.ConsumeIntegralInRange<std::uint32_t>(0, model.parts.size());
    for (std::uint32_t first : {kNoPart, guess}) {
      const NearestPart nearest = nearest_part(model, tree, p, first);
      check(same_bits(nearest.distance, best), "the minimum over the parts", nearest.distance,
            best);
      check(nearest.part == best_part, "the lowest part at the minimum", nearest.part, best_part);
    }
    // Grid points only: the Capsule distance kernel is off by up to 0.2% of
    // the radius for points a subnormal distance from an axis or a centre
    // (its surface point from an underflowing offset), where the surface
    // point here is exact.
    const double extent = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    if (on_grid && std::isfinite(best)) {
      const double scale = 1 + std::max(extent, model.scale);
      const PartProjection projection = project_onto_part(model, best_part, p);
      check(finite(projection.surface_point) && finite(projection.skeleton_point),
            "a finite surface point");
      const double gap = point_distance(p, projection.surface_point);
      check(std::fabs(gap - std::fabs(best)) <= 1e-9 * scale, "|p - q| = |d|", gap, best);
    }
  }
  const std::size_t n = expected_parts.size();
  std::vector<double> distances(n), parts(n), q(3 * n), s(3 * n), k(3 * n), w(3 * n);
  query_model(model, tree, points.data(), 0, n,
              {distances.data(), parts.data(), q.data(), s.data(), k.data(), w.data()});
  auto same = [](double a, double b) { return (a != a && b != b) || same_bits(a, b); };
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3 p{points[3 * i], points[3 * i + 1], points[3 * i + 2]};
    describe_input = [&] {
      print_values("centres", centres.data(), centres.size());
      print_values("radii", radii.data(), radii.size());
      std::fprintf(stderr, "  %zu capsules, %zu slabs, point %zu of %zu\n", capsules.size() / 2,
                   slabs.size() / 3, i, n);
      print_point("p", p);
    };
    check(same_bits(distances[i], expected_distances[i]), "the minimum over the parts in packets",
          distances[i], expected_distances[i]);
    check(parts[i] == expected_parts[i] + 1.0, "the lowest part at the minimum in packets",
          parts[i], expected_parts[i] + 1.0);
    // the packet's projections, several points of a part at a time
    const PartProjection projection = project_onto_part(model, expected_parts[i], p);
    const Vec3 qi{q[3 * i], q[3 * i + 1], q[3 * i + 2]}, si{s[3 * i], s[3 * i + 1], s[3 * i + 2]};
    for (int a = 0; a < 3; ++a) {
      check(same(component(qi, a), component(projection.surface_point, a)),
            "the surface point in packets", component(qi, a),
            component(projection.surface_point, a));
      check(same(component(si, a), component(projection.skeleton_point, a)),
            "the skeleton point in packets", component(si, a),
            component(projection.skeleton_point, a));
      const bool on_feature = !std::isnan(expected_distances[i]) && a < projection.feature_size;
      check(k[3 * i + a] == (on_feature ? projection.feature[a] + 1.0 : 0.0),
            "the feature in packets", k[3 * i + a]);
      check(same(w[3 * i + a], on_feature ? projection.weights[a] : 0.0), "the weights in packets",
            w[3 * i + a]);
    }
  }
  return 0;
}
