// Signed distance to a Capsule in d dimensions, against the support
// function of the hull of two balls.

#include "geometry/capsule_distance.h"
#include "geometry/capsule_distance_batch.h"
#include "geometry/internal/vector_sums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace hullkit {
namespace {

using Point = std::vector<double>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double signed_distance(const Point& c1, const Point& c2, double r1, double r2, const Point& p) {
  return capsule_signed_distance(c1.data(), c2.data(), r1, r2, p.data(), p.size());
}

struct Case {
  const char* name;
  Point c1, c2;
  double r1, r2;
  Point p;
  double expected;  // NaN: the result must be NaN
};

TEST(CapsuleDistance, ReferenceCases) {
  const double root5 = std::sqrt(5.0);
  const Case cases[] = {
      {"3-D side, outside", {0, 0, 0}, {4, 0, 0}, 2, 1, {2, 5, 0}, 3.3412},
      {"3-D side, inside", {0, 0, 0}, {4, 0, 0}, 2, 1, {2, 0.5, 0}, -1.0159},
      {"3-D second cap", {0, 0, 0}, {4, 0, 0}, 2, 1, {6, 1, 0}, root5 - 1},
      {"3-D on the first cap", {0, 0, 0}, {4, 0, 0}, 2, 1, {-2, 0, 0}, 0},
      {"5-D, two zero coordinates", {0, 0, 0, 0, 0}, {4, 0, 0, 0, 0}, 2, 1, {2, 5, 0, 0, 0}, 3.3412},
      {"2-D cylinder, outside", {0, 0}, {3, 0}, 1, 1, {1.5, 3}, 2},
      {"2-D cylinder, inside", {0, 0}, {3, 0}, 1, 1, {1.5, 0.5}, -0.5},
      {"2-D behind c1", {0, 0}, {3, 0}, 1, 1, {-2, 0}, 1},
      {"2-D beyond c2", {0, 0}, {3, 0}, 1, 1, {5, 0}, 1},
      {"1-D beyond c2", {0}, {4}, 2, 1, {6}, 1},
      {"1-D behind c1", {0}, {4}, 2, 1, {-3}, 1},
      // Beyond c2 the normal through p passes c1 only when the shift exceeds
      // |c1 − f|; here the side is nearer than the first sphere (0.5).
      {"beyond c2, shift between L and |c1 - f|", {0, 0, 0}, {1, 0, 0}, 2, 1.5, {1.5, 2, 0}, 0.48205},
      // The larger sphere is taken first whatever the order given.
      {"2-D smaller sphere first", {0, 0}, {1, 0}, 0.5, 1, {0.9, 3}, 2.0017},
      {"2-D larger sphere first", {1, 0}, {0, 0}, 1, 0.5, {0.9, 3}, 2.0017},
      // A point that is its own skeleton point lies at depth ρ.
      {"on the axis between the centres", {0, 0, 0}, {4, 0, 0}, 2, 1, {2, 0, 0}, -1.5},
      {"at c1", {0, 0, 0}, {4, 0, 0}, 2, 1, {0, 0, 0}, -2},
      {"at c2", {0, 0, 0}, {4, 0, 0}, 2, 1, {4, 0, 0}, -1},
      {"at c2, given first", {4, 0, 0}, {0, 0, 0}, 1, 2, {4, 0, 0}, -1},
      {"on the axis of an internally tangent pair", {0, 0, 0}, {1, 0, 0}, 2, 1, {0.5, 0, 0}, -1.5},
      // In one dimension the Capsule is the interval [−2, 5].
      {"1-D between the centres", {0}, {4}, 2, 1, {2}, -3},
      {"1-D nearer the upper end", {0}, {4}, 2, 1, {3.5}, -1.5},
      {"1-D at c1", {0}, {4}, 2, 1, {0}, -2},
      {"d = 0", {}, {}, 2, 1, {}, 0},
      {"coincident centres", {1, 1}, {1, 1}, 2, 1, {3, 0}, kNaN},
      {"NaN query", {0, 0, 0}, {4, 0, 0}, 2, 1, {kNaN, 1, 0}, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double d = signed_distance(c.c1, c.c2, c.r1, c.r2, c.p);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(d)) << d;
    } else {
      EXPECT_NEAR(c.expected, d, 5e-5);
    }
  }
}

