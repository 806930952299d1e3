// Both forms of project_onto_capsule on arbitrary input (no undefined
// behaviour, a well-formed feature list) and, for finite well-formed
// Capsules, the properties of a projection: the skeleton point lies on the
// axis segment, the surface point lies on the ray from it through p at the
// local radius (r1 at c1, r2 at c2, linear in between), and inside/outside
// and the outside distance agree with the union-of-balls view of the hull.

#include <cstdint>

#include "fuzz_support.h"
#include "geometry/capsule_projection.h"

using namespace hullkit;
using namespace hullkit::fuzz;

namespace {

// Properties of (s, q) for p and a well-formed Capsule (r1, r2 >= 0,
// neither sphere inside the other); tol is an absolute length tolerance.
void check_projection(const Vec3& p, const Vec3& c1, const Vec3& c2, double r1, double r2,
                      const Vec3& s, const Vec3& q, bool point_on_skeleton_gets_nan,
                      double tol) {
  const Vec3 u = c2 - c1;
  const double tau = dot(s - c1, u) / dot(u, u);
  // The skeleton point is a point of the segment c1 c2.
  check(tau >= -tol && tau <= 1 + tol, "skeleton point within the axis segment", tau, 0.5);
  check(length(s - (c1 + tau * u)) <= tol, "skeleton point on the axis",
        length(s - (c1 + tau * u)), 0);
  const double a = point_distance(p, s);
  if (a == 0) {
    if (point_on_skeleton_gets_nan) {
      // no direction to project along; at the centre of a sphere of radius
      // 0 the point is on the surface
      check((std::isnan(q.x) && std::isnan(q.y) && std::isnan(q.z)) || q == s,
            "a point that is its own skeleton point has a NaN surface point, or is it");
      return;
    }
  }
  if (a > tol || a == 0) {
    const double rho = point_distance(q, s);
    const double local = r1 + std::clamp(tau, 0.0, 1.0) * (r2 - r1);
    check(std::fabs(rho - local) <= tol, "surface point at the local radius", rho, local);
    check(rho >= std::min(r1, r2) - tol && rho <= std::max(r1, r2) + tol,
          "local radius between the radii", rho, r1);
    if (a > 0) {
      const Vec3 on_ray = s + (rho / a) * (p - s);
      check(point_distance(q, on_ray) <= tol, "surface point on the ray from s through p",
            point_distance(q, on_ray), 0);
    }
  }
  if (!finite(q)) return;
  const double pa[3] = {p.x, p.y, p.z}, c1a[3] = {c1.x, c1.y, c1.z}, c2a[3] = {c2.x, c2.y, c2.z};
  const double gap = two_ball_union_gap(c1a, c2a, r1, r2, pa, 3);
  const double depth_side = point_distance(q, s) - a;  // > 0: inside
  if (gap > tol) {
    check(depth_side < tol, "a point outside the hull is not inside", depth_side, -gap);
    check(std::fabs(point_distance(p, q) - gap) <= tol, "outside distance of the hull",
          point_distance(p, q), gap);
  } else if (gap < -tol) {
    check(depth_side >= -gap - tol, "a point inside the hull is at least that deep", depth_side,
          -gap);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool arbitrary = in.ConsumeBool();
  const std::uint64_t i1 = in.ConsumeIntegral<std::uint64_t>();
  const std::uint64_t i2 = in.ConsumeIntegral<std::uint64_t>();
  Vec3 p, c1, c2;
  double r1, r2;
  if (arbitrary) {
    p = any_point(in), c1 = any_point(in), c2 = any_point(in);
    r1 = any_double(in), r2 = any_double(in);
  } else {
    const bool coarse = in.ConsumeBool();
    c1 = grid_point(in, coarse), c2 = grid_point(in, coarse);
    r1 = in.ConsumeIntegralInRange<int>(0, 500) / 100.0;
    r2 = in.ConsumeIntegralInRange<int>(0, 500) / 100.0;
    // A point planted on the axis, or anywhere on the grid.
    if (in.ConsumeBool()) {
      const double t = in.ConsumeIntegralInRange<int>(-4, 12) / 8.0;
      p = c1 + t * (c2 - c1);
    } else {
      p = grid_point(in, coarse);
    }
  }

  describe_input = [&] {
    print_point("p", p), print_point("c1", c1), print_point("c2", c2);
    std::fprintf(stderr, "  r1 = %.17g, r2 = %.17g\n", r1, r2);
  };
  Vec3 s{}, q{};
  IndexList<std::uint64_t> feature;
  bool inside = false;
  {
    const CapsuleSnap snap = project_onto_capsule(c1, c2, r1, r2, i1, i2, p);
    s = snap.skeleton_point, q = snap.surface_point, feature = snap.feature, inside = snap.inside;
  }
  check(feature.size() == 1 || feature.size() == 2, "a cap or the side",
        static_cast<double>(feature.size()), 1);
  for (std::uint64_t index : feature) check(index == i1 || index == i2, "indices copied through");
  const CapsulePoints plain = project_onto_capsule(c1, c2, r1, r2, p);
  if (arbitrary) return 0;

  // Well-formed: neither sphere inside the other, with a margin that keeps
  // the cone's slope away from vertical.
  const double centre_distance = point_distance(c1, c2);
  if (!(centre_distance > std::fabs(r1 - r2) + 0.05)) return 0;
  const double scale = 1 + std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z), std::fabs(c1.x),
                                     std::fabs(c1.y), std::fabs(c1.z), std::fabs(c2.x),
                                     std::fabs(c2.y), std::fabs(c2.z), r1, r2});
  const double slope = centre_distance / std::sqrt(centre_distance * centre_distance -
                                                   (r1 - r2) * (r1 - r2));
  const double tol = 1e-9 * scale * slope;

  if (i1 != i2) {
    if (feature.size() == 1) {
      // A cap: its centre is the skeleton point.
      check(feature[0] == i1 ? s == c1 : s == c2, "a cap's skeleton point is its centre");
    } else {
      // The side: the larger sphere's index first.
      check(feature[0] == (r2 > r1 ? i2 : i1) && feature[1] == (r2 > r1 ? i1 : i2),
            "side indices, larger sphere first");
    }
  }
  check_projection(p, c1, c2, r1, r2, s, q, true, tol);
  check_projection(p, c1, c2, r1, r2, plain.skeleton_point, plain.surface_point, false, tol);
  // The full form's flag: inside when the depth reaches 1e-6.
  const double depth = point_distance(q, s) - point_distance(p, s);
  if (std::isfinite(depth) && std::fabs(depth - 1e-6) > tol) {
    check(inside == (depth >= 1e-6), "inside flag from the depth", depth, 1e-6);
  }
  return 0;
}
