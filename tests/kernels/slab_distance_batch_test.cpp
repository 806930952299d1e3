// The batch forms of the Slab signed distance and projection, and of the
// Capsule projection, against the single-point kernels, bit for bit.

#include <gtest/gtest.h>

#include "slab_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/slab_distance_batch.h"
#include "geometry/projection_batch.h"
#include "geometry/slab_projection.h"

namespace hullkit {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using fixture::flat_slab;
using fixture::prepare;
using fixture::Slab;
using fixture::tangent_normals;



// Runs the batch over `points` and compares every entry with
// slab_signed_distance: the same bits, or NaN for NaN. Counts the features
// that answered, so that a caller can check its points reach them all.
void expect_batch_equals_single(const Slab& k, const std::vector<Vec3>& points,
                                const std::string& what, int features[5] = nullptr) {
  const SlabGeometry slab = prepare(k);
  std::vector<double> coordinates;
  for (const Vec3& p : points) coordinates.insert(coordinates.end(), {p.x, p.y, p.z});
  // A sentinel after the end catches a write past n.
  std::vector<double> batch(points.size() + 1, 12345.0);
  slab_signed_distances(slab, coordinates.data(), points.size(), batch.data());
  EXPECT_EQ(12345.0, batch.back()) << what << ": written past the end";
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Vec3& p = points[i];
    const double single = slab_signed_distance(slab, p);
    if (features != nullptr) {
      ++features[static_cast<int>(project_onto_slab(slab, p).feature)];
    }
    if (std::isnan(single)) {
      EXPECT_TRUE(std::isnan(batch[i])) << what << ", point " << i << ": " << batch[i];
    } else {
      EXPECT_EQ(0, std::memcmp(&single, &batch[i], sizeof single))
          << what << ", point " << i << " (" << p.x << ", " << p.y << ", " << p.z
          << "): single " << single << ", batch " << batch[i];
    }
  }
  // The projections of the same points in the Slab's frame, several at a
  // time: the single-point kernel's feature, s and t bit for bit (NaN as
  // NaN).
  std::vector<double> in_frame;
  for (const Vec3& p : points) {
    const Vec3 x = slab.to_scaled * p;
    in_frame.insert(in_frame.end(), {x.x, x.y, x.z});
  }
  std::vector<SlabProjection> projected(points.size() + 1);
  projected.back().feature = SlabFeature::edge3;  // a sentinel
  slab_projections_in_frame(slab, in_frame.data(), points.size(), projected.data());
  EXPECT_EQ(SlabFeature::edge3, projected.back().feature) << what << ": written past the end";
  auto same = [](const Vec3& a, const Vec3& b) {
    for (int i = 0; i < 3; ++i) {
      const double x = component(a, i), y = component(b, i);
      if (!(std::isnan(x) && std::isnan(y)) && std::memcmp(&x, &y, sizeof x) != 0) return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Vec3 x{in_frame[3 * i], in_frame[3 * i + 1], in_frame[3 * i + 2]};
    const SlabProjection single = project_onto_slab_in_frame(slab, x);
    EXPECT_TRUE(single.feature == projected[i].feature &&
                same(single.skeleton_point, projected[i].skeleton_point) &&
                same(single.surface_point, projected[i].surface_point))
        << what << ", point " << i << " (" << x.x << ", " << x.y << ", " << x.z
        << "): features " << static_cast<int>(single.feature) << " and "
        << static_cast<int>(projected[i].feature);
  }
  // With a ceiling (a search for the smallest distance): exact where the
  // distance is at most the ceiling, above the ceiling elsewhere. Ceilings
  // at the distance, just below it, fixed and +Inf.
  std::vector<double> ceiling(points.size()), below(points.size() + 1, 12345.0);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double single = slab_signed_distance(slab, points[i]);
    const double choices[4] = {single, std::nextafter(single, -HUGE_VAL), -0.25, HUGE_VAL};
    ceiling[i] = choices[i % 4];
  }
  slab_signed_distances(slab, coordinates.data(), points.size(), ceiling.data(), below.data());
  EXPECT_EQ(12345.0, below.back()) << what << ": written past the end";
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double single = slab_signed_distance(slab, points[i]);
    if (std::isnan(single)) {
      EXPECT_TRUE(std::isnan(below[i])) << what << ", point " << i << ": " << below[i];
    } else if (single <= ceiling[i]) {
      EXPECT_EQ(0, std::memcmp(&single, &below[i], sizeof single))
          << what << ", point " << i << " under the ceiling " << ceiling[i] << ": single "
          << single << ", batch " << below[i];
    } else {
      EXPECT_GT(below[i], ceiling[i]) << what << ", point " << i << ": single " << single;
    }
  }
  // Keeping the projections as well: the same distances, and where a
  // projection is kept the single-point kernel's, bit for bit; kept for
  // most points at most their ceiling.
  std::vector<double> kept_below(points.size());
  std::vector<SlabProjection> kept(points.size());
  std::unique_ptr<bool[]> is_kept(new bool[points.size()]);
  slab_signed_distances(slab, coordinates.data(), points.size(), ceiling.data(),
                        kept_below.data(), kept.data(), is_kept.get());
  std::size_t kept_count = 0, under = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_TRUE((std::isnan(below[i]) && std::isnan(kept_below[i])) ||
                std::memcmp(&below[i], &kept_below[i], sizeof below[i]) == 0)
        << what << ", point " << i << ": " << below[i] << " and " << kept_below[i];
    under += below[i] <= ceiling[i];
    if (!is_kept[i]) continue;
    ++kept_count;
    const SlabProjection single = project_onto_slab_in_frame(slab, slab.to_scaled * points[i]);
    EXPECT_TRUE(single.feature == kept[i].feature &&
                same(single.skeleton_point, kept[i].skeleton_point) &&
                same(single.surface_point, kept[i].surface_point))
        << what << ", point " << i << ": features " << static_cast<int>(single.feature)
        << " and " << static_cast<int>(kept[i].feature) << " kept";
  }
  EXPECT_GE(kept_count, under * 3 / 4) << what;
}

