// A sphere model at any magnitude: the answers for the model and the points
// scaled by 2^k are the answers times 2^k, bit for bit, for every output;
// models far from the origin keep |p − q| = |d|; and the reported models
// that the preparation refused or answered wrongly at extreme scales.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "geometry/capsule_distance.h"
#include "geometry/model_hierarchy.h"
#include "geometry/model_query.h"
#include "geometry/sphere_model.h"

namespace hullkit {
namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A model as the module takes it (0-based sphere numbers) and points.
struct Model {
  std::vector<double> centres;  // 3 × S
  std::vector<double> radii;
  std::vector<std::uint32_t> capsules;  // 2 × M
  std::vector<std::uint32_t> slabs;     // 3 × K
};

// Every output of query_model for every point: distance, part, q, s, k, w.
struct Answers {
  std::vector<double> d, part, q, s, k, w;
};

struct Prepared {
  SphereModel model;
  ModelHierarchy tree;
};

ModelCheck prepare(const Model& m, Prepared& prepared) {
  const ModelCheck check = prepare_sphere_model(m.centres.data(), m.radii.data(), m.radii.size(),
                                                m.capsules.data(), m.capsules.size() / 2,
                                                m.slabs.data(), m.slabs.size() / 3, prepared.model);
  if (check.problem == ModelProblem::none) prepared.tree = build_model_hierarchy(prepared.model);
  return check;
}

// The answers, NaN when the model is refused.
Answers answer(const Model& m, const std::vector<double>& points) {
  const std::size_t n = points.size() / 3;
  const double nan = std::nan("");
  Answers a{std::vector<double>(n, nan),     std::vector<double>(n, nan),
            std::vector<double>(3 * n, nan), std::vector<double>(3 * n, nan),
            std::vector<double>(3 * n, nan), std::vector<double>(3 * n, nan)};
  Prepared prepared;
  const ModelProblem problem = prepare(m, prepared).problem;
  EXPECT_EQ(ModelProblem::none, problem);
  if (problem != ModelProblem::none) return a;
  query_model(prepared.model, prepared.tree, points.data(), 0, n,
              {a.d.data(), a.part.data(), a.q.data(), a.s.data(), a.k.data(), a.w.data()});
  return a;
}

Model times_power(Model m, int k) {
  for (double& x : m.centres) x = std::ldexp(x, k);
  for (double& r : m.radii) r = std::ldexp(r, k);
  return m;
}

std::vector<double> times_power(std::vector<double> v, int k) {
  for (double& x : v) x = std::ldexp(x, k);
  return v;
}

// A chain of spheres with Capsules between neighbours and Slabs on triples,
// radii spread over a decade, and points in and around it. Every number is
// a multiple of 2^-20 below 2^4, so that it times 2^k is exact (normal) for
// every k from -1000 to 1000.
double dyadic(double x) { return std::ldexp(std::round(std::ldexp(x, 20)), -20); }

Model chain_model(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  Model m;
  double x = -4, y = 0, z = 0;
  for (std::uint32_t i = 0; i < 9; ++i) {
    for (double c : {x, y, z}) m.centres.push_back(dyadic(c));
    m.radii.push_back(dyadic(0.1 + 0.6 * unit(rng)));
    x += 0.6 + 0.4 * unit(rng), y = 1.6 * unit(rng) - 0.8, z = 1.6 * unit(rng) - 0.8;
    if (i > 0) m.capsules.insert(m.capsules.end(), {i - 1, i});
    if (i > 1 && i % 2 == 0) m.slabs.insert(m.slabs.end(), {i - 2, i - 1, i});
  }
  return m;
}

// Points near the model, and on its features: every centre, a point on
// each Capsule's axis, above a Slab's face.
std::vector<double> points_near(const Model& m, std::mt19937_64& rng, int count) {
  std::uniform_real_distribution<double> coordinate(-5, 5), unit(0, 1);
  std::vector<double> points;
  for (int i = 0; i < count; ++i) {
    for (int a = 0; a < 3; ++a) {
      points.push_back(dyadic(a == 0 ? coordinate(rng) : 0.4 * coordinate(rng)));
    }
  }
  points.insert(points.end(), m.centres.begin(), m.centres.end());
  for (std::size_t j = 0; j < m.capsules.size(); j += 2) {
    const double* a = &m.centres[3 * m.capsules[j]];
    const double* b = &m.centres[3 * m.capsules[j + 1]];
    for (int i = 0; i < 3; ++i) points.push_back(dyadic(0.5 * (a[i] + b[i])));
  }
  return points;
}

void expect_same_bits(const std::vector<double>& expected, const std::vector<double>& got, int k,
                      const char* what) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_TRUE(same_bits(std::ldexp(expected[i], k), got[i]))
        << what << " " << i << " at 2^" << k << ": " << got[i] << " for " << expected[i];
  }
}

