// Inputs of extreme magnitude: squares of coordinates near 1e154 overflow
// and those of 1e-170 underflow, which gave NaN or lost precision. Every
// kernel scales such a call by a power of two, exactly, so a call scaled by
// 2^k gives the unscaled result times 2^k bit for bit, and the results of
// calls in the ordinary range are those of the unscaled arithmetic.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "geometry/capsule_distance.h"
#include "geometry/capsule_distance_batch.h"
#include "geometry/capsule_projection.h"
#include "geometry/internal/constants.h"
#include "geometry/internal/scale_range.h"
#include "geometry/internal/vector_sums.h"
#include "geometry/nearest_on_triangle.h"
#include "geometry/slab_faces.h"
#include "geometry/slab_distance_batch.h"
#include "geometry/slab_projection.h"
#include "slab_fixture.h"

namespace hullkit {
namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_bits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
Vec3 times_power(const Vec3& v, int k) {
  return {std::ldexp(v.x, k), std::ldexp(v.y, k), std::ldexp(v.z, k)};
}

// A Slab of random spheres with two tangent planes: three centres and three
// radii drawn in that order, again until their balls have the planes.
template <class Coordinate, class Radius>
fixture::Slab random_tangent_slab(std::mt19937_64& random, Coordinate& coordinate,
                                  Radius& radius) {
  for (;;) {
    Vec3 c[3];
    double r[3];
    for (Vec3& x : c) x = {coordinate(random), coordinate(random), coordinate(random)};
    for (double& x : r) x = radius(random);
    Vec3 n[2];
    if (fixture::tangent_normals(c, r, n)) return fixture::slab_with_normals(c, r, n);
  }
}

// The Slab with every coordinate and radius mapped by `scale`.
template <class Scale>
fixture::Slab scaled_slab(const fixture::Slab& k, Scale scale) {
  const auto vector = [&](const Vec3& v) { return Vec3{scale(v.x), scale(v.y), scale(v.z)}; };
  fixture::Slab scaled;
  for (int i = 0; i < 3; ++i) {
    scaled.c[i] = vector(k.c[i]), scaled.f[i] = vector(k.f[i]), scaled.g[i] = vector(k.g[i]);
    scaled.r[i] = scale(k.r[i]);
  }
  return scaled;
}

// Far beyond the range that needs no scaling, both ways.
const int kPowers[] = {-900, -700, -560, 560, 700, 900};

// Whether a lone value needs scaling, at the edges of the unscaled range:
// a finite magnitude above its top or a nonzero one below its bottom does;
// the edges themselves, zeros, infinities and NaN of either sign or any
// payload do not. Both forms of the test, on doubles and on their bits.
TEST(ExtremeScale, OutOfRangeAtTheEdges) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan_payload = [] {
    const std::uint64_t bits = 0x7ff4000000000001;  // signalling, a payload
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
  }();
  for (int degree : {2, 4}) {
    const double top = degree == 2 ? kUnscaledTop2 : kUnscaledTop4;
    const double bottom = degree == 2 ? kUnscaledBottom2 : kUnscaledBottom4;
    const struct {
      double x;
      bool out;
    } cases[] = {
        {top, false},
        {std::nextafter(top, inf), true},
        {std::nextafter(top, 0.0), false},
        {std::numeric_limits<double>::max(), true},
        {bottom, false},
        {std::nextafter(bottom, 0.0), true},
        {std::numeric_limits<double>::min(), true},
        {std::numeric_limits<double>::denorm_min(), true},
        {0.0, false},
        {1.0, false},
        {inf, false},
        {std::nan(""), false},
        {nan_payload, false},
    };
    for (const auto& c : cases) {
      for (const double x : {c.x, -c.x}) {
        EXPECT_EQ(c.out, out_of_range(x, degree)) << "degree " << degree << ", x " << x;
        EXPECT_EQ(c.out, bits_out_of_range(x, degree)) << "bits, degree " << degree << ", x " << x;
      }
    }
  }
}

