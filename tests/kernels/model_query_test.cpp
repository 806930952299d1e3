// The nearest part of a sphere model: against brute force over the parts
// with the batch kernels the capsulegap and slabgap modules use.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "geometry/capsule_distance_batch.h"
#include "geometry/model_hierarchy.h"
#include "geometry/model_query.h"
#include "geometry/slab_distance_batch.h"
#include "geometry/slab_faces.h"
#include "geometry/sphere_model.h"

namespace hullkit {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A model as the module takes it, 0-based.
struct Model {
  std::vector<double> centres;  // 3 × S
  std::vector<double> radii;
  std::vector<std::uint32_t> capsules;  // 2 × M
  std::vector<std::uint32_t> slabs;     // 3 × K
  std::size_t capsule_count() const { return capsules.size() / 2; }
  std::size_t slab_count() const { return slabs.size() / 3; }
  Vec3 centre(std::uint32_t i) const {
    return {centres[3 * i], centres[3 * i + 1], centres[3 * i + 2]};
  }
};

ModelCheck prepare(const Model& m, SphereModel& model) {
  return prepare_sphere_model(m.centres.data(), m.radii.data(), m.radii.size(), m.capsules.data(),
                              m.capsule_count(), m.slabs.data(), m.slab_count(), model);
}

// distances[j][i]: part j's signed distance of point i, from the batch
// kernels the single-part modules run; a Slab with its slabfaces triangles.
std::vector<std::vector<double>> per_part(const Model& m, const std::vector<double>& points) {
  const std::size_t n = points.size() / 3;
  std::vector<std::vector<double>> distances;
  for (std::size_t j = 0; j < m.capsule_count(); ++j) {
    const std::uint32_t a = m.capsules[2 * j], b = m.capsules[2 * j + 1];
    distances.emplace_back(n);
    capsule_signed_distances(&m.centres[3 * a], &m.centres[3 * b], m.radii[a], m.radii[b],
                             points.data(), 3, n, distances.back().data());
  }
  for (std::size_t j = 0; j < m.slab_count(); ++j) {
    const std::uint32_t* t = &m.slabs[3 * j];
    const Vec3 c1 = m.centre(t[0]), c2 = m.centre(t[1]), c3 = m.centre(t[2]);
    const double r1 = m.radii[t[0]], r2 = m.radii[t[1]], r3 = m.radii[t[2]];
    SlabFaces faces;
    EXPECT_TRUE(slab_tangent_triangles({c1, r1}, {c2, r2}, {c3, r3}, faces)) << "slab " << j;
    const SlabGeometry slab = prepare_slab({c1, r1}, {c2, r2}, {c3, r3}, faces);
    distances.emplace_back(n);
    slab_signed_distances(slab, points.data(), n, distances.back().data());
  }
  return distances;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// query_model's distances and 1-based parts for the points in the given
// order, for the same points reversed (other packets, other parts tried
// first), and answered in query_order's order when it gives one (else in
// reverse order through an order), returned in the given order.
struct QueryAnswers {
  std::vector<double> distances, parts, reversed_distances, reversed_parts, ordered_distances,
      ordered_parts;
  // every output, in the given order and through the order
  std::vector<double> q, s, k, w, ordered_q, ordered_s, ordered_k, ordered_w;
};

QueryAnswers query_both_ways(const SphereModel& model, const ModelHierarchy& tree,
                             const std::vector<double>& points) {
  const std::size_t n = points.size() / 3;
  QueryAnswers a;
  for (std::vector<double>* v : {&a.distances, &a.parts, &a.reversed_distances, &a.reversed_parts,
                                 &a.ordered_distances, &a.ordered_parts}) {
    v->assign(n, kNaN);
  }
  std::vector<std::uint32_t> order = query_order(tree, points.data(), n);
  if (order.empty()) {
    for (std::size_t i = 0; i < n; ++i) order.push_back(static_cast<std::uint32_t>(n - 1 - i));
  }
  std::vector<std::uint32_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(i, sorted[i]) << "not a permutation";
  for (std::vector<double>* v : {&a.q, &a.s, &a.k, &a.w, &a.ordered_q, &a.ordered_s,
                                 &a.ordered_k, &a.ordered_w}) {
    v->assign(3 * n, kNaN);
  }
  // in two ranges, as threads take them
  for (std::size_t begin : {std::size_t{0}, n / 3}) {
    query_model(model, tree, points.data(), order.data(), begin, begin == 0 ? n / 3 : n,
                {a.ordered_distances.data(), a.ordered_parts.data(), a.ordered_q.data(),
                 a.ordered_s.data(), a.ordered_k.data(), a.ordered_w.data()});
  }
  query_model(model, tree, points.data(), 0, n,
              {a.distances.data(), a.parts.data(), a.q.data(), a.s.data(), a.k.data(),
               a.w.data()});
  std::vector<double> reversed(points.size()), distances(n), parts(n);
  for (std::size_t i = 0; i < n; ++i) std::copy_n(&points[3 * (n - 1 - i)], 3, &reversed[3 * i]);
  query_model(model, tree, reversed.data(), 0, n,
              {distances.data(), parts.data(), nullptr, nullptr, nullptr, nullptr});
  for (std::size_t i = 0; i < n; ++i) {
    a.reversed_distances[i] = distances[n - 1 - i];
    a.reversed_parts[i] = parts[n - 1 - i];
  }
  return a;
}

// Every point: the hierarchy's answer is the minimum over the parts, bit
// for bit, at the lowest part number among ties, one point at a time
// (nearest_part) and in packets of neighbouring points (query_model, in two
// orders). Returns the number of points at which two or more parts tie.
int expect_brute_force(const Model& m, const std::vector<double>& points, const char* what) {
  SphereModel model;
  EXPECT_EQ(ModelProblem::none, prepare(m, model).problem) << what;
  const ModelHierarchy tree = build_model_hierarchy(model);
  const std::vector<std::vector<double>> distances = per_part(m, points);
  const QueryAnswers queried = query_both_ways(model, tree, points);
  const std::size_t n = points.size() / 3;
  int ties = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // the first smallest distance, NaN ignored; NaN and part 0 when all are
    double best = kNaN;
    std::size_t best_part = 0;
    int at_best = 0;
    for (std::size_t j = 0; j < distances.size(); ++j) {
      const double d = distances[j][i];
      if (d < best || (std::isnan(best) && !std::isnan(d))) best = d, best_part = j, at_best = 0;
      at_best += d == best;
    }
    ties += at_best > 1;
    const Vec3 p{points[3 * i], points[3 * i + 1], points[3 * i + 2]};
    const NearestPart nearest = nearest_part(model, tree, p);
    EXPECT_TRUE(same_bits(best, nearest.distance) && best_part == nearest.part)
        << what << ", point " << i << " (" << p.x << ", " << p.y << ", " << p.z << "): part "
        << nearest.part << " at " << nearest.distance << ", brute force part " << best_part
        << " at " << best;
    const double part = static_cast<double>(best_part) + 1;
    EXPECT_TRUE(same_bits(best, queried.distances[i]) && part == queried.parts[i] &&
                same_bits(best, queried.reversed_distances[i]) &&
                part == queried.reversed_parts[i] &&
                same_bits(best, queried.ordered_distances[i]) &&
                part == queried.ordered_parts[i])
        << what << ", point " << i << " (" << p.x << ", " << p.y << ", " << p.z
        << ") in packets: parts " << queried.parts[i] << " and " << queried.reversed_parts[i]
        << " (1-based) at " << queried.distances[i] << " and " << queried.reversed_distances[i]
        << ", brute force part " << part << " at " << best;
    // the other outputs are the nearest part's projection, one point at a
    // time, whichever packet the point was answered in
    const PartProjection projection = project_onto_part(model, static_cast<std::uint32_t>(best_part), p);
    const int size = std::isnan(best) ? 0 : projection.feature_size;
    for (int c = 0; c < 3; ++c) {
      const double q = component(projection.surface_point, c);
      const double s = component(projection.skeleton_point, c);
      const double k = c < size ? projection.feature[c] + 1.0 : 0.0;
      const double w = c < size ? projection.weights[c] : 0.0;
      const std::size_t at = 3 * i + static_cast<std::size_t>(c);
      // (a NaN point's NaN coordinates as NaN, whatever their signs)
      const auto same = [](double a, double b) {
        return same_bits(a, b) || (std::isnan(a) && std::isnan(b));
      };
      EXPECT_TRUE(same(q, queried.q[at]) && same(s, queried.s[at]) && k == queried.k[at] &&
                  same(w, queried.w[at]) && same(q, queried.ordered_q[at]) &&
                  same(s, queried.ordered_s[at]) && k == queried.ordered_k[at] &&
                  same(w, queried.ordered_w[at]))
          << what << ", point " << i << " (" << p.x << ", " << p.y << ", " << p.z
          << "), coordinate " << c << ": q " << queried.q[at] << " and " << queried.ordered_q[at]
          << ", s " << queried.s[at] << " and " << queried.ordered_s[at] << ", k "
          << queried.k[at] << ", w " << queried.w[at] << "; one point at a time q " << q
          << ", s " << s << ", k " << k << ", w " << w;
    }
  }
  return ties;
}

// The points of a test: near and inside the model, far away, at every
// centre, on every Capsule's axis, at the centroid of every Slab's centres.
std::vector<double> points_around(const Model& m, std::mt19937_64& rng, int random_count) {
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (std::size_t i = 0; i < m.radii.size(); ++i) {
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], m.centres[3 * i + a] - m.radii[i]);
      hi[a] = std::max(hi[a], m.centres[3 * i + a] + m.radii[i]);
    }
  }
  std::vector<double> points;
  std::uniform_real_distribution<double> unit(0, 1);
  for (int q = 0; q < random_count; ++q) {
    const double spread = q % 10 == 0 ? 30 : 1.2;  // a tenth far away
    for (int a = 0; a < 3; ++a) {
      const double middle = 0.5 * (lo[a] + hi[a]), half = 0.5 * (hi[a] - lo[a]) + 0.1;
      points.push_back(middle + spread * half * (2 * unit(rng) - 1));
    }
  }
  for (double c : m.centres) points.push_back(c);
  for (std::size_t j = 0; j < m.capsule_count(); ++j) {
    const Vec3 a = m.centre(m.capsules[2 * j]), b = m.centre(m.capsules[2 * j + 1]);
    const double t = unit(rng);
    points.insert(points.end(),
                  {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)});
  }
  for (std::size_t j = 0; j < m.slab_count(); ++j) {
    const std::uint32_t* t = &m.slabs[3 * j];
    for (int a = 0; a < 3; ++a) {
      points.push_back(
          (m.centres[3 * t[0] + a] + m.centres[3 * t[1] + a] + m.centres[3 * t[2] + a]) / 3);
    }
  }
  return points;
}