TEST(CapsuleDistance, BoundaryGivesPositiveZero) {
  const double d = signed_distance({0, 0, 0}, {4, 0, 0}, 2, 1, {-2, 0, 0});
  EXPECT_EQ(0.0, d);
  EXPECT_FALSE(std::signbit(d));
}

// Support-function form of the signed distance to a convex body K:
// max over unit u of p·u − h_K(u), with h_K(u) = max_i(c_i·u + r_i) for the
// hull of balls. The maximum lies in the plane spanned by the axis and p, at
// a ball's own direction (p − c_i)/|p − c_i| or where the two supports are
// equal (the tangent cone's normals), so those directions are evaluated.
double support_oracle(const Point& c1, const Point& c2, double r1, double r2, const Point& p) {
  const std::size_t d = p.size();
  auto dot = [d](const Point& a, const Point& b) {
    double s = 0;
    for (std::size_t i = 0; i < d; ++i) s += a[i] * b[i];
    return s;
  };
  auto minus = [d](const Point& a, const Point& b) {
    Point r(d);
    for (std::size_t i = 0; i < d; ++i) r[i] = a[i] - b[i];
    return r;
  };
  auto unit = [&](Point v) {
    const double n = std::sqrt(dot(v, v));
    for (double& x : v) x /= n;
    return v;
  };
  auto value = [&](const Point& u) {
    return dot(p, u) - std::max(dot(c1, u) + r1, dot(c2, u) + r2);
  };
  const Point a = unit(minus(c2, c1));
  Point w = minus(p, c1);
  const double along = dot(w, a);
  for (std::size_t i = 0; i < d; ++i) w[i] -= along * a[i];
  const Point b = unit(w);
  double best = -std::numeric_limits<double>::infinity();
  for (const Point* c : {&c1, &c2}) {
    const Point to_p = minus(p, *c);
    if (dot(to_p, to_p) > 0) best = std::max(best, value(unit(to_p)));
  }
  const double cosine = (r1 - r2) / std::sqrt(dot(minus(c2, c1), minus(c2, c1)));
  const double sine = std::sqrt(1 - cosine * cosine);
  for (double sign : {-1.0, 1.0}) {
    Point u(d);
    for (std::size_t i = 0; i < d; ++i) u[i] = cosine * a[i] + sign * sine * b[i];
    best = std::max(best, value(u));
  }
  // The candidates must not miss the peak: compare with a sweep of the plane.
  double swept = -std::numeric_limits<double>::infinity();
  for (int j = 0; j < 2000; ++j) {
    const double angle = 2 * M_PI * j / 2000;
    Point u(d);
    for (std::size_t i = 0; i < d; ++i) u[i] = std::cos(angle) * a[i] + std::sin(angle) * b[i];
    swept = std::max(swept, value(u));
  }
  EXPECT_GE(best, swept - 1e-12);
  return best;
}

