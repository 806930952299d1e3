// Triangle primitives and the closest point of a filled triangle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "geometry/nearest_on_triangle.h"
#include "geometry/triangle.h"

namespace hullkit {
namespace {

// Checks the triangle primitives and the closest-point kernel, first on hand-computed tables and
// then by brute force. The tables mostly use the right triangle kA, kB, kC, and loop over named
// cases so that a failure says which one broke. A nearest_on_triangle result has two halves, the
// point and the ordered list of corner labels it lies on, and the tests check both. The last test
// has no expected values: it bounds the distance by dense sampling and uses weights() to check the
// point and its labels.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Copies the list so that EXPECT_EQ can compare it with an expected vector; the order of the
// labels counts, not just which are present.
std::vector<std::int32_t> entries(const IndexList<std::int32_t>& list) {
  return std::vector<std::int32_t>(list.begin(), list.end());
}

// NaN is unequal to itself, so an expected NaN point cannot be checked with ==. One finite
// coordinate is enough to fail.
bool all_nan(const Vec3& v) { return std::isnan(v.x) && std::isnan(v.y) && std::isnan(v.z); }

// With these corners the weights of a point (x, y, z) are simply u = x for B, v = y for C and w =
// 1 - x - y for A, so expected answers can be read off the query.
const Vec3 kA{0, 0, 0}, kB{1, 0, 0}, kC{0, 1, 0};

TEST(InsideTriangle, ClosedTestJudgedByTheProjection) {
  struct Case {
    const char* name;
    Vec3 p, a, b, c;
    bool inside;
  };
  // Boundary cases use coordinates that binary represents exactly, so a weight is exactly 0 or 1
  // and tests the closed comparison. The point just outside BC has w = -1e-7, far beyond rounding.
  // The collinear corners give edge products 1, 2 and 4, and 1 * 4 - 2 * 2 is exactly 0; other
  // collinear corners could leave rounding noise instead.
  const Case cases[] = {
      {"interior point in the plane", {0.25, 0.25, 0}, kA, kB, kC, true},
      {"far above the interior: judged by the projection", {0.25, 0.25, -1e6}, kA, kB, kC, true},
      {"on edge AB (v exactly 0)", {0.5, 0, 3}, kA, kB, kC, true},
      {"on edge BC (w exactly 0)", {0.5, 0.5, 0}, kA, kB, kC, true},
      {"at corner B (u exactly 1)", {1, 0, 0}, kA, kB, kC, true},
      {"at the origin corner", {0, 0, 7}, kA, kB, kC, true},
      {"just outside edge BC", {0.5, 0.5000001, 0}, kA, kB, kC, false},
      {"beyond corner C", {-0.1, 1.1, 0}, kA, kB, kC, false},
      {"b and c swapped: same answer inside", {0.25, 0.25, 1}, kA, kC, kB, true},
      {"b and c swapped: same answer outside", {1, 1, 0}, kA, kC, kB, false},
      {"two equal corners: den is 0, false everywhere", {0, 0, 0}, kA, kA, kC, false},
      {"collinear integer corners: den is 0", {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, false},
      {"NaN coordinate", {kNaN, 0.2, 0}, kA, kB, kC, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.inside, inside_triangle(k.p, k.a, k.b, k.c)) << k.name;
  }
}

TEST(ProjectOntoSegment, ClampsAndNamesTheFeature) {
  struct Case {
    const char* name;
    Vec3 a, b, p;
    std::int32_t ia, ib;
    Vec3 out;
    std::vector<std::int32_t> feature;
  };
  // No case has this point as a real answer, so finding it afterwards shows that the call left out
  // alone.
  const Vec3 unset{-9, -9, -9};
  const Case cases[] = {
      {"interior: start then end", {0, 0, 0}, {2, 0, 0}, {0.5, 3, 0}, 1, 2, {0.5, 0, 0}, {7, 1, 2}},
      {"t exactly 0: the start only", {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, 1, 2, {0, 0, 0}, {7, 1}},
      {"t exactly 1: the end only", {0, 0, 0}, {2, 0, 0}, {2, -1, 4}, 1, 2, {2, 0, 0}, {7, 2}},
      {"beyond the start", {0, 0, 0}, {2, 0, 0}, {-3, 1, 0}, 1, 2, {0, 0, 0}, {7, 1}},
      {"beyond the end", {0, 0, 0}, {2, 0, 0}, {5, 1, 0}, 1, 2, {2, 0, 0}, {7, 2}},
      {"equal indices: both copies", {0, 0, 0}, {2, 0, 0}, {1, 1, 0}, 4, 4, {1, 0, 0}, {7, 4, 4}},
      {"zero length: nothing written", {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, 1, 2, unset, {7}},
      {"NaN query: nothing written", {0, 0, 0}, {2, 0, 0}, {kNaN, 0, 0}, 1, 2, unset, {7}},
  };
  for (const Case& k : cases) {
    Vec3 out = unset;
    IndexList<std::int32_t> feature;
    feature.push_back(7);  // appending follows what the list already holds
    project_onto_segment(k.a, k.b, k.p, k.ia, k.ib, out, feature);
    // Exact equality holds because the interior cases have t = 1/4 and t = 1/2, which round
    // nowhere. A new case with, say, t = 1/3 would need a tolerance.
    EXPECT_TRUE(out == k.out) << k.name;
    EXPECT_EQ(k.feature, entries(feature)) << k.name;
  }
}

TEST(TriangleNormal, CrossProductOfTheEdgesFromA) {
  const Vec3 n = triangle_normal(kA, kB, kC);  // (A − B) × (A − C) = (−1,0,0) × (0,−1,0)
  EXPECT_TRUE(n == (Vec3{0, 0, 1}));
  EXPECT_TRUE(triangle_normal(kA, kB, kB) == (Vec3{0, 0, 0})) << "two equal corners: exactly zero";
}

// The reference triangle with indices 10, 20, 30.
TEST(NearestOnTriangle, FaceEdgesAndCorners) {
  struct Case {
    const char* name;
    Vec3 a, b, c, p;
    // Labels differ from the corner positions 0, 1, 2, so a result that returned positions instead
    // of the caller's labels would fail.
    std::int32_t ia, ib, ic;
    Vec3 out;
    std::vector<std::int32_t> feature;
  };
  // Edges compete in the order AB, AC, BC, and a later one must be strictly nearer to win. For the
  // collinear corners and p = (1.5, 1, 0), AB ends at (1, 0, 0), about 1.118 away, while AC and BC
  // both reach (1.5, 0, 0) at distance 1; AC comes first, hence {10, 30} and not {20, 30}.
  const Case cases[] = {
      {"above the face", kA, kB, kC, {0.25, 0.25, 5}, 10, 20, 30, {0.25, 0.25, 0}, {10, 20, 30}},
      {"in the plane, inside", kA, kB, kC, {0.25, 0.5, 0}, 10, 20, 30, {0.25, 0.5, 0}, {10, 20, 30}},
      {"above edge AB: the closed face answers", kA, kB, kC, {0.5, 0, 3}, 10, 20, 30, {0.5, 0, 0},
       {10, 20, 30}},
      {"above corner C: the closed face answers", kA, kB, kC, {0, 1, -2}, 10, 20, 30, {0, 1, 0},
       {10, 20, 30}},
      {"beside edge AB", kA, kB, kC, {0.5, -1, 0}, 10, 20, 30, {0.5, 0, 0}, {10, 20}},
      {"beside edge AC", kA, kB, kC, {-1, 0.25, 1}, 10, 20, 30, {0, 0.25, 0}, {10, 30}},
      {"beyond the middle of edge BC", kA, kB, kC, {1, 1, 0}, 10, 20, 30, {0.5, 0.5, 0}, {20, 30}},
      {"beyond corner C: AC and BC tie, AC wins", kA, kB, kC, {-1, 2, 0}, 10, 20, 30, {0, 1, 0},
       {30}},
      {"beyond corner B: AB and BC tie, AB wins", kA, kB, kC, {2, -1, 0}, 10, 20, 30, {1, 0, 0},
       {20}},
      {"beyond corner A", kA, kB, kC, {-1, -1, 0}, 10, 20, 30, {0, 0, 0}, {10}},
      {"reversed corners: face in argument order", kA, kC, kB, {0.25, 0.25, 5}, 10, 30, 20,
       {0.25, 0.25, 0}, {10, 30, 20}},
      {"reversed corners: edge between B and C as iC, iB", kA, kC, kB, {1, 1, 0}, 10, 30, 20,
       {0.5, 0.5, 0}, {30, 20}},
      {"repeated and negative labels copied through", kA, kB, kC, {1, 1, 0}, -4, -4, 2147483647,
       {0.5, 0.5, 0}, {-4, 2147483647}},
      {"collinear corners: nearest edge candidate", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1.5, 1, 0},
       10, 20, 30, {1.5, 0, 0}, {10, 30}},
      // A == B: edge AB is its corner A; the point is nearest to it.
      {"zero-length edge: its corner with the start's index", kA, kA, kC, {-1, -1, 0}, 10, 20, 30,
       {0, 0, 0}, {10}},
      {"zero-length edge: another edge nearer", kA, kA, kC, {-1, 0.5, 0}, 10, 20, 30,
       {0, 0.5, 0}, {10, 30}},
      {"all corners equal: the corner, index of A", kB, kB, kB, {3, 3, 3}, 10, 20, 30, {1, 0, 0},
       {10}},
  };
  for (const Case& k : cases) {
    Vec3 out{};
    IndexList<std::int32_t> feature;
    {
      const TrianglePoint nearest = nearest_on_triangle(k.a, k.b, k.c, k.ia, k.ib, k.ic, k.p);
      out = nearest.point, feature = nearest.feature;
    }
    // The coordinates are at most 1 in size, so 1e-15 allows a few units of rounding in the last
    // place; the labels below must match exactly.
    EXPECT_NEAR(k.out.x, out.x, 1e-15) << k.name;
    EXPECT_NEAR(k.out.y, out.y, 1e-15) << k.name;
    EXPECT_NEAR(k.out.z, out.z, 1e-15) << k.name;
    EXPECT_EQ(k.feature, entries(feature)) << k.name;
  }
}

// Nothing unwritten is read: every candidate starts as a NaN point with an
// empty list, so NaN input yields NaN, never a stale value.
TEST(NearestOnTriangle, NaNInputGivesNaNNotGarbage) {
  struct Case {
    const char* name;
    Vec3 a, b, c, p;
  };
  // The second case matters for the zero-length edge: its corner is finite, yet it must not be
  // returned when the distance to the query is NaN.
  const Case cases[] = {
      {"NaN query", kA, kB, kC, {kNaN, 0, 0}},
      {"NaN query, zero-length edge", kA, kA, kC, {0, kNaN, 0}},
      {"all NaN", {kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}, {kNaN, 1, 1}},
  };
  for (const Case& k : cases) {
    Vec3 out{5, 5, 5};
    IndexList<std::int32_t> feature;
    {
      const TrianglePoint nearest = nearest_on_triangle(k.a, k.b, k.c, 10, 20, 30, k.p);
      out = nearest.point, feature = nearest.feature;
    }
    EXPECT_TRUE(all_nan(out)) << k.name;
    EXPECT_TRUE(feature.empty()) << k.name;
  }
}

// Barycentric weights of x in (a, b, c) by Cramer's rule in the plane of
// the two longest coordinates of the normal: an independent computation.
void weights(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& x, double w[3]) {
  // Each weight is the signed area of the triangle formed by x and the other two corners, divided
  // by the whole area. For kA, kB, kC and x = (0.25, 0.25, 0), n = (0, 0, 1) and the weights are
  // 0.5, 0.25, 0.25. A height of x above the plane drops out in the product with n. The corners
  // must not be collinear, or nn is 0 and the division gives no usable weight.
  const Vec3 n = cross(b - a, c - a);
  const double nn = dot(n, n);
  w[0] = dot(cross(b - x, c - x), n) / nn;
  w[1] = dot(cross(c - x, a - x), n) / nn;
  w[2] = dot(cross(a - x, b - x), n) / nn;
}

// Against fine sampling of the triangle: the result is never farther than
// the best sample, never nearer than the best sample minus the sampling
// step, lies in the triangle, and its list names the feature it lies on.
TEST(NearestOnTriangle, AgreesWithSamplingOfRandomTriangles) {
  std::mt19937_64 rng(20261222);
  std::uniform_real_distribution<double> coordinate(-2, 2);
  // Braces evaluate the three draws from left to right; as plain function arguments their order
  // would be unspecified and the sequence of points could differ between compilers.
  auto random_point = [&] { return Vec3{coordinate(rng), coordinate(rng), coordinate(rng)}; };
  constexpr int kSteps = 300;
  // The excess is often negative, since the kernel can beat the best sample, so the maximum cannot
  // start at 0.
  double worst_excess = -std::numeric_limits<double>::infinity();
  for (int trial = 0; trial < 300; ++trial) {
    const Vec3 corner[3] = {random_point(), random_point(), random_point()};
    Vec3 p = random_point();
    if (trial % 3 == 0) {  // planted: in the plane, often outside
      double w[3];
      weights(corner[0], corner[1], corner[2], p, w);
      const Vec3 n = cross(corner[1] - corner[0], corner[2] - corner[0]);
      // n is not normalized, so s is the height divided by the length of n. With n = (0, 0, 2) and
      // p at height 3, s = 6 / 4 = 1.5 and s * n is again 3 long.
      const double s = dot(p - corner[0], n) / dot(n, n);
      p = {p.x - s * n.x, p.y - s * n.y, p.z - s * n.z};
    }
    Vec3 out{};
    IndexList<std::int32_t> feature;
    {
      const TrianglePoint nearest = nearest_on_triangle(corner[0], corner[1], corner[2], 0, 1, 2, p);
      out = nearest.point, feature = nearest.feature;
    }

    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= kSteps; ++i) {
      // Stopping at i + j = kSteps keeps w from going negative beyond rounding, so the samples
      // cover the closed triangle, edges and corners included.
      for (int j = 0; i + j <= kSteps; ++j) {
        const double u = double(i) / kSteps, v = double(j) / kSteps, w = 1 - u - v;
        const Vec3 x = {w * corner[0].x + u * corner[1].x + v * corner[2].x,
                        w * corner[0].y + u * corner[1].y + v * corner[2].y,
                        w * corner[0].z + u * corner[1].z + v * corner[2].z};
        best = std::min(best, point_distance(p, x));
      }
    }
    // The longest side is also the largest distance between any two points of the triangle.
    double diameter = 0;
    for (int i = 0; i < 3; ++i) diameter = std::max(diameter, point_distance(corner[i], corner[(i + 1) % 3]));
    const double distance = point_distance(p, out);
    EXPECT_LE(distance, best + 1e-12) << "trial " << trial;
    // The samples cut the triangle into similar cells with sides at most diameter / kSteps, so
    // some sample lies within that distance of the true closest point; the factor 2 is slack. For
    // a diameter of 3 the bound is 0.02. A result nearer than this would have left the triangle.
    EXPECT_GE(distance, best - 2 * diameter / kSteps) << "trial " << trial;
    worst_excess = std::max(worst_excess, distance - best);

    double w[3];
    weights(corner[0], corner[1], corner[2], out, w);
    ASSERT_GE(feature.size(), 1u) << "trial " << trial;
    for (int i = 0; i < 3; ++i) EXPECT_GE(w[i], -1e-9) << "in the triangle, trial " << trial;
    // Corners not in the list carry no weight (an edge or a corner).
    if (feature.size() < 3) {
      // The call passed 0, 1, 2 as labels, so a label is also an index into w. A list {0, 2} names
      // edge AC and requires w[1] to be near 0.
      for (int i = 0; i < 3; ++i) {
        if (std::find(feature.begin(), feature.end(), i) == feature.end()) {
          EXPECT_NEAR(0, w[i], 1e-9) << "feature, trial " << trial;
        }
      }
    }
  }
  std::printf("nearest_on_triangle vs sampling: largest (result - best sample) %.3g\n",
              worst_excess);
}

}  // namespace
}  // namespace hullkit