// The two forms agree on every kind of double: random bit patterns, and
// random exponents near the edges.
TEST(ExtremeScale, OutOfRangeFormsAgree) {
  std::mt19937_64 random(97);
  std::uniform_int_distribution<int> exponent(-1100, 1100);
  std::uniform_real_distribution<double> mantissa(-2, 2);
  for (int trial = 0; trial < 200000; ++trial) {
    const std::uint64_t bits = random();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (trial % 2) x = std::ldexp(mantissa(random), exponent(random));
    for (int degree : {2, 4}) {
      ASSERT_EQ(out_of_range(x, degree), bits_out_of_range(x, degree)) << x;
    }
  }
}

// Scaling by 2^e without the library call gives std::ldexp's bits for
// every e that scaling takes: the doubles at the edges (zeros, the
// smallest subnormal and normal, the largest finite, infinities, NaN), and
// random bit patterns, times 2^e for e from −1100 to 1100, where products
// become subnormal, lose their last bits or overflow.
TEST(ExtremeScale, ScaledByAPowerOfTwoIsLdexp) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> xs = {0.0,
                            -0.0,
                            std::numeric_limits<double>::denorm_min(),
                            -3 * std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::min(),
                            std::nextafter(std::numeric_limits<double>::min(), 0.0),
                            std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::max(),
                            inf,
                            -inf,
                            std::numeric_limits<double>::quiet_NaN(),
                            1.0,
                            1.5,
                            std::nextafter(1.0, 2.0),
                            -0.75};
  std::mt19937_64 random(11);
  for (int i = 0; i < 60; ++i) {
    const std::uint64_t bits = random();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    xs.push_back(x);
  }
  for (const double x : xs) {
    for (int e = -1100; e <= 1100; ++e) {
      const double expected = std::ldexp(x, e), got = scaled(x, e);
      if (std::isnan(expected)) {
        ASSERT_TRUE(std::isnan(got)) << x << " * 2^" << e;
      } else {
        ASSERT_EQ(0, std::memcmp(&expected, &got, sizeof got))
            << x << " * 2^" << e << ": " << expected << " and " << got;
      }
    }
  }
}

TEST(ExtremeScale, ReportedCases) {
  const double c1[3] = {0, 0, 0};
  // the Capsule from the origin to (4, 0, 0), radii 2 and 1, and the point
  // (2, 5, 0) at distance 3.3412, all times 1e200 and 1e-170
  const struct {
    double c2[3], r1, r2, p[3], distance, tolerance;
  } cases[] = {
      {{4e200, 0, 0}, 2e200, 1e200, {2e200, 5e200, 0}, 3.3412e200, 1e196},
      {{4e-170, 0, 0}, 2e-170, 1e-170, {2e-170, 5e-170, 0}, 3.3412e-170, 1e-174},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(c.distance, capsule_signed_distance(c1, c.c2, c.r1, c.r2, c.p, 3), c.tolerance);
  }
  // A coordinate of 1e-160 beside ones of order 1: its square is subnormal.
  const double u2[3] = {4, 0, 0}, up[3] = {2, 1e-160, 0};
  EXPECT_EQ(-1.5, capsule_signed_distance(c1, u2, 2, 1, up, 3));
  double batch[2];
  const double points[6] = {2e200, 5e200, 0, 6e200, 1e200, 0};
  capsule_signed_distances(c1, cases[0].c2, 2e200, 1e200, points, 3, 2, batch);
  EXPECT_NEAR(3.3412e200, batch[0], 1e196);
  EXPECT_NEAR((std::sqrt(5.0) - 1) * 1e200, batch[1], 1e186);
}