TEST(CapsuleDistance, MatchesTheSupportFunctionOnRandomCapsules) {
  std::mt19937_64 random(20261222);
  std::uniform_real_distribution<double> coordinate(-3, 3);
  std::uniform_real_distribution<double> unit(0, 1);
  for (std::size_t d : {2, 3, 5}) {
    double worst = 0;
    int wrong_signs = 0, inside = 0;
    const int trials = 3000;
    for (int trial = 0; trial < trials; ++trial) {
      Point c1(d), c2(d), p(d);
      for (std::size_t i = 0; i < d; ++i) c1[i] = coordinate(random), c2[i] = coordinate(random);
      double length = 0;
      for (std::size_t i = 0; i < d; ++i) length += (c2[i] - c1[i]) * (c2[i] - c1[i]);
      length = std::sqrt(length);
      // Radii of either order, never one ball strictly inside the other.
      const double r1 = 0.2 + 1.5 * unit(random);
      double r2 = 0.2 + 1.5 * unit(random);
      r2 = std::clamp(r2, r1 - 0.999 * length, r1 + 0.999 * length);
      r2 = std::max(r2, 0.0);
      for (std::size_t i = 0; i < d; ++i) {
        const double mix = unit(random);  // points near the axis, inside and out
        p[i] = (1 - mix) * c1[i] + mix * c2[i] + 4.5 * (unit(random) - 0.5) / std::sqrt(d / 2.0);
      }
      const double expected = support_oracle(c1, c2, r1, r2, p);
      const double actual = signed_distance(c1, c2, r1, r2, p);
      worst = std::max(worst, std::fabs(expected - actual));
      if ((expected < -1e-9 && actual >= 0) || (expected > 1e-9 && actual <= 0)) ++wrong_signs;
      if (expected < 0) ++inside;
    }
    std::printf("d = %zu: %d capsules, %d points inside, worst error %.3g, wrong signs %d\n", d,
                trials, inside, worst, wrong_signs);
    EXPECT_LT(worst, 1e-9);
    EXPECT_EQ(0, wrong_signs);
  }
}

// The batch form evaluates 3-D points branch-free, several at a time: it
// must give the single-point kernel's results bit for bit, signed zeros,
// NaN and the degenerate Capsules included.
TEST(CapsuleDistanceBatch, EqualsTheSinglePointKernelBitForBit) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> coordinate(-3, 3);
  std::uniform_int_distribution<int> pick(0, 9);
  const double planted[] = {0.0, -0.0, 1.0, 2.0, kNaN, std::numeric_limits<double>::infinity()};
  for (int trial = 0; trial < 400; ++trial) {
    Point c1(3), c2(3);
    for (int i = 0; i < 3; ++i) c1[i] = coordinate(random), c2[i] = coordinate(random);
    double r1 = 1 + coordinate(random) / 3, r2 = 1 + coordinate(random) / 3;
    switch (trial % 8) {
      case 0: c2 = c1; break;                       // coincident centres
      case 1: r2 = r1; break;                       // cylinder
      case 2: r1 = 10; break;                       // one ball inside the other
      case 3: c2 = {c1[0] + 1, c1[1], c1[2]}, r1 = 2, r2 = 1; break;  // internal tangency
      case 4: r1 = kNaN; break;
      default: break;
    }
    for (std::size_t d : {std::size_t{3}, std::size_t{2}}) {
      const std::size_t n = 37;
      std::vector<double> points(d * n), batch(n);
      for (std::size_t j = 0; j < n; ++j) {
        const double mix = coordinate(random) / 3;
        for (std::size_t i = 0; i < d; ++i) {
          double x = c1[i] + mix * (c2[i] - c1[i]);  // on the axis
          if (pick(random) < 6) x += coordinate(random);
          if (pick(random) == 0) x = planted[pick(random) % 6];
          points[d * j + i] = x;
        }
        if (j == 0) std::copy(c1.begin(), c1.begin() + d, points.begin());  // at a centre
      }
      capsule_signed_distances(c1.data(), c2.data(), r1, r2, points.data(), d, n, batch.data());
      if (d == 3) {
        // with the projections kept: the same distances where the batch
        // answers (not NaN), and the plain projections bit for bit
        const PreparedCapsule capsule = prepare_capsule({c1[0], c1[1], c1[2]},
                                                        {c2[0], c2[1], c2[2]}, r1, r2);
        std::vector<double> alone(n), kept_distances(n);
        std::vector<CapsulePoints> kept(n);
        capsule_signed_distances_in_range(capsule, points.data(), n, alone.data());
        capsule_signed_distances_in_range(capsule, points.data(), n, kept_distances.data(),
                                          kept.data());
        for (std::size_t j = 0; j < n; ++j) {
          const double* p = points.data() + 3 * j;
          // NaN (left to the single-point kernel) as NaN, whatever its sign
          const bool both_nan = std::isnan(alone[j]) && std::isnan(kept_distances[j]);
          EXPECT_TRUE(both_nan ||
                      std::memcmp(&alone[j], &kept_distances[j], sizeof alone[j]) == 0)
              << "trial " << trial << " point " << j << ": " << alone[j] << " and "
              << kept_distances[j];
          if (std::isnan(kept_distances[j])) continue;
          const CapsulePoints single = project_onto_capsule(capsule, {p[0], p[1], p[2]});
          for (int a = 0; a < 3; ++a) {
            const double s = component(single.skeleton_point, a);
            const double q = component(single.surface_point, a);
            const double ks = component(kept[j].skeleton_point, a);
            const double kq = component(kept[j].surface_point, a);
            EXPECT_TRUE((std::memcmp(&s, &ks, sizeof s) == 0 || (s != s && ks != ks)) &&
                        (std::memcmp(&q, &kq, sizeof q) == 0 || (q != q && kq != kq)))
                << "trial " << trial << " point " << j << " coordinate " << a;
          }
        }
      }
      for (std::size_t j = 0; j < n; ++j) {
        const double single = capsule_signed_distance(c1.data(), c2.data(), r1, r2,
                                                      points.data() + d * j, d);
        if (std::isnan(single)) {
          EXPECT_TRUE(std::isnan(batch[j])) << "trial " << trial << " point " << j;
        } else {
          EXPECT_EQ(single, batch[j]) << "trial " << trial << " point " << j;
          EXPECT_EQ(std::signbit(single), std::signbit(batch[j])) << "trial " << trial;
        }
      }
    }
  }
}

