#include "geometry/slab_projection.h"

#include <cmath>

#include "geometry/capsule_projection.h"
#include "geometry/triangle.h"

namespace hullkit {
namespace {

// -1, 0 or +1: the side of the plane (normal n through o) that x lies on;
// 0 also for NaN.
int plane_side(const Vec3& n, const Vec3& o, const Vec3& x) {
  const double side = dot(n, x - o);
  return (side > 0) - (side < 0);
}

SlabTriangle prepare_triangle(const Vec3& a, const Vec3& b, const Vec3& c) {
  SlabTriangle t;
  t.a = a;
  t.normal = triangle_normal(a, b, c);
  const double length = std::sqrt(dot(t.normal, t.normal));
  t.unit = {t.normal.x / length, t.normal.y / length, t.normal.z / length};
  t.e1 = b - a;
  t.e2 = c - a;
  t.d11 = dot(t.e1, t.e1);
  t.d12 = dot(t.e1, t.e2);
  t.d22 = dot(t.e2, t.e2);
  t.den = t.d11 * t.d22 - t.d12 * t.d12;
  return t;
}

// The pair rule: the later edge's surface point, re-projected onto the
// earlier edge's Capsule, decides. The earlier edge wins only when that
// point lies strictly inside it; equality and NaN go to the later edge.
int pair_winner(const SlabGeometry& slab, const Vec3 surface[3], int earlier, int later) {
  Vec3 u, w;
  project_onto_capsule(slab.edges[earlier], surface[later], u, w);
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

SlabGeometry prepare_slab(const Vec3& c1, const Vec3& c2, const Vec3& c3, double r1, double r2,
                          double r3, const Vec3& f1, const Vec3& f2, const Vec3& f3,
                          const Vec3& g1, const Vec3& g2, const Vec3& g3) {
  SlabGeometry slab;
  slab.faces[0] = prepare_triangle(f1, f2, f3);
  slab.faces[1] = prepare_triangle(g1, g2, g3);
  slab.centres = prepare_triangle(c1, c2, c3);
  for (int i = 0; i < 2; ++i) {
    // The side the centres lie on: that of the centre farthest from the
    // plane. The plane touches every sphere, so in exact arithmetic all
    // centres lie on one side, at their radii; a centre of a small or zero
    // radius lies on or next to the plane, where rounding may put it on
    // either side.
    const SlabTriangle& face = slab.faces[i];
    double farthest = 0.0;
    for (const Vec3* c : {&c1, &c2, &c3}) {
      const double side = dot(face.normal, *c - face.a);
      if (std::fabs(side) > std::fabs(farthest)) farthest = side;
    }
    slab.centres_side[i] = (farthest > 0) - (farthest < 0);
  }
  slab.edges[0] = prepare_capsule(c1, c2, r1, r2);
  slab.edges[1] = prepare_capsule(c2, c3, r2, r3);
  slab.edges[2] = prepare_capsule(c1, c3, r1, r3);
  return slab;
}

SlabFeature project_onto_slab(const SlabGeometry& slab, const Vec3& p, Vec3& skeleton_point,
                              Vec3& surface_point) {
  // Faces: the nearer tangent plane, the second one on a tie or NaN.
  const Vec3 pf = project_onto_plane(slab.faces[0], p);
  const Vec3 pg = project_onto_plane(slab.faces[1], p);
  skeleton_point = project_onto_plane(slab.centres, p);
  const bool in_f = inside_triangle(slab.faces[0], p);
  const bool in_g = inside_triangle(slab.faces[1], p);
  const double distance_f = point_distance(pf, p), distance_g = point_distance(pg, p);
  // On an exact tie the second face is taken, unless only the first one's
  // triangle holds p's projection: both feet are equally near, and only a
  // foot inside its triangle lies on the Slab. Points on the centres' plane
  // tie whenever the radii differ (it bisects the two tangent planes).
  const bool first_nearer =
      distance_f < distance_g || (distance_f == distance_g && in_f && !in_g);
  surface_point = first_nearer ? pf : pg;
  if (first_nearer ? in_f : in_g) return SlabFeature::near_face;

  // farther face, when p projects into its triangle and lies strictly beyond
  // its plane, on the side away from the centres
  const int far = first_nearer ? 1 : 0;
  const SlabTriangle& far_face = slab.faces[far];
  if ((first_nearer ? in_g : in_f) && slab.centres_side[far] != 0 &&
      plane_side(far_face.normal, far_face.a, p) == -slab.centres_side[far]) {
    surface_point = first_nearer ? pg : pf;
    return SlabFeature::far_face;
  }

  // Edge Capsules, in fixed storage.
  Vec3 skeleton[3], surface[3];
  double depth[3];
  bool contains[3];
  int containing = 0;
  for (int k = 0; k < 3; ++k) {
    project_onto_capsule(slab.edges[k], p, skeleton[k], surface[k]);
    const double radius = point_distance(surface[k], skeleton[k]);
    const double offset = point_distance(p, skeleton[k]);
    // on the boundary counts as contained; NaN does not
    contains[k] = radius >= offset;
    depth[k] = radius - offset;
    containing += contains[k];
  }

  int winner = 0;
  if (containing >= 2) {
    if (contains[0] && contains[1]) {
      winner = pair_winner(slab, surface, 0, 1);
      // all three: the pair's winner faces edge 3 as the earlier edge
      if (contains[2]) winner = pair_winner(slab, surface, winner, 2);
    } else if (contains[0]) {
      winner = pair_winner(slab, surface, 0, 2);
    } else {
      winner = pair_winner(slab, surface, 1, 2);
    }
    // p lies at least as deep in the Slab as in each edge Capsule: a
    // containing edge that holds it strictly deeper than the winner is nearer
    // to the truth.
    for (int k = 0; k < 3; ++k) {
      if (contains[k] && depth[k] > depth[winner]) winner = k;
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

double slab_signed_distance(const SlabGeometry& slab, const Vec3& p) {
  Vec3 s, t;
  const SlabFeature feature = project_onto_slab(slab, p, s, t);
  const double d = point_distance(p, t);
  if (feature == SlabFeature::far_face) return d;
  // a ≥ b: outside or on the boundary; a < b or NaN: inside
  return point_distance(p, s) >= point_distance(t, s) ? d : -d;
}

SlabFeature project_onto_slab(const Vec3& c1, const Vec3& c2, const Vec3& c3, double r1,
                              double r2, double r3, const Vec3& f1, const Vec3& f2,
                              const Vec3& f3, const Vec3& g1, const Vec3& g2, const Vec3& g3,
                              const Vec3& p, Vec3& skeleton_point, Vec3& surface_point) {
  return project_onto_slab(prepare_slab(c1, c2, c3, r1, r2, r3, f1, f2, f3, g1, g2, g3), p,
                           skeleton_point, surface_point);
}

double slab_signed_distance(const Vec3& c1, const Vec3& c2, const Vec3& c3, double r1,
                            double r2, double r3, const Vec3& f1, const Vec3& f2,
                            const Vec3& f3, const Vec3& g1, const Vec3& g2, const Vec3& g3,
                            const Vec3& p) {
  return slab_signed_distance(prepare_slab(c1, c2, c3, r1, r2, r3, f1, f2, f3, g1, g2, g3), p);
}

}  // namespace hullkit
