// The tangent triangles of three spheres.

#include <gtest/gtest.h>

#include "slab_fixture.h"

#include <cmath>
#include <limits>
#include <random>

#include "geometry/slab_faces.h"

namespace hullkit {
namespace {

using fixture::tangent_normals;

struct Spheres {
  Vec3 c[3];
  double r[3];
};

bool faces_of(const Spheres& k, SlabFaces& faces) {
  return slab_tangent_triangles({k.c[0], k.r[0]}, {k.c[1], k.r[1]}, {k.c[2], k.r[2]}, faces);
}

TEST(SlabFaces, UnitSpheresInAPlane) {
  SlabFaces faces;
  const Spheres k{{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {1, 1, 1}};
  ASSERT_TRUE(faces_of(k, faces));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ((k.c[i] + Vec3{0, 0, 1}), faces.f[i]) << "first triangle on the side of +z";
    EXPECT_EQ((k.c[i] + Vec3{0, 0, -1}), faces.g[i]);
  }
  // the other winding swaps the sides
  const Spheres turned{{k.c[0], k.c[2], k.c[1]}, {1, 1, 1}};
  ASSERT_TRUE(faces_of(turned, faces));
  EXPECT_EQ((k.c[0] + Vec3{0, 0, -1}), faces.f[0]);
}

// Random spheres, equal and unequal radii (one of them 0 now and then),
// against the tangent planes solved from the Gram matrix of the centres'
// differences: every vertex i lies at c_i + r_i n for a unit normal n with
// n·c_i + r_i the same for all three spheres, one solution per triangle,
// the first on the side of (c2 − c1) × (c3 − c1).
TEST(SlabFaces, TouchEverySphereOnBothTangentPlanes) {
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> coordinate(-3, 3), radius(0, 1.5);
  int checked = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    Spheres k;
    for (Vec3& c : k.c) c = {coordinate(rng), coordinate(rng), coordinate(rng)};
    for (double& r : k.r) r = radius(rng);
    if (trial % 3 == 0) k.r[1] = k.r[2] = k.r[0];
    if (trial % 7 == 0) k.r[trial % 3] = 0;
    Vec3 n[2];
    const bool expected = tangent_normals(k.c, k.r, n);  // false also when nearly one plane
    SlabFaces faces;
    const bool found = faces_of(k, faces);
    if (!expected) continue;
    ASSERT_TRUE(found) << "trial " << trial;
    const Vec3 side = cross(k.c[1] - k.c[0], k.c[2] - k.c[0]);
    const Vec3* triangle[2] = {faces.f, faces.g};
    for (int t = 0; t < 2; ++t) {
      EXPECT_EQ(t == 0, dot(n[t], side) > 0);
      const double plane = dot(n[t], k.c[0]) + k.r[0];
      for (int i = 0; i < 3; ++i) {
        const Vec3 expected_vertex = k.c[i] + k.r[i] * n[t];
        EXPECT_LT(point_distance(triangle[t][i], expected_vertex), 1e-12 * (1 + k.r[i]))
            << "trial " << trial << ", triangle " << t << ", vertex " << i;
        EXPECT_NEAR(plane, dot(n[t], k.c[i]) + k.r[i], 1e-12);
        EXPECT_NEAR(plane, dot(n[t], triangle[t][i]), 1e-11);
      }
    }
    ++checked;
  }
  EXPECT_GT(checked, 2000);
}

TEST(SlabFaces, NoTwoTangentPlanes) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    Spheres spheres;
  };
  const Case cases[] = {
      {"collinear centres", {{{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, {1, 1, 1}}},
      {"coincident centres", {{{1, 2, 3}, {1, 2, 3}, {0, 4, 0}}, {1, 1, 1}}},
      {"third sphere inside the capsule of the others",
       {{{0, 0, 0}, {4, 0, 0}, {2, 0.5, 0}}, {2, 2, 0.5}}},
      {"first sphere inside the second", {{{0, 0, 0}, {0.5, 0, 0}, {0, 5, 0}}, {0.2, 2, 1}}},
      // the middle sphere stands out of the capsule of the outer two all round
      {"a band of the middle sphere", {{{-10, 0, 0}, {0, 1, 0}, {10, 0, 0}}, {1, 2.5, 1}}},
      // all three touch the line y = −1: only the in-plane tangent plane
      {"one common tangent line", {{{0, 0, 0}, {4, 0, 0}, {2, 1, 0}}, {1, 1, 2}}},
      {"NaN centre", {{{0, 0, kNaN}, {4, 0, 0}, {0, 4, 0}}, {1, 1, 1}}},
      {"NaN radius", {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {1, kNaN, 1}}},
      {"infinite radius", {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {1, 1, kInf}}},
      {"infinite centre", {{{0, 0, 0}, {kInf, 0, 0}, {0, 4, 0}}, {1, 1, 1}}},
  };
  for (const Case& c : cases) {
    SlabFaces faces;
    EXPECT_FALSE(faces_of(c.spheres, faces)) << c.name;
  }
}

}  // namespace
}  // namespace hullkit
