// Projection onto a Slab and its signed distance.

#include <gtest/gtest.h>

#include "slab_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "geometry/slab_projection.h"

namespace hullkit {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using fixture::flat_slab;
using fixture::Slab;
using fixture::tangent_normals;

SlabFeature project(const Slab& k, const Vec3& p, Vec3& s, Vec3& t) {
  const SlabProjection projected = project_onto_slab(fixture::prepare(k), p);
  s = projected.skeleton_point, t = projected.surface_point;
  return projected.feature;
}

double signed_distance(const Slab& k, const Vec3& p) {
  return slab_signed_distance(fixture::prepare(k), p);
}

const Slab kReference = flat_slab({0, 0, 0}, {4, 0, 0}, {0, 4, 0}, 1, 1, 1);
const double kHalf = std::sqrt(0.5);

TEST(SlabProjection, ReferenceSlab) {
  struct Case {
    const char* name;
    Slab slab;
    Vec3 p;
    SlabFeature feature;
    Vec3 skeleton, surface;
  };
  const Slab small = flat_slab({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 1, 1);
  const Case cases[] = {
      {"over the first face", kReference, {1, 1, 3}, SlabFeature::near_face, {1, 1, 0}, {1, 1, 1}},
      {"equally far from both faces: the second", kReference, {1, 1, 0}, SlabFeature::near_face,
       {1, 1, 0}, {1, 1, -1}},
      {"face answers on its triangle's edge", kReference, {2, 0, 0.5}, SlabFeature::near_face,
       {2, 0, 0}, {2, 0, 1}},
      {"face answers at its triangle's corner", kReference, {4, 0, -3}, SlabFeature::near_face,
       {4, 0, 0}, {4, 0, -1}},
      {"outside every edge: nearest surface point, edge 1", kReference, {2, -3, 0},
       SlabFeature::edge1, {2, 0, 0}, {2, -1, 0}},
      {"on edge 1's boundary: contained", kReference, {2, -1, 0}, SlabFeature::edge1, {2, 0, 0},
       {2, -1, 0}},
      {"contained only by edge 2", kReference, {2.5, 2.5, 0}, SlabFeature::edge2, {2, 2, 0},
       {2 + kHalf, 2 + kHalf, 0}},
      {"edges 1 and 2: t2 strictly inside edge 1, edge 1 wins", kReference, {3.9, -0.5, 0},
       SlabFeature::edge1, {3.9, 0, 0}, {3.9, -1, 0}},
      {"edges 1 and 2: t2 on edge 1's boundary, edge 2 wins", kReference, {5, 0, 0},
       SlabFeature::edge2, {4, 0, 0}, {5, 0, 0}},
      {"all three edges: 1 beats 2, then 1 beats 3", small, {-0.2, -0.2, 0}, SlabFeature::edge1,
       {0, 0, 0}, {-kHalf, -kHalf, 0}},
      {"equal distances from edges 1 and 3: the lower number", kReference, {-3, -3, 0},
       SlabFeature::edge1, {0, 0, 0}, {-kHalf, -kHalf, 0}},
  };
  for (const Case& k : cases) {
    Vec3 s, t;
    EXPECT_EQ(k.feature, project(k.slab, k.p, s, t)) << k.name;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(component(k.skeleton, i), component(s, i), 1e-12) << k.name << " skeleton " << i;
      EXPECT_NEAR(component(k.surface, i), component(t, i), 1e-12) << k.name << " surface " << i;
    }
  }
}

TEST(SlabSignedDistance, ReferenceSlab) {
  struct Case {
    const char* name;
    Vec3 p;
    double distance;
  };
  const Case cases[] = {
      {"above the first face", {1, 1, 3}, 2},
      {"inside, nearer the first face", {1, 1, 0.5}, -0.5},
      {"on the centres' plane: its own skeleton point", {1, 1, 0}, -1},
      {"below the second face", {1, 1, -2}, 1},
      {"outside edge 1", {2, -3, 0}, 2},
      {"on edge 1's boundary: positive zero", {2, -1, 0}, 0},
      {"inside edge 2 only", {2.5, 2.5, 0}, -(1 - kHalf)},
      {"edges 1 and 2, edge 1 wins", {3.9, -0.5, 0}, -0.5},
      {"on the sphere at c2", {5, 0, 0}, 0},
  };
  for (const Case& k : cases) {
    const double d = signed_distance(kReference, k.p);
    EXPECT_NEAR(k.distance, d, 1e-12) << k.name;
    if (k.distance == 0) {
      EXPECT_FALSE(std::signbit(d)) << k.name << ": a tie gives +0";
    }
  }
}

// A point on an edge's axis is its own skeleton point: contained at the
// local radius, not NaN. The tangent triangles are shrunk so that the edges
// answer.
TEST(SlabSignedDistance, PointOnAnEdgeAxisIsInsideAtTheLocalRadius) {
  Slab slab = kReference;
  for (int i = 0; i < 3; ++i) {
    slab.f[i] = {0.5 + 0.1 * (i == 1), 0.5 + 0.1 * (i == 2), 1};
    slab.g[i] = {0.5 + 0.1 * (i == 1), 0.5 + 0.1 * (i == 2), -1};
  }
  Vec3 s, t;
  EXPECT_EQ(SlabFeature::edge1, project(slab, {2, 0, 0}, s, t));
  EXPECT_TRUE(s == (Vec3{2, 0, 0}));
  EXPECT_NEAR(1, point_distance(s, t), 1e-15);
  EXPECT_EQ(-1, signed_distance(slab, {2, 0, 0}));
  EXPECT_EQ(-1, signed_distance(slab, {0, 0, 0})) << "a centre: on two axes";
}

TEST(SlabSignedDistance, DegenerateSlabs) {
  // Collinear centres: the centres' plane has no normal, so a face answer
  // has a NaN skeleton point and the distance takes the inside sign.
  const Slab collinear = flat_slab({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 1, 1, 1);
  Slab thin = collinear;
  thin.f[2] = {0, 2, 1};  // a face the point can project into
  thin.g[2] = {0, 2, -1};
  Vec3 s, t;
  EXPECT_EQ(SlabFeature::near_face, project(thin, {0.2, 0.2, 3}, s, t));
  EXPECT_TRUE(std::isnan(s.x));
  EXPECT_DOUBLE_EQ(-2, signed_distance(thin, {0.2, 0.2, 3}));
  // NaN query: every output NaN, never a stale value.
  Vec3 s2{1, 2, 3}, t2{1, 2, 3};
  project(kReference, {kNaN, 0, 0}, s2, t2);
  EXPECT_TRUE(std::isnan(t2.x) && std::isnan(t2.y) && std::isnan(t2.z));
  EXPECT_TRUE(std::isnan(signed_distance(kReference, {0, kNaN, 0})));
}

// ---------------------------------------------------------------------------
// Oracle: the exact signed distance to the hull of three balls,
//   max over unit u of  p·u − max_i (c_i·u + r_i),
// which is the distance outside and minus the depth inside. Its maximum is
// at a direction where one ball is active (u along p − c_i), two are (u on
// the circle (c_i − c_j)·u = r_j − r_i, towards p), or all three (a tangent
// plane's normal). Every other direction only gives a lower bound, so a
// fixed spread of directions is added for safety.

double support_gap(const Slab& k, const Vec3& p, const Vec3& u) {
  double h = -std::numeric_limits<double>::infinity();
  for (int i = 0; i < 3; ++i) h = std::max(h, dot(k.c[i], u) + k.r[i]);
  return dot(p, u) - h;
}

// Any unit vector normal to e.
Vec3 normal_to(const Vec3& e) {
  const Vec3 a = std::fabs(e.x) < 0.6 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  return cross(e, a) / length(cross(e, a));
}


double oracle(const Slab& k, const Vec3& p, const std::vector<Vec3>& spread) {
  double best = -std::numeric_limits<double>::infinity();
  auto consider = [&](const Vec3& u) { best = std::max(best, support_gap(k, p, u)); };
  Vec3 n[2];
  if (tangent_normals(k.c, k.r, n)) consider(n[0]), consider(n[1]);
  for (int i = 0; i < 3; ++i) {
    const Vec3 d = p - k.c[i];
    if (dot(d, d) > 0) consider(d / length(d)), consider((-1) * d / length(d));
    for (int j = i + 1; j < 3; ++j) {
      const Vec3 axis = k.c[i] - k.c[j];
      const double axis_length = length(axis);
      const Vec3 e = (1 / axis_length) * axis;
      const double gamma = (k.r[j] - k.r[i]) / axis_length;
      if (!(std::fabs(gamma) < 1)) continue;
      Vec3 w = d - dot(d, e) * e;
      w = dot(w, w) > 1e-30 ? w / length(w) : normal_to(e);
      const double side = std::sqrt(1 - gamma * gamma);
      consider(gamma * e + side * w);
      consider(gamma * e - side * w);
    }
  }
  for (const Vec3& u : spread) consider(u);
  return best;
}

std::vector<Vec3> fibonacci_sphere(int count) {
  std::vector<Vec3> directions;
  const double golden = M_PI * (3 - std::sqrt(5.0));
  for (int i = 0; i < count; ++i) {
    const double z = 1 - 2 * (i + 0.5) / count, radius = std::sqrt(1 - z * z);
    directions.push_back({radius * std::cos(golden * i), radius * std::sin(golden * i), z});
  }
  return directions;
}

TEST(SlabSignedDistance, OracleAgreesOnTheReferenceCases) {
  const std::vector<Vec3> spread = fibonacci_sphere(64);
  for (const Vec3& p : {Vec3{1, 1, 3}, Vec3{2, -3, 0}, Vec3{2.5, 2.5, 0}, Vec3{3.9, -0.5, 0}}) {
    EXPECT_NEAR(oracle(kReference, p, spread), signed_distance(kReference, p), 1e-12);
  }
}

// A point on the centres' plane is as near to one tangent plane as to the
// other. The face whose triangle holds its projection answers, whichever of
// the two it is: with the other face's triangle given smaller (the caller's
// triangles are used as given), the edges would otherwise answer, and they
// put these points on or near an edge's surface (about 0) where the hull
// holds them at depth 1.
TEST(SlabSignedDistance, OnATieTheFaceWhoseTriangleHoldsTheProjectionAnswers) {
  const std::vector<Vec3> spread = fibonacci_sphere(64);
  Slab small_g = kReference, small_f = kReference;
  for (int i = 0; i < 3; ++i) {
    small_g.g[i] = {3 + 0.2 * (i == 1), 0.2 + 0.2 * (i == 2), -1};  // far from the points
    small_f.f[i] = {3 + 0.2 * (i == 1), 0.2 + 0.2 * (i == 2), 1};
  }
  struct Case {
    const char* name;
    const Slab* slab;
    SlabFeature feature;
  };
  const Case cases[] = {
      {"the first face holds it, the second does not", &small_g, SlabFeature::near_face},
      {"the second face holds it, the first does not", &small_f, SlabFeature::near_face},
  };
  for (const Case& k : cases) {
    for (const Vec3& p : {Vec3{1, 1, 0}, Vec3{0.5, 2.5, 0}, Vec3{2, 1, 0}}) {
      Vec3 s, t;
      EXPECT_EQ(k.feature, project(*k.slab, p, s, t)) << k.name;
      EXPECT_NEAR(oracle(kReference, p, spread), signed_distance(*k.slab, p), 1e-12) << k.name;
    }
  }
}

// Random Slabs with their true tangent triangles (vertices c_i + r_i·n for
// both tangent normals), equal and unequal radii, points inside and outside
// with planted ones on the tangent points and straight beyond the faces and
// corners; with `on_axes`, also the centres and the middles of the axes.
void compare_with_exact_hull(bool on_axes) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> coordinate(-2, 2), radius(0.1, 1.2), unit_interval(0, 1);
  const std::vector<Vec3> spread = fibonacci_sphere(64);
  double worst_error = 0;
  int wrong_signs = 0, points = 0, slabs = 0, far_face_answers = 0;
  while (slabs < 400) {
    Slab k;
    for (Vec3& c : k.c) c = {coordinate(rng), coordinate(rng), coordinate(rng)};
    const bool equal = slabs % 4 == 0;
    for (double& r : k.r) r = equal ? k.r[0] = radius(rng) : radius(rng);
    if (equal) k.r[1] = k.r[2] = k.r[0];
    bool proper = true;
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3;
      proper = proper && point_distance(k.c[i], k.c[j]) > std::fabs(k.r[i] - k.r[j]) + 0.05 &&
               point_distance(k.c[i], k.c[j]) > 0.3;
    }
    const Vec3 area = cross(k.c[1] - k.c[0], k.c[2] - k.c[0]);
    Vec3 n[2];
    if (!proper || dot(area, area) < 0.05 || !tangent_normals(k.c, k.r, n)) continue;
    k = fixture::slab_with_normals(k.c, k.r, n);
    ++slabs;

    std::vector<Vec3> queries;
    for (int q = 0; q < 12; ++q) {
      const double w1 = unit_interval(rng), w2 = unit_interval(rng) * (1 - w1);
      const Vec3 inner = ((1 - w1 - w2) * k.c[0] + w1 * k.c[1]) + w2 * k.c[2];
      queries.push_back(inner + Vec3{coordinate(rng) * 0.8, coordinate(rng) * 0.8, coordinate(rng) * 0.8});
      queries.push_back({coordinate(rng) * 1.8, coordinate(rng) * 1.8, coordinate(rng) * 1.8});
    }
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3;
      if (on_axes) {
        queries.push_back(k.c[i]);                           // centre
        queries.push_back(0.5 * (k.c[i] + k.c[j]));  // on an axis
      }
      queries.push_back(k.f[i]);                                           // tangent point
      queries.push_back(k.g[i] + 0.7 * n[1]);                    // beyond a corner
    }
    const Vec3 middle_g = (1.0 / 3) * (((k.g[0] + k.g[1]) + k.g[2]));
    queries.push_back(middle_g + 2.0 * n[1]);                    // beyond a face

