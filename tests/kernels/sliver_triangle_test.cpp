// Sliver triangles: the face test divides by the determinant of the normal
// equations, which on a sliver is rounding noise, and then called points far
// beyond the triangle's ends inside. The face answer now stands only when
// the foot matches the point rebuilt from its weights to within the
// inradius; these tests show that it is the plain test on ordinary
// triangles, bit for bit, and right on slivers of every thinness.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "geometry/nearest_on_triangle.h"
#include "geometry/slab_projection.h"
#include "geometry/internal/triangle_rules.h"
#include "geometry/triangle.h"
#include "slab_fixture.h"

namespace hullkit {
namespace {

// ---------------------------------------------------------------------------
// The closest-point kernel as it was before the sliver guard, kept as the
// reference for ordinary triangles: the plain face test, then the nearest
// edge candidate.
void reference_nearest_on_triangle(const Vec3& A, const Vec3& B, const Vec3& C, const Vec3& p,
                                   Vec3& out, std::vector<int>& feature) {
  feature.clear();
  const Vec3 n = cross(A - B, A - C);
  const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  const Vec3 unit = {n.x / length, n.y / length, n.z / length};
  const double s = unit.x * (p.x - A.x) + unit.y * (p.y - A.y) + unit.z * (p.z - A.z);
  const Vec3 q = {p.x - s * unit.x, p.y - s * unit.y, p.z - s * unit.z};
  const Vec3 e1 = B - A, e2 = C - A, r = q - A;
  const double d11 = dot(e1, e1), d12 = dot(e1, e2), d22 = dot(e2, e2);
  const double r1 = dot(r, e1), r2 = dot(r, e2);
  const double den = d11 * d22 - d12 * d12;
  const double u = (r1 * d22 - r2 * d12) / den, v = (r2 * d11 - r1 * d12) / den;
  const double w = (1 - u) - v;
  if (u >= 0 && u <= 1 && v >= 0 && v <= 1 && w >= 0 && w <= 1) {
    out = q;
    feature = {0, 1, 2};
    return;
  }
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Candidate {
    Vec3 point{nan, nan, nan};
    std::vector<int> feature;
    double distance = nan;
  } candidates[3];
  const Vec3* corners[3] = {&A, &B, &C};
  const int edges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int k = 0; k < 3; ++k) {
    const Vec3& a = *corners[edges[k][0]];
    const Vec3& b = *corners[edges[k][1]];
    const Vec3 d = b - a, x = p - a;
    const double t = dot(x, d) / dot(d, d);
    Candidate& c = candidates[k];
    if (t <= 0) {
      c.point = a, c.feature = {edges[k][0]};
    } else if (t < 1) {
      c.point = {d.x * t + a.x, d.y * t + a.y, d.z * t + a.z};
      c.feature = {edges[k][0], edges[k][1]};
    } else if (t >= 1) {
      c.point = b, c.feature = {edges[k][1]};
    } else if (dot(d, d) == 0 && !std::isnan(point_distance(p, a))) {
      c.point = a, c.feature = {edges[k][0]};
    }
    c.distance = point_distance(p, c.point);
  }
  int k = 0;
  if (candidates[0].distance > candidates[1].distance) k = 1;
  if (candidates[k].distance > candidates[2].distance) k = 2;
  out = candidates[k].point;
  feature = candidates[k].feature;
}

bool same_bits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(SliverTriangles, OrdinaryTrianglesKeepEveryBit) {
  std::mt19937_64 rng(1313);
  std::uniform_real_distribution<double> coordinate(-2, 2), unit_interval(0, 1);
  int changed = 0, face_answers = 0, queries = 0;
  for (int trial = 0; trial < 100000; ++trial) {
    const Vec3 a{coordinate(rng), coordinate(rng), coordinate(rng)};
    const Vec3 b{coordinate(rng), coordinate(rng), coordinate(rng)};
    const Vec3 c{coordinate(rng), coordinate(rng), coordinate(rng)};
    // a random point, one above the triangle, and one in its plane
    const double wb = unit_interval(rng), wc = unit_interval(rng) * (1 - wb);
    const Vec3 inner = (1 - wb - wc) * a + wb * b + wc * c;
    const Vec3 n = cross(b - a, c - a);
    const Vec3 points[3] = {{1.5 * coordinate(rng), 1.5 * coordinate(rng), 1.5 * coordinate(rng)},
                            inner + (coordinate(rng) / length(n)) * n,
                            inner + 1.5 * (b - a) + 0.3 * (c - a)};
    for (const Vec3& p : points) {
      Vec3 expected{}, out{};
      std::vector<int> expected_feature;
      reference_nearest_on_triangle(a, b, c, p, expected, expected_feature);
      IndexList<std::int32_t> feature;
      {
        const TrianglePoint nearest = nearest_on_triangle(a, b, c, 0, 1, 2, p);
        out = nearest.point, feature = nearest.feature;
      }
      const bool same = same_bits(expected, out) &&
                        expected_feature == std::vector<int>(feature.begin(), feature.end());
      changed += !same;
      face_answers += feature.size() == 3;
      ++queries;
      EXPECT_TRUE(same) << "trial " << trial;
    }
  }
  std::printf("ordinary triangles: %d queries (%d face answers), %d changed\n", queries,
              face_answers, changed);
}

// On the same kind of triangles, the Slab's guarded face test (the query
// point itself and its foot on the plane) agrees with the plain test
// everywhere, so the Slab's rules are unchanged there.
TEST(SliverTriangles, OrdinaryTrianglesKeepTheSlabFaceTest) {
  std::mt19937_64 rng(1314);
  std::uniform_real_distribution<double> coordinate(-2, 2);
  int inside = 0;
  for (int trial = 0; trial < 100000; ++trial) {
    const Vec3 a{coordinate(rng), coordinate(rng), coordinate(rng)};
    const Vec3 b{coordinate(rng), coordinate(rng), coordinate(rng)};
    const Vec3 c{coordinate(rng), coordinate(rng), coordinate(rng)};
    const PreparedTriangle t = prepare_triangle(a, b, c);
    const Vec3 p{1.5 * coordinate(rng), 1.5 * coordinate(rng), 1.5 * coordinate(rng)};
    const BarycentricWeights w = barycentric_weights(t, p);
    inside += weights_in_triangle(w);
    ASSERT_EQ(inside_triangle(p, a, b, c), face_answers(t, w, project_onto_plane(t, p)))
        << "trial " << trial;
  }
  EXPECT_GT(inside, 5000);
}

// ---------------------------------------------------------------------------
// Oracle in long double: the distance from p to the filled triangle, the
// least of the three segment distances and, when the foot of p on the plane
// falls inside, the height. The foot is inside by the triple-product weights
// (stable on thin triangles) and only where that is consistent: a foot
// inside lies within the inradius of the boundary, so the segment distance
// squared can exceed the height squared by at most the inradius squared
// (the weights of a sliver thinner than the long double's rounding are
// noise too).
using Real = long double;
struct V {
  Real x, y, z;
};
V to_v(const Vec3& a) { return {a.x, a.y, a.z}; }
V sub(const V& a, const V& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Real dot3(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V cross3(const V& a, const V& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Real norm3(const V& a) { return std::sqrt(dot3(a, a)); }

Real segment_distance(const V& a, const V& b, const V& p) {
  const V d = sub(b, a), x = sub(p, a);
  const Real dd = dot3(d, d);
  const Real t = dd > 0 ? std::clamp(dot3(x, d) / dd, Real(0), Real(1)) : Real(0);
  return norm3(sub(x, {t * d.x, t * d.y, t * d.z}));
}

Real inradius(const Vec3& A, const Vec3& B, const Vec3& C) {
  const V a = to_v(A), b = to_v(B), c = to_v(C);
  const Real perimeter = norm3(sub(b, a)) + norm3(sub(c, a)) + norm3(sub(c, b));
  return norm3(cross3(sub(b, a), sub(c, a))) / perimeter;
}

Real triangle_distance(const Vec3& A, const Vec3& B, const Vec3& C, const Vec3& P) {
  const V a = to_v(A), b = to_v(B), c = to_v(C), p = to_v(P);
  const Real edges = std::min({segment_distance(a, b, p), segment_distance(a, c, p),
                               segment_distance(b, c, p)});
  const V n = cross3(sub(b, a), sub(c, a));
  const Real nn = dot3(n, n);
  if (!(nn > 0)) return edges;
  const Real s = dot3(n, sub(p, a)) / nn;
  const V foot = sub(p, {s * n.x, s * n.y, s * n.z});
  const Real wa = dot3(n, cross3(sub(b, foot), sub(c, foot)));
  const Real wb = dot3(n, cross3(sub(c, foot), sub(a, foot)));
  const Real wc = dot3(n, cross3(sub(a, foot), sub(b, foot)));
  const Real height = std::fabs(s) * std::sqrt(nn);
  const Real rounding = 1e-15L * (1 + norm3(p) + norm3(a) + norm3(b) + norm3(c));
  const Real reach = inradius(A, B, C) + rounding;
  const bool consistent = edges * edges - height * height <= reach * reach;
  return (wa >= 0 && wb >= 0 && wc >= 0 && consistent) ? std::min(edges, height) : edges;
}

// A triangle A, B, C whose corner C lies off the line AB by `thinness` times
// |B − A| (0: C on the line up to rounding), and points around it: random
// ones, ones near the line and beyond its ends, and ones in its plane.
struct Sliver {
  Vec3 a, b, c;
  std::vector<Vec3> points;
};

Sliver make_sliver(std::mt19937_64& rng, double thinness) {
  std::uniform_real_distribution<double> coordinate(-2, 2), along(-0.5, 1.5);
  Sliver s;
  s.a = {coordinate(rng), coordinate(rng), coordinate(rng)};
  s.b = {coordinate(rng), coordinate(rng), coordinate(rng)};
  const Vec3 axis = s.b - s.a;
  const Vec3 side = cross(axis, {coordinate(rng), coordinate(rng), coordinate(rng)});
  const Vec3 off = (thinness * length(axis) / length(side)) * side;
  s.c = s.a + (0.5 + 0.4 * coordinate(rng) / 2) * axis + off;
  const Vec3 normal = cross(axis, side) / length(cross(axis, side));
  for (int i = 0; i < 12; ++i) {
    s.points.push_back({coordinate(rng), coordinate(rng), coordinate(rng)});
    const Vec3 on_line = s.a + along(rng) * axis;
    s.points.push_back(on_line);  // on the line, within and beyond the ends
    s.points.push_back(on_line + (0.1 * coordinate(rng)) * normal);
    s.points.push_back(on_line + (thinness * coordinate(rng) / length(side)) * side);
  }
  s.points.push_back(s.a - 3.0 * axis);  // far beyond the ends, on the line
  s.points.push_back(s.b + 2.0 * axis);
  return s;
}

double scale_of(const Sliver& s, const Vec3& p) {
  double scale = 1;
  for (const Vec3& x : {s.a, s.b, s.c, p}) {
    scale = std::max({scale, std::fabs(x.x), std::fabs(x.y), std::fabs(x.z)});
  }
  return scale;
}

const double kThinness[] = {1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8,
                            1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 0};

// On slivers down to collinearity up to rounding, and on exactly collinear
// corners: the closest point lies on the closed triangle and no point of the
// triangle is nearer to p, both up to rounding amplified by the triangle's
// thinness, which never exceeds its inradius (the most an answer from the
// boundary can miss a point inside by).
TEST(SliverTriangles, ClosestPointOnSliversOfEveryThinness) {
  std::mt19937_64 rng(77);
  constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
  for (double thinness : kThinness) {
    double worst = 0;
    int face_answers = 0, queries = 0;
    for (int trial = 0; trial < 300; ++trial) {
      Sliver s = make_sliver(rng, thinness);
      if (trial % 10 == 0) {  // exactly collinear: the middle of a segment on a grid
        s.a = {-1, 0.5, 2}, s.b = {3, -1.5, 0}, s.c = {1, -0.5, 1};
      }
      for (const Vec3& p : s.points) {
        Vec3 out{};
        IndexList<std::int32_t> feature;
        {
          const TrianglePoint nearest = nearest_on_triangle(s.a, s.b, s.c, 0, 1, 2, p);
          out = nearest.point, feature = nearest.feature;
        }
        const double scale = scale_of(s, p);
        const double tol = static_cast<double>(inradius(s.a, s.b, s.c)) + 64 * kEpsilon * scale;
        const double off_triangle = static_cast<double>(triangle_distance(s.a, s.b, s.c, out));
        const double excess = point_distance(p, out) -
                              static_cast<double>(triangle_distance(s.a, s.b, s.c, p));
        EXPECT_LE(off_triangle, tol) << "thinness " << thinness << ", trial " << trial;
        EXPECT_LE(excess, tol) << "thinness " << thinness << ", trial " << trial;
        worst = std::max({worst, off_triangle / scale, excess / scale});
        face_answers += feature.size() == 3;
        ++queries;
      }
    }
    std::printf("thinness %g: %d queries, %d face answers, worst error %.3g of the scale\n",
                thinness, queries, face_answers, worst);
  }
}

// The same slivers as the centres of Slabs of equal radii, whose tangent
// triangles are then slivers too: the hull is the triangle grown by the
// radius, so its signed distance is the triangle distance minus the radius.
TEST(SliverTriangles, SlabFaceTestOnSliversOfEveryThinness) {
  std::mt19937_64 rng(78);
  std::uniform_real_distribution<double> radius(0.3, 1.2);
  constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
  for (double thinness : kThinness) {
    double worst = 0;
    int wrong_signs = 0, face_answers = 0, queries = 0;
    for (int trial = 0; trial < 200; ++trial) {
      const Sliver s = make_sliver(rng, thinness);
      const double r = radius(rng);
      // the unit normal of the centres' plane, in long double
      const V n = cross3(sub(to_v(s.b), to_v(s.a)), sub(to_v(s.c), to_v(s.a)));
      const Real nn = norm3(n);
      if (!(nn > 0)) continue;
      const Vec3 up = {static_cast<double>(n.x / nn), static_cast<double>(n.y / nn),
                       static_cast<double>(n.z / nn)};
      const Vec3 c[3] = {s.a, s.b, s.c}, normals[2] = {up, -1.0 * up};
      const double radii[3] = {r, r, r};
      const SlabGeometry slab = fixture::prepare(fixture::slab_with_normals(c, radii, normals));
      std::vector<Vec3> points = s.points;
      for (const Vec3& p : s.points) points.push_back(p + (r * 0.9) * up);  // inside, near a face
      for (const Vec3& p : points) {
        face_answers += project_onto_slab(slab, p).feature == SlabFeature::near_face;
        const double d = slab_signed_distance(slab, p);
        const double exact = static_cast<double>(triangle_distance(s.a, s.b, s.c, p)) - r;
        const double tol =
            static_cast<double>(inradius(s.a, s.b, s.c)) + 64 * kEpsilon * (scale_of(s, p) + r);
        EXPECT_LE(std::fabs(d - exact), tol) << "thinness " << thinness << ", trial " << trial
            << ", p (" << p.x << ", " << p.y << ", " << p.z << "): " << d << " vs exact " << exact;
        const bool wrong_sign = std::fabs(exact) > tol && (d < 0) != (exact < 0);
        wrong_signs += wrong_sign;
        worst = std::max(worst, std::fabs(d - exact));
        ++queries;
      }
    }
    std::printf("slab, thinness %g: %d queries, %d face answers, worst error %.3g, wrong signs %d\n",
                thinness, queries, face_answers, worst, wrong_signs);
    EXPECT_EQ(0, wrong_signs) << "thinness " << thinness;
  }
}

// ---------------------------------------------------------------------------
// The reported cases: each answered "inside" from a determinant of rounding
// noise and returned a point far off the triangle.
TEST(SliverTriangles, ReportedCases) {
  struct Case {
    const char* name;
    Vec3 a, b, c, p;
    std::vector<std::int32_t> feature;
    double distance;
  };
  const Vec3 a1{0.1, 0.2, 0.3}, b1{0.5, 0.7, 0.4};
  const Vec3 c1{1.3867, -0.32, 0}, c2{-0.9005, -0.5633, 0};
  const Case cases[] = {
      {"corner C on AB up to rounding", a1, b1, a1 + 0.5 * (b1 - a1), {-0.3, -0.3, 0.2}, {1},
       0.64807406984078597},
      {"corner 1e-8 off the line, point far beyond it", c1, c2,
       c1 - (c2 - c1) + Vec3{0, 1e-8, 0}, c1 - 3.0 * (c2 - c1), {3}, 4.600208137711596},
      {"aspect about 3e7",
       {0.2576579939235316, -0.47464982771365416, 0.9448913188230003},
       {18538.69175189832, 23563.739314650946, 5265.5637797564},
       {9269.475351652942, 11781.633464978067, 2633.2547312303277},
       {-5315.401333886344, -39026.365703142634, 17380.45748210687}, {}, 43050},
  };
  for (const Case& k : cases) {
    Vec3 out{};
    IndexList<std::int32_t> feature;
    {
      const TrianglePoint nearest = nearest_on_triangle(k.a, k.b, k.c, 1, 2, 3, k.p);
      out = nearest.point, feature = nearest.feature;
    }
    if (!k.feature.empty()) {
      EXPECT_EQ(k.feature, std::vector<std::int32_t>(feature.begin(), feature.end())) << k.name;
    }
    EXPECT_NEAR(k.distance, point_distance(k.p, out), 5e-4 * k.distance) << k.name;
    EXPECT_LE(static_cast<double>(triangle_distance(k.a, k.b, k.c, out)), 1e-9 * k.distance)
        << k.name << ": on the triangle";
  }
  // The Slab over the second triangle's spheres: p lies 3.6 outside, beyond
  // the end of the sliver, not 1 inside.
  const Vec3 c3 = c1 - (c2 - c1) + Vec3{0, 1e-8, 0}, up{0, 0, 1};
  const Vec3 p = c1 - 3.0 * (c2 - c1);
  const SlabFaces faces{{c1 + up, c2 + up, c3 + up}, {c1 - up, c2 - up, c3 - up}, {}};
  EXPECT_NEAR(3.600208137711596, slab_signed_distance({c1, 1}, {c2, 1}, {c3, 1}, faces, p), 1e-9);
}

}  // namespace
}  // namespace hullkit
