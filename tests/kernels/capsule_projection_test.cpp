// Projection onto a Capsule, full and plain forms.

#include "geometry/capsule_projection.h"
#include "geometry/capsule_distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace hullkit {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPlaces = 5e-5;  // the cases below are given to four places

struct Sphere {
  Vec3 c;
  double r;
  std::uint64_t index;
};

struct FullCase {
  const char* name;
  Sphere first, second;
  Vec3 p;
  Vec3 skeleton, surface;
  std::vector<std::uint64_t> feature;
  bool inside;
};

void expect_near(const Vec3& expected, const Vec3& actual, const char* what) {
  for (int i = 0; i < 3; ++i) {
    const double e = component(expected, i), a = component(actual, i);
    if (std::isnan(e)) {
      EXPECT_TRUE(std::isnan(a)) << what << " coordinate " << i;
    } else {
      EXPECT_NEAR(e, a, kPlaces) << what << " coordinate " << i;
    }
  }
}

const Sphere kBig{{0, 0, 0}, 2, 7};
const Sphere kSmall{{4, 0, 0}, 1, 9};

TEST(CapsuleProjectionFull, RegionsOfTheReferenceCapsule) {
  const FullCase cases[] = {
      {"side, outside", kBig, kSmall, {2, 5, 0}, {0.7090, 0, 0}, {1.1647, 1.7649, 0}, {7, 9}, false},
      {"side, spheres given smaller first: larger index first", kSmall, kBig, {2, 5, 0},
       {0.7090, 0, 0}, {1.1647, 1.7649, 0}, {7, 9}, false},
      {"side, inside", kBig, kSmall, {2, 0.5, 0}, {1.8709, 0, 0}, {2.2540, 1.4836, 0}, {7, 9}, true},
      {"first cap: the normal passes c1", kBig, kSmall, {0.5, 6, 0}, {0, 0, 0},
       {0.1661, 1.9931, 0}, {7}, false},
      {"first cap: behind c1", kBig, kSmall, {-3, 0, 4}, {0, 0, 0}, {-1.2, 0, 1.6}, {7}, false},
      {"second cap: beyond c2", kBig, kSmall, {6, 1, 0}, {4, 0, 0}, {4.8944, 0.4472, 0}, {9}, false},
      {"t exactly 0 is the first cap", kBig, kSmall, {0, 3, 0}, {0, 0, 0}, {0, 2, 0}, {7}, false},
      {"on the axis between the centres: no direction", kBig, kSmall, {2, 0, 0}, {2, 0, 0},
       {kNaN, kNaN, kNaN}, {7, 9}, true},
      {"at c1: no direction", kBig, kSmall, {0, 0, 0}, {0, 0, 0}, {kNaN, kNaN, kNaN}, {7}, true},
      {"equal radii: cylinder side", {{0, 0, 0}, 1, 7}, {{4, 0, 0}, 1, 9}, {2, 3, 0}, {2, 0, 0},
       {2, 1, 0}, {7, 9}, false},
      {"equal radii, t exactly 1: side", {{0, 0, 0}, 1, 7}, {{4, 0, 0}, 1, 9}, {4, 3, 0},
       {4, 0, 0}, {4, 1, 0}, {7, 9}, false},
      // Beyond c2 the normal can still pass c1 only if the shift exceeds the
      // foot's distance from c1 (1.5 here), not the centres' distance (1):
      // this point belongs to the side, whose surface point is the nearest.
      {"beyond c2, shift between L and |c1 - f|: side", {{0, 0, 0}, 2, 7}, {{1, 0, 0}, 1.5, 9},
       {1.5, 2, 0}, {0.3453, 0, 0}, {1.2590, 1.5825, 0}, {7, 9}, false},
      {"internal tangency: the first cap off the axis", {{0, 0, 0}, 2, 7}, {{1, 0, 0}, 1, 9},
       {1, 3, 0}, {0, 0, 0}, {0.6325, 1.8974, 0}, {7}, false},
      {"coincident centres: NaN side", {{1, 1, 1}, 2, 7}, {{1, 1, 1}, 1, 9}, {3, 3, 3},
       {kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}, {7, 9}, true},
      {"one sphere inside the other: NaN side", {{0, 0, 0}, 3, 7}, {{1, 0, 0}, 1, 9}, {2, 5, 0},
       {kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}, {7, 9}, true},
      {"one sphere inside the other, behind c1: first cap", {{0, 0, 0}, 3, 7}, {{1, 0, 0}, 1, 9},
       {-3, 4, 0}, {0, 0, 0}, {-1.8, 2.4, 0}, {7}, false},
      {"NaN query", kBig, kSmall, {kNaN, 0, 0}, {kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}, {7, 9},
       true},
  };
  for (const FullCase& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3 s{}, q{};
    IndexList<std::uint64_t> feature;
    bool inside = !c.inside;
    const Vec3 c1 = c.first.c, c2 = c.second.c;
    {
      const CapsuleSnap snap = project_onto_capsule(c1, c2, c.first.r, c.second.r, c.first.index, c.second.index, c.p);
      s = snap.skeleton_point, q = snap.surface_point, feature = snap.feature, inside = snap.inside;
    }
    expect_near(c.skeleton, s, "skeleton point");
    expect_near(c.surface, q, "surface point");
    EXPECT_EQ(c.feature, std::vector<std::uint64_t>(feature.begin(), feature.end()));
    EXPECT_EQ(c.inside, inside);
    EXPECT_TRUE(c1 == c.first.c && c2 == c.second.c) << "the caller's centres are unchanged";
  }
}