// Coordinates that are zero for both centres and the point add +0 to every
// sum: in d dimensions the three others, wherever they sit, give the 3-D
// kernel's bits, as sums over the coordinates in index order from 0.0 must
// (summed in another order, most of them would differ in the last place).
// Ordinary magnitudes, no pair near tangent (where the rounding allowed
// grows with d).
TEST(CapsuleDistance, ZeroCoordinatesGiveTheThreeDimensionalBits) {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> coordinate(-3, 3), radius(0.05, 1.5);
  // where the three coordinates sit among d
  const std::vector<std::vector<std::size_t>> layouts = {
      {0, 1, 2, 4}, {1, 2, 3, 4}, {0, 2, 4, 5}, {1, 3, 6, 8}, {0, 4, 7, 12}};
  int compared = 0;
  for (int trial = 0; trial < 300; ++trial) {
    Point c1(3), c2(3), p(3);
    for (int i = 0; i < 3; ++i) c1[i] = coordinate(rng), c2[i] = coordinate(rng);
    const double r1 = radius(rng), r2 = radius(rng);
    const double uu = (c2[0] - c1[0]) * (c2[0] - c1[0]) + (c2[1] - c1[1]) * (c2[1] - c1[1]) +
                      (c2[2] - c1[2]) * (c2[2] - c1[2]);
    if (uu - (r1 - r2) * (r1 - r2) < 1e-6 * uu) continue;
    for (int q = 0; q < 8; ++q) {
      for (int i = 0; i < 3; ++i) p[i] = q == 0 ? c1[i] : 1.5 * coordinate(rng);
      const double three = signed_distance(c1, c2, r1, r2, p);
      for (const std::vector<std::size_t>& at : layouts) {
        const std::size_t d = at.back();  // the last entry is the dimension
        Point e1(d, 0.0), e2(d, 0.0), ep(d, 0.0);
        for (int i = 0; i < 3; ++i) e1[at[i]] = c1[i], e2[at[i]] = c2[i], ep[at[i]] = p[i];
        const double embedded = signed_distance(e1, e2, r1, r2, ep);
        EXPECT_EQ(0, std::memcmp(&three, &embedded, sizeof three))
            << "trial " << trial << ", point " << q << ", d = " << d << ": " << three << " and "
            << embedded;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 5000);
}

}  // namespace
}  // namespace hullkit

