#include "geometry/sphere_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/capsule_distance.h"
#include "geometry/internal/box_bound.h"
#include "geometry/internal/capsule_rule.h"
#include "geometry/internal/constants.h"
#include "geometry/internal/far_field.h"
#include "geometry/internal/model_search.h"
#include "geometry/internal/scale_range.h"
#include "geometry/projection_batch.h"
#include "geometry/internal/triangle_rules.h"
#include "geometry/slab_faces.h"

namespace hullkit {
namespace {

Vec3 centre_of(const double* centres, std::uint32_t sphere) {
  const double* c = centres + 3 * static_cast<std::size_t>(sphere);
  return {c[0], c[1], c[2]};
}

// The exponent e that brings the spheres (c_i, r_i) into the range whose
// products of `degree` coordinates need no scaling (internal/scale_range.h): 0 for
// spheres already in it.
int frame_exponent(const Vec3* c, const double* r, int count, int degree) {
  MagnitudeRange range;
  for (int i = 0; i < count; ++i) range.add(c[i]), range.add(r[i]);
  return scale_exponent(range, degree);
}

// The part's spheres in its frame (exact: times a power of two).
void frame_spheres(const ModelPart& part, Vec3 c[3], double r[3]) {
  for (int i = 0; i < 3; ++i) {
    c[i] = part.to_frame * part.centres[i];
    r[i] = part.to_frame * part.radii[i];
  }
}

// The largest of |x|, |y|, |z|.
double largest_coordinate(const Vec3& v) {
  return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

// A Capsule with one sphere inside the other (or coincident centres) is a
// single sphere whose distance the Capsule rules leave NaN. Decided on the
// spheres scaled into range: spheres of 1e-170 or 1e200 are as proper as
// those of 1.
bool proper_capsule(const Vec3& c1, const Vec3& c2, double r1, double r2) {
  const Vec3 c[2] = {c1, c2};
  const double r[2] = {r1, r2};
  const int e = frame_exponent(c, r, 2, 2);
  return point_distance(scaled(c1, e), scaled(c2, e)) >
         std::fabs(scaled(r1, e) - scaled(r2, e));
}

// The margin of rounding within which a sphere touching the Capsule of
// spheres a and b from inside counts as inside it: 1e-12 of the Capsule's
// size (formed in range, so that it neither overflows nor underflows), and
// kCoordinateRounding of the largest coordinate, the rounding of a Capsule far from
// the origin.
double inside_margin(const Vec3& ca, const Vec3& cb, double ra, double rb) {
  const Vec3 c[2] = {ca, cb};
  const double r[2] = {ra, rb};
  const int e = frame_exponent(c, r, 2, 2);
  const double size =
      point_distance(scaled(ca, e), scaled(cb, e)) + scaled(ra, e) + scaled(rb, e);
  const double largest = std::max({std::fabs(ca.x), std::fabs(ca.y), std::fabs(ca.z),
                                   std::fabs(cb.x), std::fabs(cb.y), std::fabs(cb.z)});
  return std::max(scaled(kInnerSphereMargin * size, -e), kCoordinateRounding * largest);
}

// The box of the spheres, and the largest radius.
void bound_spheres(const double* centres, const double* radii, const std::uint32_t* spheres,
                   int count, ModelPart& part) {
  const double inf = std::numeric_limits<double>::infinity();
  part.bounds = {{inf, inf, inf}, {-inf, -inf, -inf}};
  part.max_radius = 0;
  for (int i = 0; i < count; ++i) {
    const Vec3 c = centre_of(centres, spheres[i]);
    const double r = radii[spheres[i]];
    part.bounds.lo = {std::min(part.bounds.lo.x, c.x - r), std::min(part.bounds.lo.y, c.y - r),
                      std::min(part.bounds.lo.z, c.z - r)};
    part.bounds.hi = {std::max(part.bounds.hi.x, c.x + r), std::max(part.bounds.hi.y, c.y + r),
                      std::max(part.bounds.hi.z, c.z + r)};
    part.max_radius = std::max(part.max_radius, r);
  }
}

// Makes `part` the Capsule of spheres a and b, in that order, its form
// model.capsules[form]; false when it is not a proper Capsule.
bool make_capsule(const double* centres, const double* radii, std::uint32_t a, std::uint32_t b,
                  std::size_t form, ModelPart& part, SphereModel& model) {
  const Vec3 c1 = centre_of(centres, a), c2 = centre_of(centres, b);
  if (!proper_capsule(c1, c2, radii[a], radii[b])) return false;
  part.shape = PartShape::capsule;
  part.spheres[0] = a;
  part.spheres[1] = b;
  part.spheres[2] = b;
  part.centres[0] = c1;
  part.centres[1] = part.centres[2] = c2;
  part.radii[0] = radii[a];
  part.radii[1] = part.radii[2] = radii[b];
  const int e = frame_exponent(part.centres, part.radii, 2, 2);
  part.to_frame = scaled(1.0, e);
  part.from_frame = scaled(1.0, -e);
  part.form = static_cast<std::uint32_t>(form);
  model.capsules[form] = prepare_capsule(scaled(c1, e), scaled(c2, e), scaled(radii[a], e),
                                         scaled(radii[b], e));
  const Vec3 axis = c2 - c1;
  const double extent = std::max({std::fabs(axis.x), std::fabs(axis.y), std::fabs(axis.z),
                                  radii[a], radii[b]});
  part.far = far_field(c1, e, 0, scaled(extent, e), false);
  bound_spheres(centres, radii, part.spheres, 2, part);
  return true;
}

void prepare_slab_bounds(const SlabFaces& faces, const ModelPart& part, SlabPart& slab);

// Makes `part` the Slab of the three spheres, its form model.slabs[form],
// or the Capsule it reduces to, its form model.capsules[capsule_form];
// false when it is neither.
bool make_slab(const double* centres, const double* radii, const std::uint32_t spheres[3],
               std::size_t form, std::size_t capsule_form, ModelPart& part, SphereModel& model) {
  const Vec3 c[3] = {centre_of(centres, spheres[0]), centre_of(centres, spheres[1]),
                     centre_of(centres, spheres[2])};
  const double r[3] = {radii[spheres[0]], radii[spheres[1]], radii[spheres[2]]};
  SlabFaces faces;
  // A Slab needs two tangent planes and proper edge Capsules (an edge with
  // one sphere inside the other has no defined distance).
  const Sphere s[3] = {{c[0], r[0]}, {c[1], r[1]}, {c[2], r[2]}};
  if (slab_tangent_triangles(s[0], s[1], s[2], faces) &&
      proper_capsule(c[0], c[1], r[0], r[1]) && proper_capsule(c[1], c[2], r[1], r[2]) &&
      proper_capsule(c[0], c[2], r[0], r[2])) {
    part.shape = PartShape::slab;
    std::copy(spheres, spheres + 3, part.spheres);
    std::copy(c, c + 3, part.centres);
    std::copy(r, r + 3, part.radii);
    part.form = static_cast<std::uint32_t>(form);
    SlabPart& slab = model.slabs[form];
    slab.geometry = prepare_slab(s[0], s[1], s[2], faces);
    part.to_frame = slab.geometry.to_scaled;
    part.from_frame = slab.geometry.from_scaled;
    part.far = slab.geometry.far;
    prepare_slab_bounds(faces, part, slab);
    bound_spheres(centres, radii, part.spheres, 3, part);
    return true;
  }
  // One sphere inside the Capsule of the other two: the hull is that Capsule.
  for (int inner = 0; inner < 3; ++inner) {
    const int a = inner == 0 ? 1 : 0, b = inner == 2 ? 1 : 2;
    const double ca[3] = {c[a].x, c[a].y, c[a].z}, cb[3] = {c[b].x, c[b].y, c[b].z};
    const double p[3] = {c[inner].x, c[inner].y, c[inner].z};
    if (!proper_capsule(c[a], c[b], r[a], r[b])) continue;
    const double depth = capsule_signed_distance(ca, cb, r[a], r[b], p, 3) + r[inner];
    if (depth <= inside_margin(c[a], c[b], r[a], r[b])) {
      return make_capsule(centres, radii, spheres[a], spheres[b], capsule_form, part, model);
    }
  }
  return false;
}

Vec3 unit_vector(const Vec3& a) {
  const double length = std::sqrt(dot(a, a));
  return {a.x / length, a.y / length, a.z / length};
}

Vec3 along(const Vec3& from, double distance, const Vec3& direction) {
  return {from.x + distance * direction.x, from.y + distance * direction.y,
          from.z + distance * direction.z};
}

// The outward normal of the side of the Capsule of spheres a and b (centres
// ca, cb, radii ra, rb) in the half-plane of the unit vector w normal to
// the axis: u·(ca − cb)/L = (rb − ra)/L, tilted from w towards the larger
// sphere.
Vec3 side_normal(const Vec3& ca, const Vec3& cb, double ra, double rb, const Vec3& w) {
  const Vec3 e = unit_vector(ca - cb);
  const double g = (rb - ra) / point_distance(ca, cb);
  const double h = std::sqrt(std::fmax(0.0, 1 - g * g));
  return {g * e.x + h * w.x, g * e.y + h * w.y, g * e.z + h * w.z};
}

// How far sphere i stands out of the others in direction u: its support
// c_i·u + r_i less the largest of the others'. Positive: the point
// c_i + r_i u lies on the boundary of the hull of the spheres.
double support_margin(const Vec3 centres[3], const double radii[3], int count, int i,
                      const Vec3& u) {
  double other = -std::numeric_limits<double>::infinity();
  for (int j = 0; j < count; ++j) {
    if (j != i) other = std::max(other, dot(centres[j], u) + radii[j]);
  }
  return dot(centres[i], u) + radii[i] - other;
}

// For a point that is (to rounding) its own skeleton point, the ray from
// the skeleton point through it has no direction: the kernels then place the
// surface point at the local radius in a fixed direction, or one the
// rounding of p − s gives, which need not lie on the part's boundary. This
// replaces it by a point of the boundary at the same distance: on a cap, in
// the direction in which that sphere stands out farthest among a few
// (away from its neighbours); on a side, along the side's normal in a fixed
// plane through the axis (a Slab's: its centres' plane, away from the third
// centre). The spheres and the result are in the part's frame.
void surface_point_off_skeleton(const ModelPart& part, const Vec3 centres[3],
                                const double radii[3], PartProjection& result) {
  const int count = part.shape == PartShape::capsule ? 2 : 3;
  const Vec3& s = result.skeleton_point;
  const double local_radius = point_distance(result.surface_point, s);
  auto index_of = [&](std::uint32_t sphere) {
    int i = 0;
    while (part.spheres[i] != sphere) ++i;
    return i;
  };
  if (result.feature_size == 1) {
    const int i = index_of(result.feature[0]);
    Vec3 best_direction{0, 0, 0};
    double best_margin = 0;
    Vec3 sum{0, 0, 0};
    for (int j = 0; j < count; ++j) {
      if (j == i || centres[j] == centres[i]) continue;
      const Vec3 away = unit_vector(centres[i] - centres[j]);
      sum = {sum.x + away.x, sum.y + away.y, sum.z + away.z};
      for (const Vec3& u : {away, unit_vector(sum)}) {
        const double margin = support_margin(centres, radii, count, i, u);
        if (margin > best_margin) best_margin = margin, best_direction = u;
      }
    }
    if (best_margin > 0) result.surface_point = along(s, radii[i], best_direction);
    return;
  }
  // a side: a Capsule's or a Slab edge's
  const int a = index_of(result.feature[0]), b = index_of(result.feature[1]);
  const Vec3 axis = centres[b] - centres[a];
  Vec3 w = normal_to_axis(axis);
  if (count == 3) {
    const int third = 3 - a - b;
    const Vec3 out = centres[a] - centres[third];
    const Vec3 e = unit_vector(axis);
    const double t = dot(out, e);
    w = unit_vector({out.x - t * e.x, out.y - t * e.y, out.z - t * e.z});
  }
  result.surface_point =
      along(s, local_radius, side_normal(centres[a], centres[b], radii[a], radii[b], w));
}

// The directions of a Slab's lower bound (see SlabPart) and its support
// at each.
void prepare_slab_bounds(const SlabFaces& faces, const ModelPart& part, SlabPart& slab) {
  // the directions from the spheres in the part's frame, where their
  // squares stay in range
  Vec3 c[3];
  double r[3];
  frame_spheres(part, c, r);
  Vec3* w = slab.bound_directions;
  int count = 0;
  w[count++] = faces.normal[0];
  w[count++] = faces.normal[1];
  for (const auto& end : kSlabEdgeSpheres) {
    const int a = end[0], b = end[1], third = 3 - a - b;
    const Vec3 e = unit_vector(c[b] - c[a]);
    const Vec3 out = c[a] - c[third];
    const double t = dot(out, e);
    const Vec3 in_plane = unit_vector({out.x - t * e.x, out.y - t * e.y, out.z - t * e.z});
    const Vec3 m = side_normal(c[a], c[b], r[a], r[b], in_plane);
    w[count++] = m;
    for (const Vec3& n : faces.normal) w[count++] = unit_vector({m.x + n.x, m.y + n.y, m.z + n.z});
  }
  for (int k = 0; k < kSlabBoundDirections; ++k) {
    slab.bound_support[k] = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i) {
      slab.bound_support[k] =
          std::max(slab.bound_support[k], dot(part.centres[i], w[k]) + part.radii[i]);
    }
  }
}

// The weights 1 − λ, λ of a skeleton point s on the axis from ca to cb:
// λ from the coordinate along which the axis is longest (at least its
// length over √3), which needs no squares and so no scaling at any
// magnitude; clamped to [0, 1] against the rounding of s.
void set_side_weights(const Vec3& ca, const Vec3& cb, const Vec3& s, double weights[3]) {
  const Vec3 u = cb - ca, x = s - ca;
  const double au[3] = {std::fabs(u.x), std::fabs(u.y), std::fabs(u.z)};
  const int j = au[0] >= au[1] ? (au[0] >= au[2] ? 0 : 2) : (au[1] >= au[2] ? 1 : 2);
  const double offset = j == 0 ? x.x : j == 1 ? x.y : x.z;
  const double along_axis = offset / (j == 0 ? u.x : j == 1 ? u.y : u.z);
  // (a λ strictly inside needs neither call)
  const bool inside = along_axis > 0 && along_axis < 1;
  const double lambda = inside ? along_axis : std::fmin(1.0, std::fmax(0.0, along_axis));
  weights[0] = 1 - lambda;
  weights[1] = lambda;
  weights[2] = 0;
}

}  // namespace

void start_sphere_model(const double* centres, const double* radii, std::size_t sphere_count,
                        std::size_t capsule_count, std::size_t slab_count, SphereModel& model) {
  // room for every part and a form of each, whichever it turns out (a Slab
  // may be a Capsule), written by prepare_model_parts
  model.parts.clear();
  model.parts.resize(capsule_count + slab_count);
  model.capsules.clear();
  model.capsules.resize(capsule_count + slab_count);
  model.slabs.clear();
  model.slabs.resize(slab_count);
  model.scale = 0;
  model.tiny_coordinates = false;
  for (std::size_t i = 0; i < sphere_count; ++i) {
    const double* c = centres + 3 * i;
    for (int a = 0; a < 3; ++a) {
      model.tiny_coordinates |= c[a] != 0 && std::fabs(c[a]) < kTinyCoordinate;
    }
    const double extent = std::max({std::fabs(c[0]), std::fabs(c[1]), std::fabs(c[2])}) + radii[i];
    model.scale = std::max(model.scale, extent);
  }
}

ModelCheck prepare_model_parts(const double* centres, const double* radii,
                               const std::uint32_t* capsules, std::size_t capsule_count,
                               const std::uint32_t* slabs, std::size_t slab_count,
                               std::size_t begin, std::size_t end, SphereModel& model) {
  for (std::size_t j = begin; j < std::min(end, capsule_count); ++j) {
    model.parts[j] = ModelPart{};
    if (!make_capsule(centres, radii, capsules[2 * j], capsules[2 * j + 1], j, model.parts[j],
                      model)) {
      return {ModelProblem::degenerate_capsule, j};
    }
  }
  for (std::size_t i = std::max(begin, capsule_count); i < std::min(end, capsule_count + slab_count);
       ++i) {
    const std::size_t j = i - capsule_count;
    ModelPart& part = model.parts[i];
    part = ModelPart{};
    if (!make_slab(centres, radii, slabs + 3 * j, j, i, part, model)) {
      return {ModelProblem::degenerate_slab, j};
    }
    // the form not taken: defined, never read
    if (part.shape == PartShape::slab) {
      model.capsules[i] = PreparedCapsule{};
    } else {
      model.slabs[j] = SlabPart{};
    }
  }
  for (std::size_t i = begin; i < std::min(end, capsule_count + slab_count); ++i) {
    ModelPart& part = model.parts[i];
    Vec3 c[3];
    double r[3];
    frame_spheres(part, c, r);
    part.frame_magnitude = 0;
    for (int k = 0; k < 3; ++k) {
      part.frame_magnitude = std::max(part.frame_magnitude, largest_coordinate(c[k]) + r[k]);
    }
  }
  return {ModelProblem::none, 0};
}

ModelCheck prepare_sphere_model(const double* centres, const double* radii,
                                std::size_t sphere_count, const std::uint32_t* capsules,
                                std::size_t capsule_count, const std::uint32_t* slabs,
                                std::size_t slab_count, SphereModel& model) {
  start_sphere_model(centres, radii, sphere_count, capsule_count, slab_count, model);
  return prepare_model_parts(centres, radii, capsules, capsule_count, slabs, slab_count, 0,
                             capsule_count + slab_count, model);
}

double part_lower_bound(const SphereModel& model, std::uint32_t number, const Vec3& p,
                        double enough) {
  const ModelPart& part = model.parts[number];
  double bound = distance_lower_bound(part.bounds, part.max_radius, p, 0.0);
  if (part.shape == PartShape::slab && !(bound > enough)) {
    bound = slab_direction_bound(model.slabs[part.form], p, bound);
  }
  return keep_nan(p, bound);
}

double part_signed_distance(const SphereModel& model, std::uint32_t number, const Vec3& p) {
  const ModelPart& part = model.parts[number];
  if (part.shape == PartShape::capsule) {
    const Vec3& c1 = part.centres[0];
    const Vec3& c2 = part.centres[1];
    const double a[3] = {c1.x, c1.y, c1.z}, b[3] = {c2.x, c2.y, c2.z}, point[3] = {p.x, p.y, p.z};
    return capsule_signed_distance(a, b, part.radii[0], part.radii[1], point, 3);
  }
  return slab_signed_distance(model.slabs[part.form].geometry, p);
}

namespace {

// The kernel's projection of a point in the part's frame: a Capsule's
// plain projection (its feature not read) or a Slab's.
using KernelAnswer = SlabProjection;

KernelAnswer kernel_answer(const SphereModel& model, const ModelPart& part, const Vec3& x) {
  if (part.shape == PartShape::capsule) {
    const CapsulePoints projected = project_onto_capsule(model.capsules[part.form], x);
    return {SlabFeature::near_face, projected.skeleton_point, projected.surface_point};
  }
  return project_onto_slab_in_frame(model.slabs[part.form].geometry, x);
}

// max(0, w), as std::fmax gives it, which a positive w needs no call for.
double at_least_zero(double w) { return w > 0 ? w : std::fmax(0.0, w); }

// The part's projection from the kernel's, in the frame's units.
void project_in_frame(const SphereModel& model, const ModelPart& part,
                      const KernelAnswer& answer, const Vec3 centres[3],
                      PartProjection& result) {
  result.weights[0] = 1;
  result.weights[1] = result.weights[2] = 0;
  result.skeleton_point = answer.skeleton_point;
  result.surface_point = answer.surface_point;
  const std::uint32_t* spheres = part.spheres;
  if (part.shape == PartShape::capsule) {
    // A cap's skeleton point is its centre, copied.
    const Vec3& s = result.skeleton_point;
    if (s == centres[0] || s == centres[1]) {
      result.feature[0] = s == centres[0] ? spheres[0] : spheres[1];
      result.feature_size = 1;
    } else {
      result.feature[0] = spheres[0];
      result.feature[1] = spheres[1];
      result.feature_size = 2;
      set_side_weights(centres[0], centres[1], s, result.weights);
    }
    return;
  }
  const SlabGeometry& slab = model.slabs[part.form].geometry;
  const SlabFeature feature = answer.feature;
  if (feature == SlabFeature::near_face || feature == SlabFeature::far_face) {
    // The face whose plane holds the surface point; its skeleton point is
    // where the face normal through it meets the centres' plane, at the
    // local radius (the tangent point of an interpolated sphere). The
    // prepared planes are in the Slab's frame, and so is q here.
    const Vec3& q = result.surface_point;
    const double off_f = std::fabs(dot(q - slab.faces[0].a, slab.faces[0].unit));
    const double off_g = std::fabs(dot(q - slab.faces[1].a, slab.faces[1].unit));
    const Vec3& n = (off_f <= off_g ? slab.faces[0] : slab.faces[1]).unit;
    const Vec3& m = slab.centres.unit;
    const double radius = dot(q - slab.centres.a, m) / dot(n, m);
    const Vec3 s{q.x - radius * n.x, q.y - radius * n.y, q.z - radius * n.z};
    result.skeleton_point = s;
    std::copy(spheres, spheres + 3, result.feature);
    result.feature_size = 3;
    // the barycentric weights of s; one the rounding of s took below 0 is
    // 0, the others keep their ratios and sum to 1
    const BarycentricWeights b = barycentric_weights(slab.centres, s);
    const double w[3] = {at_least_zero(b.w), at_least_zero(b.u), at_least_zero(b.v)};
    const double sum = w[0] + w[1] + w[2];
    for (int i = 0; i < 3; ++i) result.weights[i] = w[i] / sum;
    return;
  }
  // An edge (kSlabEdgeSpheres); a cap of the edge is one sphere.
  const int edge = static_cast<int>(feature) - static_cast<int>(SlabFeature::edge1);
  const int a = kSlabEdgeSpheres[edge][0], b = kSlabEdgeSpheres[edge][1];
  if (result.skeleton_point == centres[a] || result.skeleton_point == centres[b]) {
    result.feature[0] = spheres[result.skeleton_point == centres[a] ? a : b];
    result.feature_size = 1;
    return;
  }
  result.feature[0] = spheres[a];
  result.feature[1] = spheres[b];
  result.feature_size = 2;
  set_side_weights(centres[a], centres[b], result.skeleton_point, result.weights);
}

// p in the part's frame, or its stand-in when it is far.
Vec3 frame_point(const ModelPart& part, const Vec3& p) {
  return is_far(part.far, p) ? stand_in(part.far, p) : part.to_frame * p;
}

void to_caller_units(const ModelPart& part, PartProjection& result) {
  result.surface_point = part.from_frame * result.surface_point;
  result.skeleton_point = part.from_frame * result.skeleton_point;
}

// project_onto_part from the kernel's answer for x, p in the part's frame.
void project_from(const SphereModel& model, const ModelPart& part, const Vec3& x,
                  const KernelAnswer& answer, PartProjection& result) {
  // the spheres in the frame: the part's own where the frame is the
  // caller's (times 1 changes no bit)
  Vec3 scaled_centres[3];
  double scaled_radii[3];
  const bool unscaled = part.to_frame == 1;
  if (!unscaled) frame_spheres(part, scaled_centres, scaled_radii);
  const Vec3* centres = unscaled ? part.centres : scaled_centres;
  const double* radii = unscaled ? part.radii : scaled_radii;
  project_in_frame(model, part, answer, centres, result);
  const Vec3& s = result.skeleton_point;
  const double on_skeleton =
      kOnSkeleton * std::max({largest_coordinate(x), largest_coordinate(s), part.frame_magnitude});
  if (result.feature_size < 3 && point_distance(x, s) <= on_skeleton) {
    surface_point_off_skeleton(part, centres, radii, result);
  }
  if (!unscaled) to_caller_units(part, result);
}

}  // namespace

PartProjection project_onto_part(const SphereModel& model, std::uint32_t number, const Vec3& p) {
  const ModelPart& part = model.parts[number];
  const Vec3 x = frame_point(part, p);
  PartProjection result;
  project_from(model, part, x, kernel_answer(model, part, x), result);
  return result;
}

void project_onto_part(const SphereModel& model, std::uint32_t number, const double* points,
                       std::size_t n, PartProjection* out) {
  const ModelPart& part = model.parts[number];
  constexpr std::size_t kGroup = 64;
  double frame[3 * kGroup];
  CapsulePoints capsule[kGroup];
  SlabProjection slab[kGroup];
  for (std::size_t start = 0; start < n; start += kGroup) {
    const std::size_t count = std::min(kGroup, n - start);
    for (std::size_t i = 0; i < count; ++i) {
      const double* p = points + 3 * (start + i);
      const Vec3 x = frame_point(part, {p[0], p[1], p[2]});
      frame[3 * i] = x.x, frame[3 * i + 1] = x.y, frame[3 * i + 2] = x.z;
    }
    if (part.shape == PartShape::capsule) {
      capsule_projections(model.capsules[part.form], frame, count, capsule);
      for (std::size_t i = 0; i < count; ++i) {
        slab[i] = {SlabFeature::near_face, capsule[i].skeleton_point, capsule[i].surface_point};
      }
    } else {
      slab_projections_in_frame(model.slabs[part.form].geometry, frame, count, slab);
    }
    for (std::size_t i = 0; i < count; ++i) {
      const Vec3 x{frame[3 * i], frame[3 * i + 1], frame[3 * i + 2]};
      project_from(model, part, x, slab[i], out[start + i]);
    }
  }
}

bool project_onto_part(const SphereModel& model, std::uint32_t number, const Vec3& p,
                       const PartHit& hit, PartProjection& out) {
  const ModelPart& part = model.parts[number];
  if (!hit.known || is_far(part.far, p)) return false;
  project_from(model, part, part.to_frame * p, hit.projection, out);
  return true;
}

PartProjection project_onto_part_as_computed(const SphereModel& model, std::uint32_t number,
                                            const Vec3& p) {
  const ModelPart& part = model.parts[number];
  Vec3 centres[3];
  double radii[3];
  frame_spheres(part, centres, radii);
  const Vec3 x = frame_point(part, p);
  PartProjection result;
  project_in_frame(model, part, kernel_answer(model, part, x), centres, result);
  to_caller_units(part, result);
  return result;
}

}  // namespace hullkit