enum class Layout { chain, fan, mesh };

// A random model: a chain (a random walk of spheres, Capsules between
// neighbours and Slabs on some triples), a fan (a hub and a ring, Slabs
// between the hub and neighbouring ring spheres) or a mesh (a bumpy grid,
// two Slabs per cell and Capsules on its border). Radii equal, or spread
// over two orders of magnitude. Slabs without two tangent planes and
// Capsules with one sphere inside the other are left out.
Model random_model(Layout layout, bool equal_radii, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  std::normal_distribution<double> normal(0, 1);
  Model m;
  auto radius = [&] { return equal_radii ? 0.4 : 0.02 * std::pow(60.0, unit(rng)); };
  auto add_sphere = [&](double x, double y, double z) {
    for (double c : {x, y, z}) m.centres.push_back(c);
    m.radii.push_back(radius());
  };
  std::vector<std::uint32_t> triangles, pairs;
  if (layout == Layout::chain) {
    double x = 0, y = 0, z = 0;
    for (std::uint32_t i = 0; i < 24; ++i) {
      add_sphere(x, y, z);
      x += 1 + normal(rng) * 0.3, y += normal(rng), z += normal(rng) * 0.5;
      if (i > 0) pairs.insert(pairs.end(), {i - 1, i});
      if (i > 1 && i % 3 == 0) triangles.insert(triangles.end(), {i - 2, i - 1, i});
    }
  } else if (layout == Layout::fan) {
    add_sphere(0, 0, 0);
    const std::uint32_t ring = 14;
    for (std::uint32_t i = 0; i < ring; ++i) {
      const double angle = 2 * M_PI * i / ring, reach = 2 + unit(rng);
      add_sphere(reach * std::cos(angle), reach * std::sin(angle), 0.6 * normal(rng));
      pairs.insert(pairs.end(), {0, i + 1});
      triangles.insert(triangles.end(), {0, i + 1, (i + 1) % ring + 1});
    }
  } else {
    const std::uint32_t side = 6;
    for (std::uint32_t i = 0; i < side; ++i) {
      for (std::uint32_t j = 0; j < side; ++j)
        add_sphere(i + 0.2 * normal(rng), j + 0.2 * normal(rng), 0.4 * normal(rng));
    }
    for (std::uint32_t i = 0; i + 1 < side; ++i) {
      for (std::uint32_t j = 0; j + 1 < side; ++j) {
        const std::uint32_t a = i * side + j, b = a + side, c = a + 1, d = b + 1;
        triangles.insert(triangles.end(), {a, b, c, b, d, c});
      }
      pairs.insert(pairs.end(), {i, i + 1});
    }
  }
  for (std::size_t t = 0; t < pairs.size(); t += 2) {
    const std::uint32_t a = pairs[t], b = pairs[t + 1];
    if (point_distance(m.centre(a), m.centre(b)) > std::fabs(m.radii[a] - m.radii[b])) {
      m.capsules.insert(m.capsules.end(), {a, b});
    }
  }
  for (std::size_t t = 0; t < triangles.size(); t += 3) {
    const Vec3 c1 = m.centre(triangles[t]), c2 = m.centre(triangles[t + 1]),
               c3 = m.centre(triangles[t + 2]);
    SlabFaces faces;
    if (slab_tangent_triangles({c1, m.radii[triangles[t]]}, {c2, m.radii[triangles[t + 1]]},
                               {c3, m.radii[triangles[t + 2]]}, faces)) {
      m.slabs.insert(m.slabs.end(), triangles.begin() + t, triangles.begin() + t + 3);
    }
  }
  return m;
}