// Found by the kernel fuzzer: in one dimension every point between the
// centres lies on the axis, but the interval rule was applied only when the
// foot f = t·e + c1 equalled p exactly; when it rounded off, the point got
// about −ρ instead of minus its distance to the nearer end. Interval
// [−0.5, 0.95]: p = 0.2 is 0.7 from its lower end.
TEST(CapsuleDistanceFuzzFinding, OneDimensionInteriorPoint) {
  const double c1 = 0, c2 = 0.7, p = 0.2;
  EXPECT_DOUBLE_EQ(hullkit::capsule_signed_distance(&c1, &c2, 0.5, 0.25, &p, 1), -0.7);
  const double d1 = 19.1, d2 = -15.17, q = 6.24875;  // interval [−16.53, 21.89]
  EXPECT_DOUBLE_EQ(hullkit::capsule_signed_distance(&d1, &d2, 2.79, 1.36, &q, 1), -15.64125);
}

namespace hullkit {
namespace {

// (r1 − r2)² below |c2 − c1|² by less than the rounding of u·u − δ², which
// then came out negative: its square root gave NaN for most points. Such a
// pair is tangent up to rounding and its hull is the larger ball.
TEST(CapsuleDistanceRoundingTangent, TheHullIsTheLargerBall) {
  const double c1[3] = {0, 0, 0}, c2[3] = {0.3, 1.7, 0}, p[3] = {1, 0, 0};
  const double r1 = std::sqrt(0.3 * 0.3 + 1.7 * 1.7);
  EXPECT_NEAR(1 - r1, capsule_signed_distance(c1, c2, r1, 0, p, 3), 1e-15);
  double batch = 0;
  capsule_signed_distances(c1, c2, r1, 0, p, 3, 1, &batch);
  EXPECT_NEAR(1 - r1, batch, 1e-15);

  std::mt19937_64 random(41);
  std::uniform_real_distribution<double> coordinate(-3, 3), unit(0, 1);
  int negative = 0;
  for (std::size_t d = 2; d <= 7; ++d) {
    for (int trial = 0; trial < 200; ++trial) {
      Point a(d), b(d);
      for (std::size_t i = 0; i < d; ++i) a[i] = coordinate(random), b[i] = coordinate(random);
      const double r2 = unit(random);
      const double ra = vector_distance(a.data(), b.data(), d) + r2;  // tangent, rounded
      double ee = 0;
      for (std::size_t i = 0; i < d; ++i) ee += (b[i] - a[i]) * (b[i] - a[i]);
      negative += ee - (ra - r2) * (ra - r2) < 0;
      std::vector<double> points;
      for (int j = 0; j < 20; ++j) {
        for (std::size_t i = 0; i < d; ++i) {
          points.push_back(j < 4 ? a[i] + (j / 3.0) * (b[i] - a[i]) : coordinate(random));
        }
      }
      std::vector<double> out(20);
      capsule_signed_distances(a.data(), b.data(), ra, r2, points.data(), d, 20, out.data());
      for (int j = 0; j < 20; ++j) {
        const double* x = points.data() + d * j;
        const double larger_ball = vector_distance(x, a.data(), d) - ra;
        // either order of the spheres
        EXPECT_NEAR(larger_ball, capsule_signed_distance(a.data(), b.data(), ra, r2, x, d), 1e-12)
            << "d " << d << ", trial " << trial << ", point " << j;
        EXPECT_NEAR(larger_ball, capsule_signed_distance(b.data(), a.data(), r2, ra, x, d), 1e-12)
            << "d " << d << ", trial " << trial << ", point " << j;
        EXPECT_NEAR(larger_ball, out[j], 1e-12) << "batch, d " << d << ", trial " << trial;
      }
    }
  }
  EXPECT_GT(negative, 100) << "u·u − δ² came out negative often enough";
}

// A point at the centre of a sphere of radius 0 lies on the surface: +0,
// where it was −0 (minus the local radius 0).
TEST(CapsuleDistanceZeroRadius, CentreOfAZeroRadiusSphereIsOnTheSurface) {
  const double c1[3] = {0, 0, 0}, c2[3] = {4, 0, 0}, p[3] = {4, 0, 0};
  for (std::size_t d : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
    const double single = capsule_signed_distance(c1, c2, 2, 0, p, d);
    double batch = 1;
    capsule_signed_distances(c1, c2, 2, 0, p, d, 1, &batch);
    EXPECT_EQ(0.0, single) << "d " << d;
    EXPECT_FALSE(std::signbit(single)) << "d " << d;
    EXPECT_FALSE(std::signbit(batch)) << "d " << d;
  }
}

// Offsets from the skeleton point below about 1e-150 of the Capsule's size
// lost the digits of their length and direction to subnormal squares, and a
// point next to a centre came out deeper than the radius (found by the model
// query's fuzzer: p = (1.09e-304, 0, 0) gave -1.5000335 for radius 1.5). The
// signed distance is 1-Lipschitz, so such a point must be within rounding of
// the value at the centre or axis point it sits next to (-r at a centre).
TEST(CapsuleDistanceTinyOffset, PointsNextToACentreOrTheAxis) {
  std::mt19937_64 random(1022);
  std::uniform_real_distribution<double> coordinate(-3, 3);
  const double c1_3[3] = {0, 0, 0}, c2_3[3] = {2, -3, 2}, p_3[3] = {1.09e-304, 0, 0};
  EXPECT_NEAR(-1.5, capsule_signed_distance(c1_3, c2_3, 1.5, 0.5, p_3, 3), 1e-15);
  for (int trial = 0; trial < 300; ++trial) {
    const std::size_t d = 2 + trial % 4;
    Point c1(d), c2(d), base(d), p(d);
    for (std::size_t i = 0; i < d; ++i) c1[i] = coordinate(random), c2[i] = coordinate(random);
    const double r1 = 1 + coordinate(random) / 4, r2 = 0.5 + coordinate(random) / 8;
    double length = 0;
    for (std::size_t i = 0; i < d; ++i) length += (c2[i] - c1[i]) * (c2[i] - c1[i]);
    if (std::sqrt(length) < std::fabs(r1 - r2) + 0.1) continue;  // not a proper Capsule
    const double mix = trial % 3 == 0 ? 0.0 : (trial % 3 == 1 ? 1.0 : 0.5);  // c1, c2, midway
    const double offset = std::ldexp(1.0, -500 - static_cast<int>(trial % 560));
    for (std::size_t i = 0; i < d; ++i) {
      base[i] = c1[i] + mix * (c2[i] - c1[i]);
      p[i] = base[i] + offset * coordinate(random);
    }
    const double at_base = capsule_signed_distance(c1.data(), c2.data(), r1, r2, base.data(), d);
    const double near = capsule_signed_distance(c1.data(), c2.data(), r1, r2, p.data(), d);
    EXPECT_NEAR(at_base, near, 1e-14) << "trial " << trial << " d " << d;
    if (mix == 0.0) {
      EXPECT_NEAR(-r1, near, 1e-14) << "trial " << trial;  // depth r1 at its centre
    }
    if (d == 3) {  // the batch agrees bit for bit
      double batch = 0;
      capsule_signed_distances(c1.data(), c2.data(), r1, r2, p.data(), 3, 1, &batch);
      EXPECT_EQ(near, batch) << "trial " << trial;
    }
  }
}

}  // namespace
}  // namespace hullkit
