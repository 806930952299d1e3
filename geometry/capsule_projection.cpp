#include "geometry/capsule_projection.h"

#include <cmath>

#include "geometry/internal/capsule_rule.h"
#include "geometry/internal/constants.h"
#include "geometry/internal/scale_range.h"

namespace hullkit {
namespace {

// The side's surface point for p close to the axis: s plus ρ along the
// side's normal, (k·r̂ + δ·û)/L, with û the axis direction and r̂ the unit
// direction from the axis to p, p − f without its component along the axis
// (which the foot's rounding puts there). The same point as s + ρ·(p − s)/
// |p − s| in exact arithmetic, on the surface to rounding.
Vec3 side_point_near_axis(const PreparedCapsule& c, const Vec3& p, const Vec3& s, double rho) {
  const Vec3 axis = c.u / c.length;
  const double t = dot(p - c.c1, c.u) / c.uu;
  const Vec3 g = p - (t * c.u + c.c1);
  // the component normal to the axis, the axial one removed twice; when the
  // second removal takes more than half of what is left, g lies along the
  // axis up to rounding (p is on the axis) and any normal direction serves:
  // the plain form's
  const Vec3 once = g - dot(g, axis) * axis;
  const Vec3 across = once - dot(once, axis) * axis;
  const double across_length = length(across);
  const Vec3 radial = across_length > 0.5 * length(once) ? across / across_length : c.axis_normal;
  const Vec3 normal = (c.k / c.length) * radial + (c.delta / c.length) * axis;
  return s + rho * normal;
}

}  // namespace

Vec3 normal_to_axis(const Vec3& u) {
  const double ax = std::fabs(u.x), ay = std::fabs(u.y), az = std::fabs(u.z);
  Vec3 e = {0, 0, 1};
  if (ax <= ay && ax <= az) {
    e = {1, 0, 0};
  } else if (ay <= az) {
    e = {0, 1, 0};
  }
  const Vec3 w = cross(u, e);
  return w / length(w);
}

PreparedCapsule prepare_capsule(const Vec3& c1_in, const Vec3& c2_in, double r1_in, double r2_in) {
  const bool exchange = exchanges_spheres(r1_in, r2_in);
  PreparedCapsule c;
  c.exchanged = exchange;
  c.c1 = exchange ? c2_in : c1_in;
  c.c2 = exchange ? c1_in : c2_in;
  c.r1 = exchange ? r2_in : r1_in;
  c.r2 = exchange ? r1_in : r2_in;
  c.u = c.c2 - c.c1;
  c.uu = dot(c.u, c.u);
  c.delta = c.r1 - c.r2;
  c.k = side_length(c.uu, c.delta, 3);
  c.length = std::sqrt(c.uu);
  c.axis_normal = normal_to_axis(c.u);
  return c;
}

CapsuleSnap project_onto_capsule(const Vec3& c1, const Vec3& c2, double r1, double r2,
                                 std::uint64_t i1_in, std::uint64_t i2_in, const Vec3& p) {
  CapsuleSnap snap;
  Vec3& skeleton_point = snap.skeleton_point;
  Vec3& surface_point = snap.surface_point;
  IndexList<std::uint64_t>& feature = snap.feature;
  bool first, cap;
  // Extreme magnitudes: the call on inputs scaled by 2^e, the points scaled
  // back (e = 0: no scaling).
  MagnitudeRange range;
  range.add(p), range.add(c1), range.add(c2), range.add(r1), range.add(r2);
  const int e = scale_exponent(range, 2);
  const Vec3 ps = e == 0 ? p : scaled(p, e);
  const PreparedCapsule capsule = e == 0 ? prepare_capsule(c1, c2, r1, r2)
                                         : prepare_capsule(scaled(c1, e), scaled(c2, e),
                                                           std::ldexp(r1, e), std::ldexp(r2, e));
  // the indices in the prepared order, larger sphere first
  const std::uint64_t i1 = capsule.exchanged ? i2_in : i1_in;
  const std::uint64_t i2 = capsule.exchanged ? i1_in : i2_in;
  const CapsuleHit hit = capsule_hit(capsule, ps, false, first, cap);
  Vec3 s = hit.skeleton_point, q = hit.surface_point;
  // At the centre of a sphere of radius 0 the point is on the surface.
  if (hit.offset == 0 && hit.local_radius == 0) q = s;
  if (!cap && hit.offset > 0 && hit.offset < kNearAxis * std::ldexp(range.largest, e)) {
    q = side_point_near_axis(capsule, ps, s, hit.local_radius);
  }
  // the depth in the caller's units, for the margin
  const double depth = std::ldexp(point_distance(ps, s) - point_distance(q, s), -e);
  skeleton_point = e == 0 ? s : scaled(s, -e);
  surface_point = e == 0 ? q : scaled(q, -e);
  feature.clear();
  if (cap) {  // a cap: its sphere's index
    feature.push_back(first ? i1 : i2);
  } else {  // the side: larger sphere first
    feature.push_back(i1);
    feature.push_back(i2);
  }
  snap.inside = !(depth > kInsideDepth);  // also true when the difference is NaN
  return snap;
}

CapsulePoints project_onto_capsule(const PreparedCapsule& capsule, const Vec3& p) {
  const CapsuleHit hit = plain_capsule_hit(capsule, p);
  return {hit.skeleton_point, hit.surface_point};
}

CapsulePoints project_onto_capsule(const Vec3& c1, const Vec3& c2, double r1, double r2,
                                   const Vec3& p) {
  MagnitudeRange range;
  range.add(p), range.add(c1), range.add(c2), range.add(r1), range.add(r2);
  const int e = scale_exponent(range, 2);
  if (e == 0) return project_onto_capsule(prepare_capsule(c1, c2, r1, r2), p);
  // extreme magnitudes: scaled by 2^e, the points scaled back
  const CapsulePoints points =
      project_onto_capsule(prepare_capsule(scaled(c1, e), scaled(c2, e), std::ldexp(r1, e),
                                           std::ldexp(r2, e)),
                           scaled(p, e));
  return {scaled(points.skeleton_point, -e), scaled(points.surface_point, -e)};
}

}  // namespace hullkit