TEST(ModelQuery, MinimumOverThePartsBitForBit) {
  std::mt19937_64 rng(12);
  for (Layout layout : {Layout::chain, Layout::fan, Layout::mesh}) {
    for (bool equal : {true, false}) {
      for (int trial = 0; trial < 6; ++trial) {
        const Model m = random_model(layout, equal, rng);
        expect_brute_force(m, points_around(m, rng, 1500), "random model");
      }
    }
  }
}

// The pruning rests on this: no part's bound exceeds its signed distance,
// by more than a small fraction of the margin the query subtracts
// (1e-9 (1 + scale), and kRadiusSlack of the part's largest radius),
// wherever the point lies.
TEST(ModelQuery, LowerBoundsNeverExceedTheDistance) {
  std::mt19937_64 rng(4);
  double worst = -1;
  for (Layout layout : {Layout::chain, Layout::fan, Layout::mesh}) {
    for (bool equal : {true, false}) {
      const Model m = random_model(layout, equal, rng);
      SphereModel model;
      ASSERT_EQ(ModelProblem::none, prepare(m, model).problem);
      const std::vector<double> points = points_around(m, rng, 400);
      for (std::size_t i = 0; i < points.size() / 3; ++i) {
        const Vec3 p{points[3 * i], points[3 * i + 1], points[3 * i + 2]};
        const double scale =
            1 + std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z), model.scale});
        for (std::uint32_t j = 0; j < model.parts.size(); ++j) {
          const double excess =
              part_lower_bound(model, j, p, std::numeric_limits<double>::infinity()) -
              part_signed_distance(model, j, p);
          worst = std::max(worst, excess / scale);
          ASSERT_LE(excess, 1e-11 * scale) << "point " << i;
        }
      }
    }
  }
  std::printf("largest bound above the distance, relative: %.3g\n", worst);
}