    for (std::size_t q = 0; q < queries.size(); ++q) {
      const Vec3& p = queries[q];
      Vec3 s, t;
      const SlabFeature feature = project(k, p, s, t);
      far_face_answers += feature == SlabFeature::far_face;
      const double ours = signed_distance(k, p), exact = oracle(k, p, spread);
      const double error = std::fabs(ours - exact);
      worst_error = std::max(worst_error, error);
      const bool wrong_sign = std::fabs(exact) > 1e-9 && (ours < 0) != (exact < 0);
      wrong_signs += wrong_sign;
      EXPECT_LT(error, 1e-9) << "slab " << slabs << ", query " << q << ", feature "
                             << static_cast<int>(feature) << ", point (" << p.x << ", " << p.y << ", "
                             << p.z << "): " << ours << " vs exact " << exact;
      ++points;
    }
  }
  std::printf("slab_signed_distance vs exact hull%s: %d points on %d slabs, worst error %.3g, "
              "wrong signs %d, far-face answers %d\n",
              on_axes ? " (with points on the axes)" : "", points, slabs, worst_error,
              wrong_signs, far_face_answers);
  EXPECT_EQ(0, wrong_signs);
  EXPECT_GT(far_face_answers, 0) << "the farther face is exercised";
}

TEST(SlabSignedDistance, AgreesWithTheExactHullOfThreeBalls) { compare_with_exact_hull(false); }