TEST(ModelScale, EveryOutputScalesBitForBit) {
  std::mt19937_64 rng(17);
  for (int trial = 0; trial < 2; ++trial) {
    const Model m = chain_model(rng);
    const std::vector<double> points = points_near(m, rng, 30);
    const Answers unscaled = answer(m, points);
    for (int k = -1000; k <= 1000; ++k) {
      const Answers got = answer(times_power(m, k), times_power(points, k));
      expect_same_bits(unscaled.d, got.d, k, "d");
      expect_same_bits(unscaled.q, got.q, k, "q");
      expect_same_bits(unscaled.s, got.s, k, "s");
      ASSERT_EQ(unscaled.part, got.part) << "2^" << k;
      ASSERT_EQ(unscaled.k, got.k) << "2^" << k;
      expect_same_bits(unscaled.w, got.w, 0, "w");  // weights have no unit
    }
  }
}

// Far from the origin the coordinates round to units of the offset's last
// place: |p − q| still equals |d| to that rounding, within 64 units of
// 2^-52 of the offset (points at a centre or on an axis, which take the
// fixed direction, came within 24; the others to the bit).
TEST(ModelScale, OffsetModelsKeepTheSurfacePointOnItsRay) {
  std::mt19937_64 rng(18);
  const Model base = chain_model(rng);
  const std::vector<double> near = points_near(base, rng, 200);
  for (double offset : {1e6, 1e8, 1e10}) {
    Model m = base;
    for (double& x : m.centres) x += offset;
    std::vector<double> points = near;
    for (double& x : points) x += offset;
    const Answers a = answer(m, points);
    for (std::size_t i = 0; i < a.d.size(); ++i) {
      const Vec3 p{points[3 * i], points[3 * i + 1], points[3 * i + 2]};
      const Vec3 q{a.q[3 * i], a.q[3 * i + 1], a.q[3 * i + 2]};
      EXPECT_NEAR(std::fabs(a.d[i]), point_distance(p, q), 0x1p-46 * offset)
          << "offset " << offset << ", point " << i;
    }
  }
}