// The same part twice, and parts overlapping: equal distances go to the
// lower part number whichever the hierarchy visits first.
TEST(ModelQuery, TiesGoToTheLowestPartNumber) {
  std::mt19937_64 rng(5);
  Model m = random_model(Layout::fan, false, rng);
  const std::vector<std::uint32_t> capsules = m.capsules, slabs = m.slabs;
  m.capsules.insert(m.capsules.end(), capsules.rbegin(), capsules.rend());  // reversed copies
  m.slabs.insert(m.slabs.end(), slabs.begin(), slabs.end());
  const std::vector<double> points = points_around(m, rng, 800);
  EXPECT_GT(expect_brute_force(m, points, "repeated parts"), 100);
  SphereModel model;
  ASSERT_EQ(ModelProblem::none, prepare(m, model).problem);
  const ModelHierarchy tree = build_model_hierarchy(model);
  const std::size_t half_capsules = capsules.size() / 2;
  for (std::size_t i = 0; i < points.size() / 3; ++i) {
    const NearestPart nearest =
        nearest_part(model, tree, {points[3 * i], points[3 * i + 1], points[3 * i + 2]});
    EXPECT_TRUE(
        nearest.part < half_capsules ||
        (nearest.part >= 2 * half_capsules && nearest.part < 2 * half_capsules + slabs.size() / 3))
        << "the first copy wins: part " << nearest.part;
  }
}

TEST(ModelQuery, NonFinitePoints) {
  std::mt19937_64 rng(2);
  const Model m = random_model(Layout::chain, true, rng);
  SphereModel model;
  ASSERT_EQ(ModelProblem::none, prepare(m, model).problem);
  const ModelHierarchy tree = build_model_hierarchy(model);
  const NearestPart nan_point = nearest_part(model, tree, {kNaN, 0, 0});
  EXPECT_TRUE(std::isnan(nan_point.distance));
  EXPECT_EQ(0u, nan_point.part);
  const double inf = std::numeric_limits<double>::infinity();
  expect_brute_force(m, {inf, 0, 0, 0, -inf, 1, 1e300, 1e300, -1e300}, "infinite and huge points");
  // Among ordinary points in the same packets: points answered apart (NaN,
  // infinite, of a magnitude the kernels scale, next to a tiny coordinate)
  // and points just inside the range the packets take.
  std::vector<double> points = points_around(m, rng, 300);
  const double apart[][3] = {{kNaN, 1, 1},   {1, inf, 1},        {1e200, 2, 3},  {2, 1e-300, 1},
                             {3, 1, 1e-130}, {0x1p480, 0, 1},    {4, 0x1p-400, 0}, {0, 0, 0},
                             {1, 2, -1e150}, {5, 4.9e-324, 0.5}};
  for (std::size_t k = 0; k < std::size(apart); ++k) {
    std::copy_n(apart[k], 3, &points[3 * (29 * k + 3)]);
  }
  expect_brute_force(m, points, "points answered apart among ordinary ones");
}