TEST(CapsuleProjectionFull, InsideFlagNeedsAMarginOfOneMillionth) {
  // Along the cylinder side of equal radii 1, depth is 1 − y exactly.
  struct Row {
    double y;
    bool inside;
  } rows[] = {{1.0, false}, {1.0 - 5e-7, false}, {1.0 - 2e-6, true}, {1.5, false}};
  for (const Row& row : rows) {
    Vec3 s{}, q{};
    IndexList<std::uint64_t> feature;
    bool inside = false;
    {
      const CapsuleSnap snap = project_onto_capsule({0, 0, 0}, {4, 0, 0}, 1, 1, 1, 2, {2, row.y, 0});
      s = snap.skeleton_point, q = snap.surface_point, feature = snap.feature, inside = snap.inside;
    }
    EXPECT_EQ(row.inside, inside) << "y = " << row.y;
  }
}

TEST(CapsuleProjectionPlain, AgreesWithTheFullFormOffTheAxis) {
  const Vec3 points[] = {{2, 5, 0}, {2, 0.5, 0}, {0.5, 6, 0}, {-3, 0, 4}, {6, 1, 0}, {1, -2, 3}};
  for (const Vec3& p : points) {
    for (bool reversed : {false, true}) {
      const Sphere& a = reversed ? kSmall : kBig;
      const Sphere& b = reversed ? kBig : kSmall;
      const CapsuleSnap full = project_onto_capsule(a.c, b.c, a.r, b.r, a.index, b.index, p);
      const CapsulePoints plain = project_onto_capsule(a.c, b.c, a.r, b.r, p);
      EXPECT_TRUE(plain.skeleton_point == full.skeleton_point &&
                  plain.surface_point == full.surface_point)
          << p.x << " " << p.y << " " << p.z;
    }
  }
}

