// The sphere model's parts on their own: which form a triple of spheres
// takes, and the surface point of a point on a part's skeleton, each
// against the exact hull of the part's balls.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/sphere_model.h"
#include "hull_of_balls.h"

namespace hullkit {
namespace {

using oracle::Ball;

struct Model {
  std::vector<Ball> balls;
  std::vector<std::uint32_t> capsules, slabs;  // 0-based sphere numbers
  SphereModel prepared;
  ModelCheck check;

  void prepare() {
    std::vector<double> centres, radii;
    for (const Ball& b : balls) centres.insert(centres.end(), {b.c.x, b.c.y, b.c.z}), radii.push_back(b.r);
    check = prepare_sphere_model(centres.data(), radii.data(), balls.size(), capsules.data(),
                                 capsules.size() / 2, slabs.data(), slabs.size() / 3, prepared);
  }
  // The balls of part `part`.
  std::vector<Ball> part_balls(std::uint32_t part) const {
    const std::size_t m = capsules.size() / 2;
    if (part < m) return {balls[capsules[2 * part]], balls[capsules[2 * part + 1]]};
    const std::uint32_t* t = &slabs[3 * (part - m)];
    return {balls[t[0]], balls[t[1]], balls[t[2]]};
  }
};

// A third sphere touching the side of the Capsule of the other two from
// inside has no two tangent planes with them, and its depth in that
// Capsule, 0 in exact arithmetic, rounds to a little above 0: the margin of
// rounding makes the Slab that Capsule (its hull), where without it the
// model would be refused. The margin has two terms, and each case needs its
// own: a part whose coordinates are as large as its size (depth +2.8e-17,
// within both terms), and radii 1000 times the length of the axis near the
// origin (depth +3.3e-16, where 2^-44 of the largest coordinate is 5.7e-17
// and only the term of the Capsule's size, 2e-12, covers it). The third
// radius of the second case is the exact depth of its centre, to long
// double precision, rounded.
TEST(SphereModelParts, ASphereTouchingACapsuleFromInsideMakesTheSlabThatCapsule) {
  struct Case {
    const char* name;
    std::vector<Ball> balls;
    std::vector<Vec3> points;
  };
  const Case cases[] = {
      {"coordinates as large as the part",
       {{{0, 0, 0}, 1},
        {{4, 0, 0}, 0.6},
        {{1.1865544590584418, -0.42502336240035044, -0.49077536834863089}, 0.23536447115336145}},
       {{2, 3, 0}, {1, -0.5, -0.4}, {-2, 0.1, 0}, {4.5, 0, 0.3}}},
      {"radii far larger than the axis",
       {{{0, 0, 0}, 1},
        {{1e-3, 0, 0}, 1 - 4e-4},
        {{0.00037633409994557686, 0.26695430677033111, 0.020369810441749858},
         0.73226940274220498}},
       {{0.5, 1.5, 0}, {0, 0.3, 0.1}, {-2, 0.1, 0}, {0.002, 0, 1.2}}},
  };
  for (const Case& k : cases) {
    Model m;
    m.balls = k.balls;
    m.slabs = {0, 1, 2};
    m.prepare();
    ASSERT_EQ(ModelProblem::none, m.check.problem) << k.name;
    EXPECT_EQ(PartShape::capsule, m.prepared.parts[0].shape) << k.name;
    for (const Vec3& p : k.points) {
      EXPECT_NEAR(oracle::hull_signed_distance(m.balls, p), part_signed_distance(m.prepared, 0, p),
                  1e-12)
          << k.name;
    }
  }
}

// A point on a part's skeleton (on an axis, at a centre) has no direction
// to its surface point: it is placed on the part's boundary at the local
// radius. Unequal radii tilt the side, so that a point at the local radius
// normal to the axis, or at the smaller sphere's centre, would lie inside.
TEST(SphereModelParts, APointOnTheSkeletonGetsASurfacePointOnTheBoundary) {
  Model m;
  m.balls = {{{0, 0, 0}, 1}, {{4, 0, 0}, 0.6}, {{1, 3, 0}, 0.8}};
  m.capsules = {0, 1};
  m.slabs = {0, 1, 2};
  m.prepare();
  ASSERT_EQ(ModelProblem::none, m.check.problem);
  ASSERT_EQ(PartShape::slab, m.prepared.parts[1].shape);
  struct Case {
    const char* name;
    std::uint32_t part;
    Vec3 p;
  };
  const Case cases[] = {
      {"Capsule: on the axis, its side", 0, {2, 0, 0}},
      {"Capsule: the larger centre", 0, {0, 0, 0}},
      {"Capsule: the smaller centre", 0, {4, 0, 0}},
      {"Slab: on the axis of edge 1", 1, {2, 0, 0}},
      {"Slab: on the axis of edge 2", 1, {2.5, 1.5, 0}},
      {"Slab: the smallest centre", 1, {4, 0, 0}},
  };
  for (const Case& k : cases) {
    const std::vector<Ball> balls = m.part_balls(k.part);
    const PartProjection projection = project_onto_part(m.prepared, k.part, k.p);
    const Vec3& q = projection.surface_point;
    const double depth = -part_signed_distance(m.prepared, k.part, k.p);
    EXPECT_NEAR(0, oracle::hull_signed_distance(balls, q), 1e-12) << k.name << ": on the boundary";
    EXPECT_NEAR(depth, point_distance(k.p, q), 1e-12) << k.name << ": at the local radius";
    EXPECT_NEAR(depth, -oracle::hull_signed_distance(balls, k.p), 1e-12) << k.name;
  }
}

}  // namespace
}  // namespace hullkit