// Sphere order does not matter, and the batch (which puts the larger sphere
// first) agrees with the single point, also where a scale that keeps the
// coordinates in range takes subnormal radii to equal ones (found by the
// kernel fuzzer: the batch gave 0 and the single point 5.98e197, the
// distance to the smaller sphere's centre, from the axis rounded from the
// other end).
TEST(ExtremeScale, SphereOrderIsDecidedOnTheCallersRadii) {
  const double c1[3] = {1.0206407629923911e-202, -2.4588861861863398e+306, 1.0410273767909543e-42};
  const double c2[3] = {5.2403067361504203e-42, 5.9793962406011341e+197, 0};
  const double r1 = 2.717361052126856e-322, r2 = 1.2903759505258757e-318;
  const double p[3] = {0, 0, 0};
  const double single = capsule_signed_distance(c1, c2, r1, r2, p, 3);
  double batch;
  capsule_signed_distances(c1, c2, r1, r2, p, 3, 1, &batch);
  EXPECT_TRUE(same_bits(capsule_signed_distance(c2, c1, r2, r1, p, 3), single));
  EXPECT_TRUE(same_bits(batch, single)) << batch << " and " << single;
}

TEST(ExtremeScale, CapsuleDistanceScalesBitForBit) {
  std::mt19937_64 random(90);
  std::uniform_real_distribution<double> coordinate(-3, 3), radius(0.1, 1.5);
  for (std::size_t d : {std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
    for (int trial = 0; trial < 100; ++trial) {
      std::vector<double> c1(d), c2(d), points(d * 8);
      for (std::size_t i = 0; i < d; ++i) c1[i] = coordinate(random), c2[i] = coordinate(random);
      for (double& x : points) x = coordinate(random);
      const double r1 = radius(random), r2 = radius(random);
      std::vector<double> expected(8), got(8);
      capsule_signed_distances(c1.data(), c2.data(), r1, r2, points.data(), d, 8, expected.data());
      for (int k : kPowers) {
        std::vector<double> a(c1), b(c2), q(points);
        for (double& x : a) x = std::ldexp(x, k);
        for (double& x : b) x = std::ldexp(x, k);
        for (double& x : q) x = std::ldexp(x, k);
        capsule_signed_distances(a.data(), b.data(), std::ldexp(r1, k), std::ldexp(r2, k), q.data(),
                                 d, 8, got.data());
        for (int j = 0; j < 8; ++j) {
          const double single = capsule_signed_distance(a.data(), b.data(), std::ldexp(r1, k),
                                                        std::ldexp(r2, k), q.data() + d * j, d);
          EXPECT_TRUE(same_bits(std::ldexp(expected[j], k), single))
              << "d " << d << ", 2^" << k << ": " << single << " vs " << expected[j];
          EXPECT_TRUE(same_bits(single, got[j])) << "batch, d " << d << ", 2^" << k;
        }
      }
    }
  }
}

TEST(ExtremeScale, CapsuleProjectionScalesBitForBit) {
  std::mt19937_64 random(91);
  std::uniform_real_distribution<double> coordinate(-3, 3), radius(0.1, 1.5);
  auto point = [&] { return Vec3{coordinate(random), coordinate(random), coordinate(random)}; };
  for (int trial = 0; trial < 300; ++trial) {
    const Vec3 c1 = point(), c2 = point(), p = point();
    const double r1 = radius(random), r2 = radius(random);
    const CapsuleSnap full = project_onto_capsule(c1, c2, r1, r2, 1, 2, p);
    const Vec3 &s = full.skeleton_point, &q = full.surface_point;
    const CapsulePoints plain = project_onto_capsule(c1, c2, r1, r2, p);
    for (int k : kPowers) {
      const Vec3 kc1 = times_power(c1, k), kc2 = times_power(c2, k), kp = times_power(p, k);
      const double kr1 = std::ldexp(r1, k), kr2 = std::ldexp(r2, k);
      const CapsuleSnap k_full = project_onto_capsule(kc1, kc2, kr1, kr2, 1, 2, kp);
      EXPECT_TRUE(same_bits(times_power(s, k), k_full.skeleton_point) &&
                  same_bits(times_power(q, k), k_full.surface_point))
          << "full form, 2^" << k;
      EXPECT_EQ(full.feature.size(), k_full.feature.size());
      // the margin of one millionth is in the caller's units
      const double depth = point_distance(p, s) - point_distance(q, s);
      EXPECT_EQ(!(std::ldexp(depth, k) > -1e-6), k_full.inside) << "2^" << k;
      const CapsulePoints k_plain = project_onto_capsule(kc1, kc2, kr1, kr2, kp);
      EXPECT_TRUE(same_bits(times_power(plain.skeleton_point, k), k_plain.skeleton_point) &&
                  same_bits(times_power(plain.surface_point, k), k_plain.surface_point))
          << "plain form, 2^" << k;
    }
  }
}

TEST(ExtremeScale, NearestOnTriangleScalesBitForBit) {
  std::mt19937_64 random(92);
  std::uniform_real_distribution<double> coordinate(-2, 2);
  auto point = [&] { return Vec3{coordinate(random), coordinate(random), coordinate(random)}; };
  for (int trial = 0; trial < 1000; ++trial) {
    const Vec3 a = point(), b = point(), c = point(), p = 1.5 * point();
    const TrianglePoint nearest = nearest_on_triangle(a, b, c, 0, 1, 2, p);
    // The triangle test multiplies four coordinates: the scale matters from
    // about 1e72 on.
    for (int k : {-600, -300, 300, 600}) {
      const TrianglePoint k_nearest = nearest_on_triangle(
          times_power(a, k), times_power(b, k), times_power(c, k), 0, 1, 2, times_power(p, k));
      EXPECT_TRUE(same_bits(times_power(nearest.point, k), k_nearest.point))
          << "trial " << trial << ", 2^" << k;
      EXPECT_EQ(nearest.feature.size(), k_nearest.feature.size())
          << "trial " << trial << ", 2^" << k;
    }
  }
}

TEST(ExtremeScale, SlabScalesBitForBit) {
  std::mt19937_64 random(93);
  std::uniform_real_distribution<double> coordinate(-2, 2), radius(0.1, 1.2);
  for (int slabs = 1; slabs <= 100; ++slabs) {
    const fixture::Slab k = random_tangent_slab(random, coordinate, radius);
    std::vector<double> points(3 * 40);
    for (double& x : points) x = 1.5 * coordinate(random);
    std::vector<double> expected(40), got(40);
    slab_signed_distances(fixture::prepare(k), points.data(), 40, expected.data());
    for (int power : {-600, -300, 300, 600}) {
      const auto times_2_to_the_power = [power](double x) { return std::ldexp(x, power); };
      const fixture::Slab scaled = scaled_slab(k, times_2_to_the_power);
      std::vector<double> q(points);
      for (double& x : q) x = std::ldexp(x, power);
      const SlabGeometry slab = fixture::prepare(scaled);
      slab_signed_distances(slab, q.data(), 40, got.data());
      for (int j = 0; j < 40; ++j) {
        const Vec3 p{q[3 * j], q[3 * j + 1], q[3 * j + 2]};
        EXPECT_TRUE(same_bits(std::ldexp(expected[j], power), got[j]))
            << "slab " << slabs << ", 2^" << power << ": " << got[j] << " vs " << expected[j];
        EXPECT_TRUE(same_bits(got[j], slab_signed_distance(slab, p))) << "single point";
      }
    }
  }
}

// The tangent triangles of spheres scaled by 2^k are those of the spheres
// times 2^k for every k from -1000 to 1000 (the construction multiplies four
// coordinates: unscaled, it refused Slabs beyond about 2^254 and put the
// faces 0.44 of the Slab's size off at 2^-270). Coordinates and radii are
// multiples of 2^-16 below 4, so that times 2^k they stay exact.
TEST(ExtremeScale, SlabFacesScaleBitForBit) {
  std::mt19937_64 random(94);
  std::uniform_real_distribution<double> coordinate(-3, 3), radius(0, 1.2);
  auto dyadic = [](double x) { return std::ldexp(std::round(std::ldexp(x, 16)), -16); };
  int slabs = 0;
  while (slabs < 20) {
    Vec3 c[3];
    double r[3];
    for (Vec3& x : c) {
      x = {dyadic(coordinate(random)), dyadic(coordinate(random)), dyadic(coordinate(random))};
    }
    for (double& x : r) x = dyadic(radius(random));
    SlabFaces faces;
    if (!slab_tangent_triangles({c[0], r[0]}, {c[1], r[1]}, {c[2], r[2]}, faces)) continue;
    ++slabs;
    for (int k = -1000; k <= 1000; ++k) {
      SlabFaces got;
      ASSERT_TRUE(slab_tangent_triangles({times_power(c[0], k), std::ldexp(r[0], k)},
                                         {times_power(c[1], k), std::ldexp(r[1], k)},
                                         {times_power(c[2], k), std::ldexp(r[2], k)}, got))
          << "slab " << slabs << ", 2^" << k;
      for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(same_bits(times_power(faces.f[i], k), got.f[i]) &&
                    same_bits(times_power(faces.g[i], k), got.g[i]))
            << "slab " << slabs << ", vertex " << i << ", 2^" << k;
      }
      ASSERT_TRUE(same_bits(faces.normal[0], got.normal[0]) &&
                  same_bits(faces.normal[1], got.normal[1]))
          << "slab " << slabs << ", 2^" << k;
    }
  }
}