// Models far beyond the range the kernels compute unscaled, whose Capsules
// too are prepared in a scaled frame: the same minimum over the parts.
TEST(ModelQuery, ModelsOfExtremeMagnitude) {
  std::mt19937_64 rng(9);
  const Model m = random_model(Layout::chain, false, rng);
  const std::vector<double> points = points_around(m, rng, 300);
  for (double factor : {0x1p500, 0x1p-430}) {
    Model scaled = m;
    for (double& c : scaled.centres) c *= factor;
    for (double& r : scaled.radii) r *= factor;
    std::vector<double> scaled_points = points;
    for (double& x : scaled_points) x *= factor;
    expect_brute_force(scaled, scaled_points, factor > 1 ? "a model at 2^500" : "a model at 2^-430");
  }
}

// Degenerate Slabs: one sphere inside the Capsule of the other two is that
// Capsule (its spheres in triangle order); without tangent planes otherwise
// the model is refused, naming the column; so is a single-sphere Capsule.
TEST(ModelQuery, DegenerateParts) {
  Model m;
  m.centres = {0, 0, 0, 4, 0,  0, 2, 0.3, 0, 0, 4, 0, -10, 0,
               0, 0, 1, 0, 10, 0, 0, 0.5, 0, 0, 2, 0, 0};
  m.radii = {1, 1, 0.5, 1, 1, 2.5, 1, 0.2, 1.5};
  m.slabs = {0, 3, 1, 0, 2, 1};  // a proper Slab; sphere 2 inside the Capsule (0, 1)
  SphereModel model;
  ASSERT_EQ(ModelProblem::none, prepare(m, model).problem);
  ASSERT_EQ(PartShape::capsule, model.parts[1].shape);
  EXPECT_EQ(0u, model.parts[1].spheres[0]);
  EXPECT_EQ(1u, model.parts[1].spheres[1]);
  Model reduced = m;
  reduced.slabs = {0, 3, 1};
  reduced.capsules = {0, 1};
  std::mt19937_64 rng(1);
  const std::vector<double> points = points_around(m, rng, 300);
  const ModelHierarchy tree = build_model_hierarchy(model);
  const std::vector<std::vector<double>> expected = per_part(reduced, points);
  for (std::size_t i = 0; i < points.size() / 3; ++i) {
    const Vec3 p{points[3 * i], points[3 * i + 1], points[3 * i + 2]};
    EXPECT_TRUE(same_bits(expected[0][i], part_signed_distance(model, 1, p)));
    EXPECT_TRUE(same_bits(expected[1][i], part_signed_distance(model, 0, p)));
  }

  struct Refused {
    const char* name;
    std::vector<std::uint32_t> capsules, slabs;
    ModelProblem problem;
    std::size_t column;
  };
  const Refused refused[] = {
      {"a band: the middle sphere stands out all round",
       {},
       {0, 3, 1, 4, 5, 6},
       ModelProblem::degenerate_slab,
       1},
      {"collinear centres, the middle sphere standing out",
       {},
       {0, 3, 1, 0, 1, 8},
       ModelProblem::degenerate_slab,
       1},
      {"a repeated sphere without a Capsule",
       {},
       {0, 3, 1, 3, 3, 3},
       ModelProblem::degenerate_slab,
       1},
      {"a Capsule with one sphere inside the other",
       {0, 1, 0, 7},
       {},
       ModelProblem::degenerate_capsule,
       1},
      {"a Capsule of one sphere", {3, 3}, {}, ModelProblem::degenerate_capsule, 0},
  };
  for (const Refused& r : refused) {
    Model bad = m;
    bad.capsules = r.capsules;
    bad.slabs = r.slabs;
    const ModelCheck check = prepare(bad, model);
    EXPECT_EQ(r.problem, check.problem) << r.name;
    EXPECT_EQ(r.column, check.column) << r.name;
  }
  // a repeated sphere is the Capsule of the other two
  m.slabs = {0, 1, 1};
  ASSERT_EQ(ModelProblem::none, prepare(m, model).problem);
  EXPECT_EQ(PartShape::capsule, model.parts[0].shape);
}

