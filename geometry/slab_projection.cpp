#include "geometry/slab_projection.h"

#include <algorithm>
#include <cmath>

#include "geometry/internal/far_field.h"
#include "geometry/internal/scale_range.h"
#include "geometry/internal/sign_rule.h"
#include "geometry/internal/slab_rules.h"

namespace hullkit {
namespace {

// prepare_slab on inputs whose products of four coordinates stay in range.
SlabGeometry prepare_in_range(const Vec3& c1, const Vec3& c2, const Vec3& c3, double r1,
                              double r2, double r3, const Vec3& f1, const Vec3& f2,
                              const Vec3& f3, const Vec3& g1, const Vec3& g2, const Vec3& g3) {
  SlabGeometry slab;
  slab.to_scaled = 1;
  slab.from_scaled = 1;
  slab.faces[0] = prepare_triangle(f1, f2, f3);
  slab.faces[1] = prepare_triangle(g1, g2, g3);
  slab.centres = prepare_triangle(c1, c2, c3);
  for (int i = 0; i < 2; ++i) {
    // The side the centres lie on: that of the centre farthest from the
    // plane. The plane touches every sphere, so in exact arithmetic all
    // centres lie on one side, at their radii; a centre of a small or zero
    // radius lies on or next to the plane, where rounding may put it on
    // either side.
    const PreparedTriangle& face = slab.faces[i];
    double farthest = 0.0;
    for (const Vec3* c : {&c1, &c2, &c3}) {
      const double side = dot(face.normal, *c - face.a);
      if (std::fabs(side) > std::fabs(farthest)) farthest = side;
    }
    slab.centres_side[i] = (farthest > 0) - (farthest < 0);
    slab.beyond_if_negative[i] = slab.centres_side[i] == 1;
    slab.beyond_if_positive[i] = slab.centres_side[i] == -1;
  }
  const Vec3* centres[3] = {&c1, &c2, &c3};
  const double radii[3] = {r1, r2, r3};
  for (int k = 0; k < 3; ++k) {
    const int a = kSlabEdgeSpheres[k][0], b = kSlabEdgeSpheres[k][1];
    slab.edges[k] = prepare_capsule(*centres[a], *centres[b], radii[a], radii[b]);
  }
  return slab;
}

}  // namespace

SlabGeometry prepare_slab(const Sphere& s1, const Sphere& s2, const Sphere& s3,
                          const SlabFaces& faces) {
  const Vec3 &c1 = s1.centre, &c2 = s2.centre, &c3 = s3.centre;
  const double r1 = s1.radius, r2 = s2.radius, r3 = s3.radius;
  const Vec3 &f1 = faces.f[0], &f2 = faces.f[1], &f3 = faces.f[2];
  const Vec3 &g1 = faces.g[0], &g2 = faces.g[1], &g3 = faces.g[2];
  MagnitudeRange range;
  for (const Vec3* x : {&c1, &c2, &c3, &f1, &f2, &f3, &g1, &g2, &g3}) range.add(*x);
  range.add(r1), range.add(r2), range.add(r3);
  const int e = scale_exponent(range, 4);
  SlabGeometry slab =
      e == 0 ? prepare_in_range(c1, c2, c3, r1, r2, r3, f1, f2, f3, g1, g2, g3)
             : prepare_in_range(scaled(c1, e), scaled(c2, e), scaled(c3, e), scaled(r1, e),
                                scaled(r2, e), scaled(r3, e), scaled(f1, e),
                                scaled(f2, e), scaled(f3, e), scaled(g1, e), scaled(g2, e),
                                scaled(g3, e));
  slab.to_scaled = scaled(1.0, e);
  slab.from_scaled = scaled(1.0, -e);
  // The far field around c1: the Slab's extent is the largest offset of a
  // centre or vertex from c1, or a radius.
  double extent = std::max({std::fabs(r1), std::fabs(r2), std::fabs(r3)});
  for (const Vec3* x : {&c2, &c3, &f1, &f2, &f3, &g1, &g2, &g3}) {
    const Vec3 offset = *x - c1;
    extent = std::max({extent, std::fabs(offset.x), std::fabs(offset.y), std::fabs(offset.z)});
  }
  const double largest = scaled(range.largest, e);
  slab.far = far_field(c1, e, largest > 0 ? std::ilogb(largest) : 0, scaled(extent, e), true);
  return slab;
}

namespace {

// project_onto_slab for a point already multiplied by slab.to_scaled, with
// results in the same units.
SlabFeature project_scaled(const SlabGeometry& slab, const Vec3& p, Vec3& skeleton_point,
                           Vec3& surface_point) {
  const SlabFaceAnswer face = slab_face_rules(slab, p);
  skeleton_point = face.skeleton_point;
  surface_point = face.surface_point;
  if (face.near) return SlabFeature::near_face;
  if (face.far) return SlabFeature::far_face;

  // Edge Capsules, in fixed storage.
  Vec3 skeleton[3], surface[3];
  double depth[3], distance[3];
  bool contains[3];
  int containing = 0;
  for (int k = 0; k < 3; ++k) {
    const CapsulePoints edge = project_onto_capsule(slab.edges[k], p);
    skeleton[k] = edge.skeleton_point;
    surface[k] = edge.surface_point;
    const double radius = point_distance(surface[k], skeleton[k]);
    const double offset = point_distance(p, skeleton[k]);
    // on the boundary counts as contained; NaN does not
    contains[k] = radius >= offset;
    depth[k] = radius - offset;
    distance[k] = point_distance(p, surface[k]);
    containing += contains[k];
  }

  int winner;
  if (containing >= 2) {
    winner = containing_edges_winner(slab, contains, surface, depth);
  } else if (containing == 1) {
    winner = first_containing(contains[0], contains[1], 0, 1, 2);
  } else {
    winner = nearest_edge(distance[0], distance[1], distance[2], 0, 1, 2);
  }
  skeleton_point = skeleton[winner];
  surface_point = surface[winner];
  return static_cast<SlabFeature>(static_cast<int>(SlabFeature::edge1) + winner);
}

}  // namespace

SlabProjection project_onto_slab_in_frame(const SlabGeometry& slab, const Vec3& p) {
  Vec3 s, t;
  const SlabFeature feature = project_scaled(slab, p, s, t);
  return {feature, s, t};
}

SlabProjection project_onto_slab(const SlabGeometry& slab, const Vec3& p) {
  const Vec3 x = is_far(slab.far, p) ? stand_in(slab.far, p) : slab.to_scaled * p;
  const SlabProjection in_frame = project_onto_slab_in_frame(slab, x);
  return {in_frame.feature, slab.from_scaled * in_frame.skeleton_point,
          slab.from_scaled * in_frame.surface_point};
}

namespace {

// The signed distance of p, in the frame, to a Slab of distance d from its
// surface point.
double signed_in_frame(SlabFeature feature, const Vec3& p, const Vec3& s, const Vec3& t,
                       double d) {
  if (feature == SlabFeature::far_face) return d;
  return signed_by_radius(point_distance(p, s), point_distance(t, s), d);
}

}  // namespace

double slab_signed_distance(const SlabGeometry& slab, const Vec3& p_in) {
  SlabProjection in_frame;
  return slab_signed_distance(slab, p_in, in_frame);
}

double slab_signed_distance(const SlabGeometry& slab, const Vec3& p_in,
                            SlabProjection& in_frame) {
  Vec3& s = in_frame.skeleton_point;
  Vec3& t = in_frame.surface_point;
  if (is_far(slab.far, p_in)) {
    // the stand-in's sign, and the far point's own distance from its
    // surface point
    const Vec3 x = stand_in(slab.far, p_in);
    const SlabFeature feature = in_frame.feature = project_scaled(slab, x, s, t);
    const double sign = signed_in_frame(feature, x, s, t, point_distance(x, t));
    const double d = distance_at_any_magnitude(p_in, slab.from_scaled * t);
    return sign == sign ? std::copysign(d, sign) : sign;
  }
  const Vec3 p = slab.to_scaled * p_in;
  const SlabFeature feature = in_frame.feature = project_scaled(slab, p, s, t);
  return slab.from_scaled * signed_in_frame(feature, p, s, t, point_distance(p, t));
}

SlabProjection project_onto_slab(const Sphere& s1, const Sphere& s2, const Sphere& s3,
                                 const SlabFaces& faces, const Vec3& p) {
  return project_onto_slab(prepare_slab(s1, s2, s3, faces), p);
}

double slab_signed_distance(const Sphere& s1, const Sphere& s2, const Sphere& s3,
                            const SlabFaces& faces, const Vec3& p) {
  return slab_signed_distance(prepare_slab(s1, s2, s3, faces), p);
}

}  // namespace hullkit