// Points far from a Slab: its signed distance is |p − c1| less the Slab's
// support max_i ((c_i − c1)·u + r_i) in the direction u of p − c1, to
// within X²/(2 |p − c1|) for a Slab of extent X (a long-double oracle from
// the spheres alone). Unscaled, p = (1e154, 1e154, 0) gave Inf and
// (1e155, 1e155, 0) NaN for a unit Slab.
TEST(ExtremeScale, FarPointsAnsweredToRounding) {
  std::mt19937_64 random(95);
  std::uniform_real_distribution<double> coordinate(-2, 2), radius(0.1, 1.2), unit(-1, 1);
  std::uniform_int_distribution<int> decade(20, 460);
  for (int slabs = 1; slabs <= 20; ++slabs) {
    const fixture::Slab k = random_tangent_slab(random, coordinate, radius);
    for (const double scale : {1e-100, 1.0, 1e100}) {
      const fixture::Slab scaled = scaled_slab(k, [scale](double x) { return scale * x; });
      const SlabGeometry slab = fixture::prepare(scaled);
      std::vector<double> points;
      for (int j = 0; j < 30; ++j) {
        const double far = scale * std::pow(10.0, decade(random));
        if (!(far < 1e300)) continue;
        for (int a = 0; a < 3; ++a) points.push_back(far * unit(random));
      }
      const std::size_t count = points.size() / 3;
      std::vector<double> batch(count);
      slab_signed_distances(slab, points.data(), count, batch.data());
      for (std::size_t j = 0; j < count; ++j) {
        const Vec3 p{points[3 * j], points[3 * j + 1], points[3 * j + 2]};
        long double offset[3] = {(long double)p.x - scaled.c[0].x,
                                 (long double)p.y - scaled.c[0].y,
                                 (long double)p.z - scaled.c[0].z};
        const long double reach = std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] +
                                            offset[2] * offset[2]);
        long double support = -INFINITY;
        for (int i = 0; i < 3; ++i) {
          const Vec3 c = scaled.c[i] - scaled.c[0];
          const long double along = c.x * offset[0] + c.y * offset[1] + c.z * offset[2];
          support = std::max(support, along / reach + scaled.r[i]);
        }
        const double expected = static_cast<double>(reach - support);
        const double d = slab_signed_distance(slab, p);
        EXPECT_NEAR(expected, d, 4e-16 * expected) << "slab " << slabs << ", point " << j;
        EXPECT_TRUE(same_bits(d, batch[j])) << "batch, point " << j;
        const SlabProjection projection = project_onto_slab(slab, p);
        const Vec3& q = projection.surface_point;
        const long double gap[3] = {(long double)p.x - q.x, (long double)p.y - q.y,
                                    (long double)p.z - q.z};
        EXPECT_NEAR(d, std::sqrt(gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2]), 4e-16 * d);
        EXPECT_TRUE(std::isfinite(projection.skeleton_point.x + projection.skeleton_point.y +
                                  projection.skeleton_point.z));
      }
    }
  }
}