// The first guess changes the work, never the answer: every part tried
// first, on repeated parts (ties) and points everywhere.
TEST(ModelQuery, AnyFirstGuessGivesTheSameAnswer) {
  std::mt19937_64 rng(6);
  Model m = random_model(Layout::chain, false, rng);
  m.capsules.insert(m.capsules.end(), m.capsules.begin(), m.capsules.begin() + 6);
  SphereModel model;
  ASSERT_EQ(ModelProblem::none, prepare(m, model).problem);
  const ModelHierarchy tree = build_model_hierarchy(model);
  const std::vector<double> points = points_around(m, rng, 150);
  for (std::size_t i = 0; i < points.size() / 3; ++i) {
    const Vec3 p{points[3 * i], points[3 * i + 1], points[3 * i + 2]};
    const NearestPart plain = nearest_part(model, tree, p);
    for (std::uint32_t guess = 0; guess < model.parts.size(); ++guess) {
      const NearestPart guessed = nearest_part(model, tree, p, guess);
      ASSERT_TRUE(same_bits(plain.distance, guessed.distance) && plain.part == guessed.part)
          << "point " << i << ", first guess " << guess;
    }
  }
}

// The split of a range of points does not change a bit.
TEST(ModelQuery, RangesAnswerIndependently) {
  std::mt19937_64 rng(8);
  const Model m = random_model(Layout::mesh, false, rng);
  SphereModel model;
  ASSERT_EQ(ModelProblem::none, prepare(m, model).problem);
  const ModelHierarchy tree = build_model_hierarchy(model);
  const std::vector<double> points = points_around(m, rng, 500);
  const std::size_t n = points.size() / 3;
  std::vector<double> whole(14 * n), split(14 * n);
  auto outputs = [n](std::vector<double>& v) {
    return ModelQueryOutputs{v.data(),         v.data() + n,     v.data() + 2 * n,
                             v.data() + 5 * n, v.data() + 8 * n, v.data() + 11 * n};
  };
  query_model(model, tree, points.data(), 0, n, outputs(whole));
  for (std::size_t begin = 0; begin < n; begin += 37) {
    query_model(model, tree, points.data(), begin, std::min(n, begin + 37), outputs(split));
  }
  EXPECT_EQ(0, std::memcmp(whole.data(), split.data(), whole.size() * sizeof(double)));
}

// All six outputs of points around a model, 0-based features.
struct Answers {
  std::vector<double> d, part, q, s, k, w;
  explicit Answers(std::size_t n) : d(n), part(n), q(3 * n), s(3 * n), k(3 * n), w(3 * n) {}
  ModelQueryOutputs outputs() {
    return {d.data(), part.data(), q.data(), s.data(), k.data(), w.data()};
  }
};

Answers answer(const Model& m, const std::vector<double>& points) {
  SphereModel model;
  EXPECT_EQ(ModelProblem::none, prepare(m, model).problem);
  const ModelHierarchy tree = build_model_hierarchy(model);
  Answers a(points.size() / 3);
  query_model(model, tree, points.data(), 0, points.size() / 3, a.outputs());
  return a;
}