// Points around a Slab: random ones near and far, and planted ones where the
// rules meet: centres and axis points (their own skeleton points), tangent
// points, feet on the faces, points straight beyond faces and corners,
// points on the centres' plane (where the face distances tie), and NaN and
// infinite coordinates.
std::vector<Vec3> query_points(const Slab& k, std::mt19937_64& rng, const Vec3* normals) {
  std::uniform_real_distribution<double> coordinate(-2, 2), unit_interval(0, 1);
  std::vector<Vec3> points;
  for (int q = 0; q < 150; ++q) {
    const double w1 = unit_interval(rng), w2 = unit_interval(rng) * (1 - w1);
    const Vec3 inner =
        ((1 - w1 - w2) * k.c[0] + w1 * k.c[1]) + w2 * k.c[2];
    points.push_back(inner);  // on the centres' plane
    points.push_back(inner + Vec3{coordinate(rng) * 0.8, coordinate(rng) * 0.8,
                                 coordinate(rng) * 0.8});
    points.push_back({coordinate(rng) * 1.8, coordinate(rng) * 1.8, coordinate(rng) * 1.8});
  }
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    points.push_back(k.c[i]);                                   // centre
    points.push_back(0.5 * (k.c[i] + k.c[j]));          // middle of an axis
    points.push_back(0.2 * k.c[i] + 0.8 * k.c[j]);  // on an axis
    points.push_back(1.5 * k.c[j] - 0.5 * k.c[i]);  // on an axis, beyond
    points.push_back(k.f[i]);                                   // tangent points
    points.push_back(k.g[i]);
    points.push_back(0.5 * (k.f[i] + k.f[j]));          // on a face's edge
    if (normals != nullptr) {
      points.push_back(k.g[i] + 0.7 * normals[1]);    // beyond a corner
      points.push_back(k.f[i] - 0.3 * normals[0]);   // inside, under a corner
    }
  }
  const Vec3 middle_f = (1.0 / 3) * ((k.f[0] + k.f[1]) + k.f[2]);
  points.push_back(middle_f);                                   // on a face
  if (normals != nullptr) points.push_back(middle_f + 2.0 * normals[0]);
  for (const Vec3& p : {Vec3{kNaN, 0, 0}, Vec3{0, kNaN, 0}, Vec3{0, 0, kNaN},
                        Vec3{kInf, 0, 0}, Vec3{0, -kInf, 0}, Vec3{0, 0, kInf},
                        Vec3{kInf, kInf, kInf}, Vec3{kNaN, kInf, 1}}) {
    points.push_back(p);
  }
  return points;
}