// A Slab given a NaN or infinite centre has no far field: a far point takes
// the kernel's own arithmetic, NaN, as before (the kernel fuzzer found the
// stand-in's exponent taken from a NaN offset, an integer overflow).
TEST(ExtremeScale, NonFiniteSlabsHaveNoFarField) {
  const double nan = std::nan(""), inf = INFINITY;
  for (const Vec3& bad : {Vec3{nan, 0, 0}, Vec3{inf, 0, 0}, Vec3{0, -inf, 0}}) {
    fixture::Slab k = fixture::flat_slab(bad, {4, 0, 0}, {0, 4, 0}, 1, 1, 1);
    const SlabGeometry slab = fixture::prepare(k);
    for (const Vec3& p : {Vec3{0, 1e300, 0}, Vec3{1e200, 0, 1e200}}) {
      EXPECT_TRUE(std::isnan(slab_signed_distance(slab, p))) << p.x << " " << p.y;
    }
  }
}

// Points far from a Capsule, in 2, 3 and 5 dimensions, at ratios to its
// size up to 1e450 (no single scale holds both: the Capsule of 1e-150 came
// out NaN for points at 1e300): |p − c1| less the support of its two balls
// in the direction of p − c1, in long double.
TEST(ExtremeScale, CapsuleFarPointsAnsweredToRounding) {
  std::mt19937_64 random(96);
  std::uniform_real_distribution<double> coordinate(-2, 2), radius(0.1, 1.2), unit(-1, 1);
  std::uniform_int_distribution<int> decade(20, 460);
  for (std::size_t d : {std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
    for (const double scale : {1e-150, 1e-100, 1.0}) {
      std::vector<double> c1(d), c2(d), points;
      double r1, r2;
      do {  // a proper Capsule: neither sphere inside the other
        for (std::size_t i = 0; i < d; ++i) {
          c1[i] = scale * coordinate(random), c2[i] = scale * coordinate(random);
        }
        r1 = scale * radius(random), r2 = scale * radius(random);
      } while (!(vector_distance(c1.data(), c2.data(), d) > std::fabs(r1 - r2)));
      while (points.size() < 40 * d) {
        const double far = scale * std::pow(10.0, decade(random));
        if (!(far <= 1e300)) continue;
        for (std::size_t i = 0; i < d; ++i) points.push_back(far * unit(random));
      }
      std::vector<double> batch(40);
      capsule_signed_distances(c1.data(), c2.data(), r1, r2, points.data(), d, 40, batch.data());
      for (std::size_t j = 0; j < 40; ++j) {
        const double* p = points.data() + d * j;
        long double reach = 0, along = 0;
        for (std::size_t i = 0; i < d; ++i) {
          const long double offset = (long double)p[i] - c1[i];
          reach += offset * offset;
          along += ((long double)c2[i] - c1[i]) * offset;
        }
        reach = std::sqrt(reach);
        const double expected =
            static_cast<double>(reach - std::max<long double>(r1, along / reach + r2));
        const double got = capsule_signed_distance(c1.data(), c2.data(), r1, r2, p, d);
        EXPECT_NEAR(expected, got, 4e-16 * expected)
            << "d " << d << ", scale " << scale << ", point " << j;
        EXPECT_TRUE(same_bits(got, batch[j])) << "batch, d " << d << ", point " << j;
      }
    }
  }
}

}  // namespace
}  // namespace hullkit