// Parts prepared by ranges in any order (as threads take them), into a
// model that held another one, answer every output bit for bit as the
// model prepared at once; each range names its own first refused part.
TEST(ModelQuery, PartsPreparedByRangesAnswerAlike) {
  std::mt19937_64 rng(9);
  Model m = random_model(Layout::fan, false, rng);
  const std::uint32_t hub = 0, inner = static_cast<std::uint32_t>(m.radii.size());
  const Vec3 c = 0.2 * m.centre(2);  // inside the Capsule (hub, 2), not a Capsule of m
  m.centres.insert(m.centres.end(), {c.x, c.y, c.z});
  m.radii.push_back(0.01);
  m.slabs.insert(m.slabs.begin(), {hub, 2, inner});  // a Slab that is that Capsule
  SphereModel whole, ranged;
  ASSERT_EQ(ModelProblem::none, prepare(m, whole).problem);
  ASSERT_EQ(PartShape::capsule, whole.parts[m.capsule_count()].shape);
  ASSERT_EQ(ModelProblem::none, prepare(random_model(Layout::mesh, true, rng), ranged).problem);
  const std::size_t count = m.capsule_count() + m.slab_count();
  start_sphere_model(m.centres.data(), m.radii.data(), m.radii.size(), m.capsule_count(),
                     m.slab_count(), ranged);
  for (std::size_t end = count; end > 0; end -= std::min<std::size_t>(end, 5)) {
    const ModelCheck check =
        prepare_model_parts(m.centres.data(), m.radii.data(), m.capsules.data(), m.capsule_count(),
                            m.slabs.data(), m.slab_count(), end - std::min<std::size_t>(end, 5),
                            end, ranged);
    ASSERT_EQ(ModelProblem::none, check.problem);
  }
  const std::vector<double> points = points_around(m, rng, 400);
  const std::size_t n = points.size() / 3;
  Answers a(n), b(n);
  query_model(whole, build_model_hierarchy(whole), points.data(), 0, n, a.outputs());
  // the hierarchy built from the spheres' boxes, as while the parts are prepared
  const std::vector<PartBox> boxes = sphere_part_boxes(
      m.centres.data(), m.radii.data(), m.capsules.data(), m.capsule_count(), m.slabs.data(),
      m.slab_count());
  for (std::size_t i = 0; i < count; ++i) {
    const Box& box = boxes[i].bounds;
    const Box& part = ranged.parts[i].bounds;
    EXPECT_TRUE(box.lo.x <= part.lo.x && box.lo.y <= part.lo.y && box.lo.z <= part.lo.z &&
                box.hi.x >= part.hi.x && box.hi.y >= part.hi.y && box.hi.z >= part.hi.z &&
                boxes[i].max_radius >= ranged.parts[i].max_radius)
        << "part " << i;
  }
  query_model(ranged, build_model_hierarchy(boxes.data(), static_cast<std::uint32_t>(count)),
              points.data(), 0, n, b.outputs());
  for (auto [x, y] : {std::pair{&a.d, &b.d}, {&a.part, &b.part}, {&a.q, &b.q}, {&a.s, &b.s},
                      {&a.k, &b.k}, {&a.w, &b.w}}) {
    EXPECT_EQ(0, std::memcmp(x->data(), y->data(), x->size() * sizeof(double)));
  }
  // Slab 1 and Capsule 2 refused: each range reports its own
  Model bad = m;
  bad.slabs[3] = bad.slabs[4] = bad.slabs[5];
  bad.capsules[5] = bad.capsules[4];
  const std::size_t capsules = bad.capsule_count();
  start_sphere_model(bad.centres.data(), bad.radii.data(), bad.radii.size(), capsules,
                     bad.slab_count(), ranged);
  auto range = [&](std::size_t begin, std::size_t end) {
    return prepare_model_parts(bad.centres.data(), bad.radii.data(), bad.capsules.data(), capsules,
                               bad.slabs.data(), bad.slab_count(), begin, end, ranged);
  };
  const ModelCheck later = range(capsules, count), earlier = range(0, capsules);
  EXPECT_EQ(ModelProblem::degenerate_slab, later.problem);
  EXPECT_EQ(1u, later.column);
  EXPECT_EQ(ModelProblem::degenerate_capsule, earlier.problem);
  EXPECT_EQ(2u, earlier.column);
}

// Points whose skeleton point lies a hair from either end of a side (a
// Capsule's, a Slab edge's): its rounding may put the weight λ on or
// beyond 0 or 1, which is then clamped; the packets give the same bits as
// one point at a time.
TEST(ModelQuery, SidePointsNextToTheirEnds) {
  std::mt19937_64 rng(21);
  const Model m = random_model(Layout::chain, false, rng);
  // each side's spheres, and a direction across its axis away from the
  // part (for a Slab edge: in the centres' plane, away from the third)
  struct Side {
    std::uint32_t a, b;
    Vec3 away;
  };
  std::vector<Side> sides;
  for (std::size_t j = 0; j < m.capsule_count(); ++j) {
    const std::uint32_t a = m.capsules[2 * j], b = m.capsules[2 * j + 1];
    sides.push_back({a, b, m.centre(b) - m.centre(a) + Vec3{0.3, -0.7, 0.6}});
  }
  for (std::size_t j = 0; j < m.slab_count(); ++j) {
    const std::uint32_t* t = &m.slabs[3 * j];
    for (const auto& e : {std::array<int, 3>{0, 1, 2}, {1, 2, 0}, {0, 2, 1}}) {
      sides.push_back({t[e[0]], t[e[1]], m.centre(t[e[0]]) - m.centre(t[e[2]])});
    }
  }
  std::vector<double> points;
  for (const Side& side : sides) {
    const Vec3 a = m.centre(side.a), u = m.centre(side.b) - a;
    const double l = length(u);
    const Vec3 axis = (1 / l) * u;
    Vec3 across = side.away - dot(side.away, axis) * axis;
    across = (1 / length(across)) * across;
    // the side's outward normal leans along the axis by (r_a − r_b) / l
    const double lean = (m.radii[side.a] - m.radii[side.b]) / l;
    const Vec3 normal = std::sqrt(1 - lean * lean) * across + lean * axis;
    for (double t : {1e-17, 2e-16, 7e-16, 3e-15, 1 - 1e-16, 1 - 3e-16, 1 - 2e-15}) {
      for (double h : {0.05, 0.5}) {
        const double r = (1 - t) * m.radii[side.a] + t * m.radii[side.b];
        const Vec3 p = a + t * u + (r + h) * normal;
        points.insert(points.end(), {p.x, p.y, p.z});
      }
    }
  }
  expect_brute_force(m, points, "points beside a side next to its ends");
}

