#include "geometry/slab_projection.h"

#include <cmath>

#include "geometry/capsule_projection.h"
#include "geometry/triangle.h"

namespace hullkit {
namespace {

struct Sphere {
  const Vec3& centre;
  double radius;
};

struct Edge {
  Sphere first;
  Sphere second;
};

// -1, 0 or +1: the side of the plane (normal n through o) that x lies on;
// 0 also for NaN.
int plane_side(const Vec3& n, const Vec3& o, const Vec3& x) {
  const double side = dot(n, x - o);
  return (side > 0) - (side < 0);
}

// p lies strictly beyond the tangent plane of (a, b, c): on the side away
// from the centres, which must all lie strictly on one side.
bool beyond_tangent_plane(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& c1,
                          const Vec3& c2, const Vec3& c3, const Vec3& p) {
  const Vec3 n = triangle_normal(a, b, c);
  const int centres = plane_side(n, a, c1);
  if (centres == 0 || plane_side(n, a, c2) != centres || plane_side(n, a, c3) != centres) {
    return false;
  }
  return plane_side(n, a, p) == -centres;
}

// The pair rule: the later edge's surface point, re-projected onto the
// earlier edge's Capsule, decides. The earlier edge wins only when that
// point lies strictly inside it; equality and NaN go to the later edge.
int pair_winner(const Edge edges[3], const Vec3 surface[3], int earlier, int later) {
  const Edge& e = edges[earlier];
  Vec3 u, w;
  project_onto_capsule(e.first.centre, e.second.centre, e.first.radius, e.second.radius,
                       surface[later], u, w);
  return point_distance(w, u) > point_distance(surface[later], u) ? earlier : later;
}

}  // namespace

void project_onto_plane(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& x, Vec3& out) {
  const Vec3 n = triangle_normal(a, b, c);
  const double length = std::sqrt(dot(n, n));
  const Vec3 unit = {n.x / length, n.y / length, n.z / length};
  const double d = dot(x - a, unit);
  out = {x.x - d * unit.x, x.y - d * unit.y, x.z - d * unit.z};
}

SlabFeature project_onto_slab(const Vec3& c1, const Vec3& c2, const Vec3& c3, double r1,
                              double r2, double r3, const Vec3& f1, const Vec3& f2,
                              const Vec3& f3, const Vec3& g1, const Vec3& g2, const Vec3& g3,
                              const Vec3& p, Vec3& skeleton_point, Vec3& surface_point) {
  // Faces: the nearer tangent plane, the second one on a tie or NaN.
  Vec3 pf, pg;
  project_onto_plane(f1, f2, f3, p, pf);
  project_onto_plane(g1, g2, g3, p, pg);
  project_onto_plane(c1, c2, c3, p, skeleton_point);
  const bool in_f = inside_triangle(p, f1, f2, f3);
  const bool in_g = inside_triangle(p, g1, g2, g3);
  const double distance_f = point_distance(pf, p), distance_g = point_distance(pg, p);
  // On an exact tie the second face is taken, unless only the first one's
  // triangle holds p's projection: both feet are equally near, and only a
  // foot inside its triangle lies on the Slab. Points on the centres' plane
  // tie whenever the radii differ (it bisects the two tangent planes).
  const bool first_nearer =
      distance_f < distance_g || (distance_f == distance_g && in_f && !in_g);
  surface_point = first_nearer ? pf : pg;
  if (first_nearer ? in_f : in_g) return SlabFeature::near_face;

  // farther face, when p is beyond its plane and projects into its triangle
  if (first_nearer ? (in_g && beyond_tangent_plane(g1, g2, g3, c1, c2, c3, p))
                   : (in_f && beyond_tangent_plane(f1, f2, f3, c1, c2, c3, p))) {
    surface_point = first_nearer ? pg : pf;
    return SlabFeature::far_face;
  }

  // Edge Capsules, in fixed storage.
  const Edge edges[3] = {{{c1, r1}, {c2, r2}}, {{c2, r2}, {c3, r3}}, {{c1, r1}, {c3, r3}}};
  Vec3 skeleton[3], surface[3];
  bool contains[3];
  int containing = 0;
  for (int k = 0; k < 3; ++k) {
    const Edge& e = edges[k];
    project_onto_capsule(e.first.centre, e.second.centre, e.first.radius, e.second.radius, p,
                         skeleton[k], surface[k]);
    // on the boundary counts as contained; NaN does not
    contains[k] = point_distance(surface[k], skeleton[k]) >= point_distance(p, skeleton[k]);
    containing += contains[k];
  }

  int winner = 0;
  if (containing >= 2) {
    if (contains[0] && contains[1]) {
      winner = pair_winner(edges, surface, 0, 1);
      // all three: the pair's winner faces edge 3 as the earlier edge
      if (contains[2]) winner = pair_winner(edges, surface, winner, 2);
    } else if (contains[0]) {
      winner = pair_winner(edges, surface, 0, 2);
    } else {
      winner = pair_winner(edges, surface, 1, 2);
    }
  } else if (containing == 1) {
    winner = contains[0] ? 0 : contains[1] ? 1 : 2;
  } else {
    // nearest surface point; ties to the lower number, edge 1 if none is finite
    double bound = 1.7976931348623157e308;
    for (int k = 0; k < 3; ++k) {
      const double distance = point_distance(p, surface[k]);
      if (distance < bound) {
        bound = distance;
        winner = k;
      }
    }
  }
  skeleton_point = skeleton[winner];
  surface_point = surface[winner];
  return static_cast<SlabFeature>(static_cast<int>(SlabFeature::edge1) + winner);
}

double slab_signed_distance(const Vec3& c1, const Vec3& c2, const Vec3& c3, double r1,
                            double r2, double r3, const Vec3& f1, const Vec3& f2,
                            const Vec3& f3, const Vec3& g1, const Vec3& g2, const Vec3& g3,
                            const Vec3& p) {
  Vec3 s, t;
  const SlabFeature feature =
      project_onto_slab(c1, c2, c3, r1, r2, r3, f1, f2, f3, g1, g2, g3, p, s, t);
  const double d = point_distance(p, t);
  if (feature == SlabFeature::far_face) return d;
  // a ≥ b: outside or on the boundary; a < b or NaN: inside
  return point_distance(p, s) >= point_distance(t, s) ? d : -d;
}

}  // namespace hullkit