// Random Slabs with their true tangent triangles, equal and unequal radii;
// enough points for several blocks, with a count that is no multiple of a
// vector width.
TEST(SlabDistanceBatch, EqualsTheSinglePointKernelOnRandomSlabs) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> coordinate(-2, 2), radius(0.1, 1.2);
  int features[5] = {0, 0, 0, 0, 0};
  for (int slabs = 0; slabs < 200;) {
    Slab k;
    for (Vec3& c : k.c) c = {coordinate(rng), coordinate(rng), coordinate(rng)};
    for (double& r : k.r) r = radius(rng);
    if (slabs % 4 == 0) k.r[1] = k.r[2] = k.r[0];
    Vec3 n[2];
    if (!tangent_normals(k.c, k.r, n)) continue;
    k = fixture::slab_with_normals(k.c, k.r, n);
    ++slabs;
    expect_batch_equals_single(k, query_points(k, rng, n), "slab " + std::to_string(slabs),
                               features);
  }
  // Every rule of the Slab was reached, the rare far face included.
  for (int feature = 0; feature < 5; ++feature) {
    EXPECT_GT(features[feature], 0) << "feature " << feature << " never answered";
  }
}

// Slabs whose rules meet ties and IEEE special cases: NaN normals, zero
// axes, NaN shifts, an internally tangent pair.
TEST(SlabDistanceBatch, EqualsTheSinglePointKernelOnDegenerateSlabs) {
  struct Case {
    const char* name;
    Slab slab;
  };
  Slab thin = flat_slab({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 1, 1, 1);
  thin.f[2] = {0, 2, 1};  // a face a point can project into
  thin.g[2] = {0, 2, -1};
  Slab shrunk = flat_slab({0, 0, 0}, {4, 0, 0}, {0, 4, 0}, 1, 1, 1);
  for (int i = 0; i < 3; ++i) {  // small faces: the edges answer around them
    shrunk.f[i] = {0.5 + 0.1 * (i == 1), 0.5 + 0.1 * (i == 2), 1};
    shrunk.g[i] = {0.5 + 0.1 * (i == 1), 0.5 + 0.1 * (i == 2), -1};
  }
  // Equal radii and a smaller second face: on the centres' plane the face
  // distances tie while only the first triangle holds the projection.
  Slab smaller_second = flat_slab({0, 0, 0}, {4, 0, 0}, {0, 4, 0}, 1, 1, 1);
  for (int i = 0; i < 3; ++i) {
    smaller_second.g[i] = {0.5 + 0.1 * (i == 1), 0.5 + 0.1 * (i == 2), -1};
  }
  const Case cases[] = {
      {"face distances tie, only the first triangle holds p", smaller_second},
      {"collinear centres", flat_slab({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 1, 0.5, 0.7)},
      {"collinear centres, a face to project into", thin},
      {"two coincident centres", flat_slab({0, 0, 0}, {0, 0, 0}, {2, 1, 0}, 1, 0.5, 0.7)},
      {"all centres coincident", flat_slab({1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 1, 1, 1)},
      {"a sphere strictly inside another", flat_slab({0, 0, 0}, {0.2, 0, 0}, {3, 1, 0}, 1, 0.3, 0.5)},
      // every edge undefined (NaN) for every point, also beyond a search's ceiling
      {"each sphere strictly inside another", flat_slab({0, 0, 0}, {0.1, 0.05, 0}, {0.15, 0, 0.02}, 1, 0.5, 0.2)},
      {"internally tangent spheres", flat_slab({0, 0, 0}, {0.5, 0, 0}, {3, 1, 0}, 1, 0.5, 0.4)},
      {"faces smaller than the Slab", shrunk},
      {"zero radii", flat_slab({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, 0, 0, 0)},
      {"NaN radius", flat_slab({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, kNaN, 0.5, 0.5)},
  };
  std::mt19937_64 rng(5);
  for (const Case& c : cases) {
    expect_batch_equals_single(c.slab, query_points(c.slab, rng, nullptr), c.name);
    // The same spheres with tiny faces far away: the edges answer everywhere.
    Slab edges_only = c.slab;
    for (int i = 0; i < 3; ++i) {
      edges_only.f[i] = {9 + 0.01 * (i == 1), 9 + 0.01 * (i == 2), 9};
      edges_only.g[i] = {9 + 0.01 * (i == 1), 9 + 0.01 * (i == 2), -9};
    }
    expect_batch_equals_single(edges_only, query_points(edges_only, rng, nullptr),
                               std::string(c.name) + ", edges only");
  }
}

// Points exactly on an edge Capsule's boundary (|t − s| = |p − s|, which
// counts as contained) and exactly on a face, where the rules change.
TEST(SlabDistanceBatch, EqualsTheSinglePointKernelOnExactBoundaries) {
  const Slab k = flat_slab({0, 0, 0}, {4, 0, 0}, {0, 4, 0}, 1, 1, 1);
  expect_batch_equals_single(k, {{2, -1, 0}, {5, 0, 0}, {0, 5, 0}, {-1, 0, 0}, {0, -1, 0},
                                 {-1, 2, 0}, {4, 0, 1}, {0, 0, -1}, {2, 0, 1}, {1, 1, 1},
                                 {3, -1, 0}, {4, -1, 0}, {4, 1, 0}},
                             "reference Slab");
}

// Capsules of every kind (unequal and equal radii, the smaller sphere first,
// internally tangent up to rounding, one sphere inside the other,
// coincident centres) and points at their centres, on and next to their
// axes, far, NaN and infinite: the plain projection several points at a
// time gives the single-point one's bits.
TEST(CapsuleProjectionBatch, EqualsTheSinglePointKernel) {
  struct Row {
    const char* name;
    Vec3 c1, c2;
    double r1, r2;
  } rows[] = {
      {"unequal radii", {0, 0, 0}, {4, 0, 0}, 2, 1},
      {"smaller sphere first", {1, 2, 3}, {-1, 0.5, 2}, 0.3, 1.1},
      {"equal radii", {0, 1, 0}, {0, 1, 3}, 0.5, 0.5},
      {"internally tangent", {0, 0, 0}, {1, 0, 0}, 2, 1},
      {"one inside the other", {0, 0, 0}, {0.5, 0, 0}, 2, 1},
      {"coincident centres", {1, 1, 1}, {1, 1, 1}, 1, 0.5},
  };
  std::mt19937_64 rng(21);
  std::uniform_real_distribution<double> coordinate(-5, 5), unit(0, 1);
  for (const Row& row : rows) {
    const PreparedCapsule capsule = prepare_capsule(row.c1, row.c2, row.r1, row.r2);
    std::vector<Vec3> points = {row.c1, row.c2, {kNaN, 0, 0}, {HUGE_VAL, 1, 2}, {1e200, 0, 0}};
    for (int q = 0; q < 200; ++q) {
      const double t = 1.4 * unit(rng) - 0.2;
      const Vec3 on_axis = (1 - t) * row.c1 + t * row.c2;
      const double off = q % 3 == 0 ? 0.0 : q % 3 == 1 ? 1e-13 : 1.0;
      points.push_back({on_axis.x + off * coordinate(rng), on_axis.y + off * coordinate(rng),
                        on_axis.z + off * coordinate(rng)});
    }
    std::vector<double> coordinates;
    for (const Vec3& p : points) coordinates.insert(coordinates.end(), {p.x, p.y, p.z});
    std::vector<CapsulePoints> batch(points.size());
    capsule_projections(capsule, coordinates.data(), points.size(), batch.data());
    for (std::size_t i = 0; i < points.size(); ++i) {
      const CapsulePoints single = project_onto_capsule(capsule, points[i]);
      for (int a = 0; a < 3; ++a) {
        for (const auto& [x, y] : {std::pair{component(single.skeleton_point, a),
                                             component(batch[i].skeleton_point, a)},
                                   std::pair{component(single.surface_point, a),
                                             component(batch[i].surface_point, a)}}) {
          EXPECT_TRUE((std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0)
              << row.name << ", point " << i << ", coordinate " << a << ": " << x << " and " << y;
        }
      }
    }
  }
}

TEST(SlabDistanceBatch, NoPointsWritesNothing) {
  const Slab k = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {1, 1, 1},
                  {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {{0, 0, -1}, {1, 0, -1}, {0, 1, -1}}};
  double out = 7;
  slab_signed_distances(prepare(k), nullptr, 0, &out);
  EXPECT_EQ(7, out);
}

}  // namespace
}  // namespace hullkit