// The weights rebuild the skeleton point, s = Σ w(i) c(k(i)), and the local
// radius |q − s| = Σ w(i) r(k(i)): caps, sides and faces of every layout,
// points on axes and at centres among them. They lie in [0, 1], sum to 1
// and are 0 where k is.
TEST(ModelQuery, WeightsRebuildTheSkeletonPointAndTheRadius) {
  std::mt19937_64 rng(31);
  int features_seen[4] = {0, 0, 0, 0};
  for (Layout layout : {Layout::chain, Layout::fan, Layout::mesh}) {
    for (bool equal : {true, false}) {
      const Model m = random_model(layout, equal, rng);
      const std::vector<double> points = points_around(m, rng, 3000);
      const Answers a = answer(m, points);
      for (std::size_t i = 0; i < a.d.size(); ++i) {
        const double scale = 1 + std::fabs(points[3 * i]) + std::fabs(points[3 * i + 1]) +
                             std::fabs(points[3 * i + 2]);
        Vec3 rebuilt{0, 0, 0};
        double radius = 0, sum = 0;
        int size = 0;
        for (int j = 0; j < 3; ++j) {
          const double w = a.w[3 * i + j], k = a.k[3 * i + j];
          if (k == 0) {
            EXPECT_EQ(0.0, w) << "point " << i;
            continue;
          }
          ++size;
          EXPECT_TRUE(w >= 0 && w <= 1) << "point " << i << ": weight " << w;
          const std::uint32_t sphere = static_cast<std::uint32_t>(k) - 1;
          rebuilt = rebuilt + w * m.centre(sphere);
          radius += w * m.radii[sphere];
          sum += w;
        }
        ++features_seen[size];
        const Vec3 s{a.s[3 * i], a.s[3 * i + 1], a.s[3 * i + 2]};
        const Vec3 q{a.q[3 * i], a.q[3 * i + 1], a.q[3 * i + 2]};
        EXPECT_NEAR(1.0, sum, 1e-14) << "point " << i;
        EXPECT_LT(point_distance(rebuilt, s), 1e-12 * scale) << "point " << i;
        EXPECT_NEAR(point_distance(q, s), radius, 1e-12 * scale) << "point " << i;
      }
    }
  }
  EXPECT_EQ(0, features_seen[0]);
  for (int size = 1; size <= 3; ++size) EXPECT_GT(features_seen[size], 50) << size;
}

// Weights are ratios of lengths: a model and its points scaled by a power
// of two, far into the range where the Slabs are prepared rescaled, give the
// same features and weights, and skeleton points scaled by the same factor;
// a NaN point gives no weights.
TEST(ModelQuery, WeightsDoNotDependOnTheScale) {
  std::mt19937_64 rng(32);
  const Model m = random_model(Layout::mesh, false, rng);
  const std::vector<double> points = points_around(m, rng, 400);
  const Answers plain = answer(m, points);
  for (double factor : {0x1p250, 0x1p-250}) {
    Model scaled = m;
    for (double& c : scaled.centres) c *= factor;
    for (double& r : scaled.radii) r *= factor;
    std::vector<double> scaled_points = points;
    for (double& x : scaled_points) x *= factor;
    const Answers a = answer(scaled, scaled_points);
    ASSERT_EQ(plain.k, a.k) << factor;
    for (std::size_t i = 0; i < plain.w.size(); ++i) {
      ASSERT_NEAR(plain.w[i], a.w[i], 1e-12) << factor << ", point " << i / 3;
      const double scale = 1 + std::fabs(points[i]);
      ASSERT_NEAR(plain.s[i], a.s[i] / factor, 1e-12 * scale) << factor << ", point " << i / 3;
    }
  }
  const Answers nan = answer(m, {kNaN, 0, 0});
  EXPECT_EQ(std::vector<double>(3, 0.0), nan.w);
}

}  // namespace
}  // namespace hullkit