// A point on (or within rounding of) an edge's axis, or at a centre, gets
// its surface candidate in an arbitrary direction normal to the axis. The
// pair rule alone then could prefer a neighbouring edge whose surface point
// lies inside the Slab, and with unequal radii the depth came out too
// shallow (by up to about 0.7 here, never with the wrong sign); the deepest
// containing edge now wins.
TEST(SlabSignedDistance, AgreesWithTheExactHullOnTheAxes) {
  compare_with_exact_hull(true);
}

}  // namespace
}  // namespace hullkit

// Found by the kernel fuzzer: a sphere of radius 0 has its centre on both
// tangent planes, so the centres were not strictly on one side of the
// farther plane and the farther-face rule was never tried. p lies 0.7289 beyond the first tangent plane with its foot
// inside that face's triangle (weights 0.1065, 0.8584, 0.0350), so that is
// its distance; the edges answer 0.7496 instead.
TEST(SlabFuzzFinding, ZeroRadiusCornerFarFace) {
  using hullkit::Vec3;
  const Vec3 c1{-3, -1, 0}, c2{-4, -4, -4}, c3{0, 3, -4};
  const Vec3 f1{-1.1340117151342548, -2.399079019923283, -1.0555878062739741};
  const Vec3 f3{0.6633005231358704, 2.5026711296366453, -4.3752284780114516};
  const Vec3 g1{-4.7808472520018954, -0.31517299885605976, -1.7068084378574813};
  const Vec3 g3{-0.63303554661004879, 3.2434345980628851, -4.6067170618946518};
  const Vec3 p{-3, -4, -4};
  const hullkit::SlabFaces faces{{f1, c2, f3}, {g1, c2, g3}, {}};
  EXPECT_NEAR(hullkit::slab_signed_distance({c1, 2.56}, {c2, 0}, {c3, 0.91}, faces, p),
              0.72890167377568116, 1e-9);
}

// Found by the kernel fuzzer: with a sphere of radius 0 its centre lies on
// the tangent plane up to rounding, here on the wrong side of it, so the
// centres did not look as if on one side and the farther-face rule was off.
// The side is now that of the centre farthest from the plane.
TEST(SlabFuzzFinding, ZeroRadiusCentreRoundedAcrossTheFarPlane) {
  using hullkit::Vec3;
  const Vec3 c1{-2, -3, -4}, c2{-1, 2, 4}, c3{1, -3, 4};
  const Vec3 f1{-1.9475746440876489, -2.9515098576350596, -4.0360595084671314};
  const Vec3 f3{2.1271451521155464, -1.9574619391537817, 3.2247205679566697};
  const Vec3 g1{-2.0788095942592997, -3.0040038377037197, -3.9868464021527625};
  const Vec3 g3{-0.69440627657494081, -3.0860825106299763, 4.2828023537156028};
  const Vec3 p{-1, 0, 0};
  const hullkit::SlabFaces faces{{f1, c2, f3}, {g1, c2, g3}, {}};
  EXPECT_NEAR(hullkit::slab_signed_distance({c1, 0.08}, {c2, 0}, {c3, 1.72}, faces, p),
              0.59072186423307105, 1e-9);
}