TEST(CapsuleProjectionPlain, PointThatIsItsOwnSkeletonPointGetsTheLocalRadius) {
  struct Row {
    const char* name;
    Vec3 c1, c2;
    double r1, r2;
    Vec3 p;
    double radius;
  } rows[] = {
      {"on the axis between the centres", {0, 0, 0}, {4, 0, 0}, 2, 1, {2, 0, 0}, 1.5},
      {"at the larger centre", {0, 0, 0}, {4, 0, 0}, 2, 1, {0, 0, 0}, 2},
      {"at the smaller centre", {0, 0, 0}, {4, 0, 0}, 2, 1, {4, 0, 0}, 1},
      {"smaller sphere given first", {4, 0, 0}, {0, 0, 0}, 1, 2, {2, 0, 0}, 1.5},
      {"oblique axis", {1, 2, 3}, {3, 3, 5}, 1, 1, {2, 2.5, 4}, 1},
      {"on the axis of an internally tangent pair", {0, 0, 0}, {1, 0, 0}, 2, 1, {0.5, 0, 0}, 1.5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CapsulePoints plain = project_onto_capsule(row.c1, row.c2, row.r1, row.r2, row.p);
    const Vec3 &s = plain.skeleton_point, &q = plain.surface_point;
    EXPECT_TRUE(s == row.p);
    EXPECT_NEAR(row.radius, point_distance(q, s), 1e-12);
    const Vec3 axis = row.c2 - row.c1;
    EXPECT_NEAR(0, dot(q - s, axis), 1e-12) << "the direction is normal to the axis";
  }
}

// (r1 − r2)² below |c2 − c1|² by less than rounding: u·u − δ² came out
// negative and q and s were NaN. The hull is the larger ball: its cap for
// every point off the axis, as for an exactly tangent pair.
TEST(CapsuleProjectionFull, RoundingTangentPairGivesTheLargerBall) {
  const Vec3 c1{0, 0, 0}, c2{0.3, 1.7, 0};
  const double r1 = std::sqrt(0.3 * 0.3 + 1.7 * 1.7);
  for (const Vec3& p : {Vec3{1, 0, 0}, Vec3{0.2, 1, 0.5}, Vec3{0.6, 3.4, 0.2}, Vec3{-1, 2, 3}}) {
    const CapsuleSnap snap = project_onto_capsule(c1, c2, r1, 0, 7, 9, p);
    const Vec3 &s = snap.skeleton_point, &q = snap.surface_point;
    const IndexList<std::uint64_t>& feature = snap.feature;
    EXPECT_TRUE(s == c1) << p.x << " " << p.y << " " << p.z;
    EXPECT_NEAR(r1, point_distance(q, c1), 1e-15);
    EXPECT_EQ(std::vector<std::uint64_t>{7}, std::vector<std::uint64_t>(feature.begin(), feature.end()));
    const CapsulePoints plain = project_onto_capsule(c1, c2, r1, 0, p);
    EXPECT_TRUE(plain.skeleton_point == c1);
    EXPECT_NEAR(r1, point_distance(plain.surface_point, c1), 1e-15);
  }
}

// At the centre of a sphere of radius 0 the point is on the surface: q = s
// = p and not inside (q was 0/0, so the flag said inside).
TEST(CapsuleProjectionFull, CentreOfAZeroRadiusSphereIsOnTheSurface) {
  Vec3 s{}, q{};
  IndexList<std::uint64_t> feature;
  bool inside = true;
  {
    const CapsuleSnap snap = project_onto_capsule({0, 0, 0}, {4, 0, 0}, 2, 0, 7, 9, {4, 0, 0});
    s = snap.skeleton_point, q = snap.surface_point, feature = snap.feature, inside = snap.inside;
  }
  EXPECT_TRUE(s == (Vec3{4, 0, 0}));
  EXPECT_TRUE(q == (Vec3{4, 0, 0}));
  EXPECT_FALSE(inside);
}

// Within about 1e-10 of the size from the axis the direction (p − s)/|p − s|
// is tilted by the rounding of the foot, and q landed up to 1.1e-4 inside
// the surface; q is now put at the local radius along the side's normal.
TEST(CapsuleProjectionFull, NearTheAxisTheSurfacePointIsOnTheSurface) {
  struct Row {
    Vec3 c1, c2;
    double r1, r2;
  } rows[] = {{{0.1, 0.2, 0.3}, {1.3, -0.4, 1.1}, 1.25, 1.25},
              {{0.1, 0.2, 0.3}, {1.3, -0.4, 1.1}, 1.25, 0.75}};
  for (const Row& row : rows) {
    const Vec3 u = row.c2 - row.c1;
    const Vec3 w = cross(u, {0, 0, 1}) / length(cross(u, {0, 0, 1}));
    for (double h : {1e-14, 1e-12, 1e-10, 1e-9}) {
      const Vec3 p = row.c1 + 0.4 * u + h * w;
      Vec3 s{}, q{};
      IndexList<std::uint64_t> feature;
      bool inside = false;
      {
        const CapsuleSnap snap = project_onto_capsule(row.c1, row.c2, row.r1, row.r2, 7, 9, p);
        s = snap.skeleton_point, q = snap.surface_point, feature = snap.feature, inside = snap.inside;
      }
      // q lies on the surface: its signed distance to the Capsule is 0
      const double c1a[3] = {row.c1.x, row.c1.y, row.c1.z}, c2a[3] = {row.c2.x, row.c2.y, row.c2.z};
      const double qa[3] = {q.x, q.y, q.z};
      EXPECT_NEAR(0, capsule_signed_distance(c1a, c2a, row.r1, row.r2, qa, 3), 1e-12) << "h " << h;
      EXPECT_TRUE(inside) << "h " << h;
      EXPECT_EQ(2u, feature.size());
    }
  }
}

// Found by the kernel fuzzer in the near-axis construction: p on the axis
// up to rounding (1e-15 off it, along it) made the direction from the axis
// to p point along the axis; q must stay at the local radius, in a
// direction normal to the axis.
TEST(CapsuleProjectionFull, OnTheAxisUpToRoundingTheSurfacePointIsAtTheLocalRadius) {
  const Vec3 p{-20, -5.6000000000000005, -5.6000000000000005}, c1{-20, 3.04, 3.04},
      c2{-20, -20, -20};
  const CapsuleSnap snap = project_onto_capsule(c1, c2, 3.77, 4.58, 1, 2, p);
  EXPECT_NEAR(4.07375, point_distance(snap.surface_point, snap.skeleton_point), 1e-12);
  EXPECT_NEAR(0, dot(snap.surface_point - snap.skeleton_point, c2 - c1) / length(c2 - c1),
              (4.58 - 3.77) / length(c2 - c1) * 4.07375 + 1e-12);
  EXPECT_TRUE(snap.inside);
}

// A point next to a centre, closer than about 1e-150 of the Capsule's size:
// the squares of p − c were subnormal, the direction (p − c)/|p − c| lost its
// length, and q came off the sphere (|q − s| = 1.504 for radius 1.5). Both
// forms keep q at the radius.
TEST(CapsuleProjection, TinyOffsetFromACentreKeepsTheSurfacePointOnTheSphere) {
  const Vec3 c1{0, 0, 0}, c2{2, -3, 2};
  for (const Vec3& p : {Vec3{-1e-305, 2e-306, 0}, Vec3{-1e-200, 0, 3e-201}, Vec3{-3e-320, 0, 0}}) {
    const CapsuleSnap full = project_onto_capsule(c1, c2, 1.5, 0.5, 1, 2, p);
    const CapsulePoints plain = project_onto_capsule(c1, c2, 1.5, 0.5, p);
    EXPECT_NEAR(1.5, point_distance(full.surface_point, full.skeleton_point), 1e-15) << p.x;
    EXPECT_NEAR(1.5, point_distance(plain.surface_point, plain.skeleton_point), 1e-15) << p.x;
    EXPECT_TRUE(full.inside);
  }
}

}  // namespace
}  // namespace hullkit
