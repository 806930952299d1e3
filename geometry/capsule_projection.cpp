#include "geometry/capsule_projection.h"

#include <cmath>
#include <utility>

namespace hullkit {
namespace {

enum class CapsuleRegion { first_sphere, second_sphere, side };

struct CapsuleProjection {
  CapsuleRegion region;
  Vec3 skeleton_point;
  Vec3 surface_point;
  double local_radius;
};

// Surface point of the sphere (c, r) on the ray from c through p.
Vec3 onto_sphere(const Vec3& p, const Vec3& c, double r) {
  const double distance = point_distance(p, c);
  return {((p.x - c.x) * r) / distance + c.x, ((p.y - c.y) * r) / distance + c.y,
          ((p.z - c.z) * r) / distance + c.z};
}

// The region rules and formulas shared by both forms, on a prepared
// Capsule. `collapse_tangent_axis` gives an on-axis point of an internally
// tangent pair the shift 0 instead of 0/0.
CapsuleProjection project(const CapsuleAxis& c, const Vec3& p, bool collapse_tangent_axis) {
  const Vec3& c1 = c.c1;
  const Vec3& c2 = c.c2;
  const Vec3& u = c.u;
  const double t = dot(p - c1, u) / c.uu;  // axial parameter: 0 at c1, 1 at c2
  const Vec3 f = {u.x * t + c1.x, u.y * t + c1.y, u.z * t + c1.z};  // foot on the axis
  const double h = point_distance(p, f);  // distance from the axis
  // v: axial shift of the normal through p, from the cone's half-angle δ/k.
  double v = (h * c.delta) / c.k;
  if (collapse_tangent_axis && h == 0 && c.k == 0) v = 0;

  bool assigned = false;
  CapsuleRegion region = CapsuleRegion::side;
  if (t <= 0) {  // behind c1
    region = CapsuleRegion::first_sphere;
    assigned = true;
  }
  if (t > 0 && t < 1 && v > point_distance(c1, f)) {  // normal passes c1
    region = CapsuleRegion::first_sphere;
    assigned = true;
  }
  if (t >= 1) {
    if (point_distance(f, c2) > v) {  // beyond c2
      region = CapsuleRegion::second_sphere;
      assigned = true;
    }
    if (v > point_distance(c1, f)) {  // normal passes c1 even from beyond c2
      region = CapsuleRegion::first_sphere;
      assigned = true;
    }
  }
  if (!assigned) region = CapsuleRegion::side;

  switch (region) {
    case CapsuleRegion::first_sphere:  // first cap
      return {region, c1, onto_sphere(p, c1, c.r1), c.r1};
    case CapsuleRegion::second_sphere:  // second cap
      return {region, c2, onto_sphere(p, c2, c.r2), c.r2};
    case CapsuleRegion::side:
      break;
  }
  // side of the cone
  const double length = c.length;
  const Vec3 s = {f.x - (v * u.x) / length, f.y - (v * u.y) / length, f.z - (v * u.z) / length};
  // E = |c2 − s|, evaluated from its parts (c2 − f) + v·u/L.
  const Vec3 m = {(c2.x - f.x) + (v * u.x) / length, (c2.y - f.y) + (v * u.y) / length,
                  (c2.z - f.z) + (v * u.z) / length};
  const double e = std::sqrt(dot(m, m));
  // ρ: the cone's radius at s, linear between r2 at c2 and r1 at c1.
  const double rho = (e * c.delta) / length + c.r2;
  const double a = point_distance(p, s);
  const Vec3 q = {((p.x - s.x) / a) * rho + s.x, ((p.y - s.y) / a) * rho + s.y,
                  ((p.z - s.z) / a) * rho + s.z};
  return {region, s, q, rho};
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
  const double length = std::sqrt(dot(w, w));
  return {w.x / length, w.y / length, w.z / length};
}

CapsuleAxis prepare_capsule(const Vec3& c1_in, const Vec3& c2_in, double r1_in, double r2_in) {
  const bool exchange = r2_in > r1_in;  // the larger sphere first
  CapsuleAxis c;
  c.c1 = exchange ? c2_in : c1_in;
  c.c2 = exchange ? c1_in : c2_in;
  c.r1 = exchange ? r2_in : r1_in;
  c.r2 = exchange ? r1_in : r2_in;
  c.u = c.c2 - c.c1;
  c.uu = dot(c.u, c.u);
  c.delta = c.r1 - c.r2;
  c.k = std::sqrt(c.uu - c.delta * c.delta);
  c.length = std::sqrt(c.uu);
  return c;
}

void project_onto_capsule(const Vec3& p, const Vec3& c1, const Vec3& c2, double r1, double r2,
                          std::uint64_t i1_in, std::uint64_t i2_in, Vec3& skeleton_point,
                          Vec3& surface_point, IndexList<std::uint64_t>& feature, bool& inside) {
  const bool exchange = r2 > r1;  // prepare_capsule puts the larger sphere first
  const std::uint64_t i1 = exchange ? i2_in : i1_in;
  const std::uint64_t i2 = exchange ? i1_in : i2_in;
  const CapsuleProjection hit = project(prepare_capsule(c1, c2, r1, r2), p, false);
  skeleton_point = hit.skeleton_point;
  surface_point = hit.surface_point;
  feature.clear();
  switch (hit.region) {
    case CapsuleRegion::first_sphere:
      feature.push_back(i1);
      break;
    case CapsuleRegion::second_sphere:
      feature.push_back(i2);
      break;
    case CapsuleRegion::side:
      feature.push_back(i1);
      feature.push_back(i2);
      break;
  }
  const double depth =
      point_distance(p, hit.skeleton_point) - point_distance(hit.surface_point, hit.skeleton_point);
  inside = !(depth > -1e-6);  // also true when the difference is NaN
}

void project_onto_capsule(const CapsuleAxis& capsule, const Vec3& p, Vec3& skeleton_point,
                          Vec3& surface_point) {
  CapsuleProjection hit = project(capsule, p, true);
  if (point_distance(p, hit.skeleton_point) == 0) {
    // p is its own skeleton point: no direction from s to p, so take one
    // normal to the axis; q stays at the local radius.
    const Vec3 w = normal_to_axis(capsule.u);
    const Vec3& s = hit.skeleton_point;
    hit.surface_point = {s.x + hit.local_radius * w.x, s.y + hit.local_radius * w.y,
                         s.z + hit.local_radius * w.z};
  }
  skeleton_point = hit.skeleton_point;
  surface_point = hit.surface_point;
}

void project_onto_capsule(const Vec3& c1, const Vec3& c2, double r1, double r2, const Vec3& p,
                          Vec3& skeleton_point, Vec3& surface_point) {
  project_onto_capsule(prepare_capsule(c1, c2, r1, r2), p, skeleton_point, surface_point);
}

}  // namespace hullkit