// The reported calls, each answered as the model at scale 1 times the scale.
TEST(ModelScale, ReportedModels) {
  // A Slab refused as degenerate above 2^254, and answered as the Capsule
  // of spheres 2 and 3 from 1e154 on (a margin overflowed).
  const Model slab{{0, 0, 0, 4, 0, 0, 1, 3, 0}, {1.5, 1, 0.75}, {}, {0, 1, 2}};
  const std::vector<double> p{1, 2, 2};
  const double unit_distance = answer(slab, p).d[0];
  for (double s : {0x1p255, 1e154, 1e200, 1e300, 1e-300}) {
    Model m = slab;
    for (double& x : m.centres) x *= s;
    for (double& r : m.radii) r *= s;
    Prepared prepared;
    ASSERT_EQ(ModelProblem::none, prepare(m, prepared).problem) << s;
    EXPECT_EQ(PartShape::slab, prepared.model.parts[0].shape) << s;
    EXPECT_NEAR(unit_distance, answer(m, {p[0] * s, p[1] * s, p[2] * s}).d[0] / s, 1e-15) << s;
  }
  // A Capsule at 1e-170 was refused as a single sphere (its centres'
  // distance underflowed).
  const double c1[3] = {0, 0, 0}, c2[3] = {4e-170, 0, 0}, tp[3] = {1e-170, 2e-170, 2e-170};
  const Model tiny{{0, 0, 0, 4e-170, 0, 0}, {1.5e-170, 1e-170}, {0, 1}, {}};
  EXPECT_EQ(capsule_signed_distance(c1, c2, 1.5e-170, 1e-170, tp, 3),
            answer(tiny, {1e-170, 2e-170, 2e-170}).d[0]);
  // A model of size 1e-11 counted every point as on the skeleton (an
  // absolute margin of 1e-10), and one at 1e8 points 0.006 off the axis: q
  // was put in the fixed direction, off the ray from s through p.
  struct OnTheRay {
    Model model;
    Vec3 p;
  };
  const OnTheRay cases[] = {
      {{{0, 0, 0, 4e-11, 0, 0}, {1.5e-11, 1e-11}, {0, 1}, {}}, {1e-11, 2e-11, 2e-11}},
      {{{1e8, 1e8, 1e8, 4 + 1e8, 1e8, 1e8}, {1.5, 1}, {0, 1}, {}},
       {2 + 1e8, 0.005 + 1e8, 0.003 + 1e8}},
  };
  for (const OnTheRay& c : cases) {
    const Answers a = answer(c.model, {c.p.x, c.p.y, c.p.z});
    const double gap = point_distance(c.p, {a.q[0], a.q[1], a.q[2]});
    EXPECT_NEAR(std::fabs(a.d[0]), gap, 1e-12 * std::fabs(a.d[0]) + 1e-15 * c.p.x);
  }
}

// Points far from the model, up to 1e300 away: d is |p − c| less the
// model's support max_i ((c_i − c)·u + r_i) over all its spheres in the
// direction u of p − c (a long-double oracle, within X²/(2 |p − c|) for a
// model of extent X), q lies |d| from p to rounding, and q and s are
// finite. Unscaled, q and s were NaN from about 1e154 on.
TEST(ModelScale, FarPointsAnsweredToRounding) {
  std::mt19937_64 rng(19);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_int_distribution<int> decade(20, 460);
  Model capsules = chain_model(rng);
  capsules.slabs.clear();  // the Capsules alone must answer too
  for (const Model& base : {chain_model(rng), capsules}) {
    for (const double scale : {1e-200, 1e-100, 1.0, 1e100}) {
      Model m = base;
      for (double& x : m.centres) x *= scale;
      for (double& r : m.radii) r *= scale;
      std::vector<double> points;
      while (points.size() < 3 * 200) {
        // a tenth as far as the doubles go
        const double far = points.size() % 10 == 0 ? 1e300 : scale * std::pow(10.0, decade(rng));
        if (!(far <= 1e300)) continue;
        for (int a = 0; a < 3; ++a) points.push_back(far * unit(rng));
      }
      const Answers a = answer(m, points);
      for (std::size_t i = 0; i < a.d.size(); ++i) {
        long double offset[3], gap[3];
        for (int j = 0; j < 3; ++j) {
          offset[j] = (long double)points[3 * i + j] - m.centres[j];
          gap[j] = (long double)points[3 * i + j] - a.q[3 * i + j];
        }
        const long double reach =
            std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2]);
        long double support = -INFINITY;
        for (std::size_t c = 0; c < m.radii.size(); ++c) {
          long double along = 0;
          for (int j = 0; j < 3; ++j) {
            along += ((long double)m.centres[3 * c + j] - m.centres[j]) * offset[j];
          }
          support = std::max(support, along / reach + m.radii[c]);
        }
        const double expected = static_cast<double>(reach - support);
        EXPECT_NEAR(expected, a.d[i], 4e-16 * expected) << "scale " << scale << ", point " << i;
        EXPECT_NEAR(a.d[i], std::sqrt(gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2]),
                    4e-16 * a.d[i])
            << "|p - q|, scale " << scale << ", point " << i;
        for (int j = 0; j < 3; ++j) {
          ASSERT_TRUE(std::isfinite(a.q[3 * i + j]) && std::isfinite(a.s[3 * i + j]))
              << "scale " << scale << ", point " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace hullkit
