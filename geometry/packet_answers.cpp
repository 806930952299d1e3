#include "geometry/internal/packet_answers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/internal/batch_attributes.h"
#include "geometry/internal/constants.h"
#include "geometry/internal/far_field.h"
#include "geometry/internal/triangle_rules.h"

namespace hullkit {
namespace {

// One coordinate per array, for the loops over a part's points.
struct Coordinates {
  double x[kPacketSize], y[kPacketSize], z[kPacketSize];
  HULLKIT_INLINE Vec3 get(int i) const { return {x[i], y[i], z[i]}; }
  HULLKIT_INLINE void set(int i, const Vec3& v) { x[i] = v.x, y[i] = v.y, z[i] = v.z; }
};

// The side from centre a to centre b of a Capsule or a Slab edge, as
// project_onto_part weighs its skeleton points: λ from the coordinate along
// which the axis is longest, (s − a) / (b − a) there.
struct SideRule {
  Vec3 a, b;
  double a_axis, u_axis;  // a's and (b − a)'s coordinate along that axis
  double axis;            // 0, 1, 2: x, y, z
  double first, second;   // the 1-based sphere numbers of a and b
};

SideRule side_rule(const ModelPart& part, int a, int b) {
  const Vec3 ca = part.centres[a], cb = part.centres[b];
  const Vec3 u = cb - ca;
  const double au[3] = {std::fabs(u.x), std::fabs(u.y), std::fabs(u.z)};
  const int j = au[0] >= au[1] ? (au[0] >= au[2] ? 0 : 2) : (au[1] >= au[2] ? 1 : 2);
  return {ca,
          cb,
          component(ca, j),
          component(u, j),
          static_cast<double>(j),
          static_cast<double>(part.spheres[a]) + 1,
          static_cast<double>(part.spheres[b]) + 1};
}

// Points of one part on its sides (a cap counts): each with its rule (0 for
// a Capsule; a Slab's edge number), the point and its kept skeleton point;
// then their features, weights, and whether a loop could not decide them.
struct Sides {
  int count = 0;
  int member[kPacketSize];  // the point's place in the packet
  double rule[kPacketSize];
  Coordinates p, s;
  double k0[kPacketSize], k1[kPacketSize], w0[kPacketSize], w1[kPacketSize];
  double undecided[kPacketSize];
};

HULLKIT_INLINE double pick(double rule, double v0, double v1, double v2) {
  return rule == 0 ? v0 : rule == 1 ? v1 : v2;
}

HULLKIT_INLINE Vec3 pick(double rule, const Vec3& v0, const Vec3& v1, const Vec3& v2) {
  return {pick(rule, v0.x, v1.x, v2.x), pick(rule, v0.y, v1.y, v2.y),
          pick(rule, v0.z, v1.z, v2.z)};
}

HULLKIT_INLINE double larger_of(double a, double b) { return a < b ? b : a; }

// The largest |coordinate| (never NaN for a finite point).
HULLKIT_INLINE double largest(const Vec3& v) {
  return larger_of(larger_of(std::fabs(v.x), std::fabs(v.y)), std::fabs(v.z));
}

// A cap where the skeleton point is one of the side's centres (copied
// there by the kernels), else the weights 1 − λ and λ; undecided where a
// λ is not strictly inside (0, 1) (clamped one by one), where the point
// lies on its skeleton point within kOnSkeleton of `magnitude` (the part's
// frame_magnitude) and the points' magnitudes (its surface point is
// moved), and where it is far (projected from its stand-in).
HULLKIT_BATCH_CLONES
void finish_sides(const SideRule* rules, double magnitude, const FarField& far_field,
                  Sides& g) {
  const SideRule r0 = rules[0], r1 = rules[1], r2 = rules[2];
  const FarField far = far_field;
#pragma omp simd
  for (int i = 0; i < g.count; ++i) {
    const double e = g.rule[i];
    const Vec3 a = pick(e, r0.a, r1.a, r2.a), b = pick(e, r0.b, r1.b, r2.b);
    const double axis = pick(e, r0.axis, r1.axis, r2.axis);
    const double first = pick(e, r0.first, r1.first, r2.first);
    const double second = pick(e, r0.second, r1.second, r2.second);
    const Vec3 p = g.p.get(i), s = g.s.get(i);
    const bool at_a = (s.x == a.x) & (s.y == a.y) & (s.z == a.z);
    const bool at_b = (s.x == b.x) & (s.y == b.y) & (s.z == b.z);
    const double s_axis = axis == 0 ? s.x : axis == 1 ? s.y : s.z;
    const double along = (s_axis - pick(e, r0.a_axis, r1.a_axis, r2.a_axis)) /
                         pick(e, r0.u_axis, r1.u_axis, r2.u_axis);
    const bool inside = (along > 0) & (along < 1);
    const double reach = kOnSkeleton * larger_of(larger_of(largest(p), largest(s)), magnitude);
    const bool on_skeleton = point_distance(p, s) <= reach;
    const bool cap = at_a | at_b;
    const bool undecided = on_skeleton | (!cap & !inside) | is_far(far, p);
    const bool at_b_only = cap & !at_a;
    g.undecided[i] = undecided ? 1.0 : 0.0;
    g.k0[i] = at_b_only ? second : first;
    g.k1[i] = cap ? 0.0 : second;
    g.w0[i] = cap ? 1.0 : 1 - along;
    g.w1[i] = cap ? 0.0 : along;
  }
}

// Points of a Slab on its faces: the kept surface points, then their
// skeleton points and weights.
struct Faces {
  int count = 0;
  int member[kPacketSize];
  Coordinates p, q, s;
  double w0[kPacketSize], w1[kPacketSize], w2[kPacketSize];
  double undecided[kPacketSize];
};

// The face whose plane holds q and the point of the centres' plane its
// normal through q meets; the barycentric weights of that point over the
// centres, over their sum. Undecided where a weight is not above 0 (the
// rounding of s may take one below, which is then 0) and for a far point.
HULLKIT_BATCH_CLONES
void finish_faces(const SlabGeometry& slab, const FarField& far_field, Faces& g) {
  const FarField far = far_field;
  const Vec3 fa = slab.faces[0].a, fu = slab.faces[0].unit;
  const Vec3 ga = slab.faces[1].a, gu = slab.faces[1].unit;
  const PreparedTriangle& t = slab.centres;
  const Vec3 ca = t.a, m = t.unit, e1 = t.e1, e2 = t.e2;
  const double d11 = t.d11, d12 = t.d12, d22 = t.d22, den = t.den;
#pragma omp simd
  for (int i = 0; i < g.count; ++i) {
    const Vec3 q = g.q.get(i);
    const double off_f = std::fabs(dot(q - fa, fu));
    const double off_g = std::fabs(dot(q - ga, gu));
    const Vec3 n = select(off_f <= off_g, fu, gu);
    const double radius = dot(q - ca, m) / dot(n, m);
    const Vec3 s{q.x - radius * n.x, q.y - radius * n.y, q.z - radius * n.z};
    g.s.set(i, s);
    const Vec3 r = s - ca;
    const double r1 = dot(r, e1), r2 = dot(r, e2);
    const double u = (r1 * d22 - r2 * d12) / den;
    const double v = (r2 * d11 - r1 * d12) / den;
    const double w = (1 - u) - v;
    const double sum = w + u + v;
    const bool decided = (w > 0) & (u > 0) & (v > 0) & !is_far(far, g.p.get(i));
    g.undecided[i] = decided ? 0.0 : 1.0;
    g.w0[i] = w / sum;
    g.w1[i] = u / sum;
    g.w2[i] = v / sum;
  }
}

void write_triple(double* out, std::size_t at, double a, double b, double c) {
  if (!out) return;
  double* o = out + 3 * at;
  o[0] = a, o[1] = b, o[2] = c;
}

void write_triple(double* out, std::size_t at, const Vec3& v) { write_triple(out, at, v.x, v.y, v.z); }

// Writes the projection of a point at place `at` (see ModelQueryOutputs).
void write_projection(const NearestPart& nearest, const PartProjection& projection,
                      std::size_t at, const ModelQueryOutputs& outputs) {
  write_triple(outputs.surface_points, at, projection.surface_point);
  write_triple(outputs.skeleton_points, at, projection.skeleton_point);
  // a NaN point lies on no feature
  const int size = std::isnan(nearest.distance) ? 0 : projection.feature_size;
  double k[3], w[3];
  for (int j = 0; j < 3; ++j) {
    k[j] = j < size ? static_cast<double>(projection.feature[j]) + 1 : 0;
    w[j] = j < size ? projection.weights[j] : 0;
  }
  write_triple(outputs.features, at, k[0], k[1], k[2]);
  write_triple(outputs.weights, at, w[0], w[1], w[2]);
}

// Whether a point may finish in the loops: a kept answer of an unscaled
// part, and a distance that is a number.
bool finishes_in_loops(const SphereModel& model, const NearestPart& nearest, const PartHit& hit) {
  return hit.known && model.parts[nearest.part].to_frame == 1 && !std::isnan(nearest.distance);
}

// The points of a packet the loops take that share a part, and those they
// leave to project_onto_part.
struct Members {
  int count;  // set where one is begun
  int point[kPacketSize];
  void add(int j) { point[count++] = j; }
};

// The points `members` of part `number` through the loops, their answers
// written; the undecided go to `rest`.
void finish_part(const SphereModel& model, std::uint32_t number, const Members& members,
                 const double* points, const PartHit* hits, const std::size_t* where,
                 const ModelQueryOutputs& outputs, Members& rest) {
  const ModelPart& part = model.parts[number];
  const bool capsule = part.shape == PartShape::capsule;
  Sides sides;
  Faces faces;
  for (int m = 0; m < members.count; ++m) {
    const int j = members.point[m];
    const SlabProjection& kept = hits[j].projection;
    if (!capsule && (kept.feature == SlabFeature::near_face ||
                     kept.feature == SlabFeature::far_face)) {
      faces.member[faces.count] = j;
      faces.p.set(faces.count, {points[3 * j], points[3 * j + 1], points[3 * j + 2]});
      faces.q.set(faces.count++, kept.surface_point);
      continue;
    }
    const int i = sides.count++;
    sides.member[i] = j;
    sides.rule[i] =
        capsule ? 0.0
                : static_cast<double>(static_cast<int>(kept.feature) -
                                      static_cast<int>(SlabFeature::edge1));
    sides.p.set(i, {points[3 * j], points[3 * j + 1], points[3 * j + 2]});
    sides.s.set(i, kept.skeleton_point);
  }
  if (sides.count > 0) {
    SideRule rules[3];
    for (int k = 0; k < (capsule ? 1 : 3); ++k) {
      rules[k] = side_rule(part, kSlabEdgeSpheres[k][0], kSlabEdgeSpheres[k][1]);
    }
    if (capsule) rules[1] = rules[2] = rules[0];
    finish_sides(rules, part.frame_magnitude, part.far, sides);
    for (int i = 0; i < sides.count; ++i) {
      const int j = sides.member[i];
      if (sides.undecided[i] != 0) {
        rest.add(j);
        continue;
      }
      const std::size_t at = where[j];
      const SlabProjection& kept = hits[j].projection;
      write_triple(outputs.surface_points, at, kept.surface_point);
      write_triple(outputs.skeleton_points, at, kept.skeleton_point);
      write_triple(outputs.features, at, sides.k0[i], sides.k1[i], 0);
      write_triple(outputs.weights, at, sides.w0[i], sides.w1[i], 0);
    }
  }
  if (faces.count > 0) {
    finish_faces(model.slabs[part.form].geometry, part.far, faces);
    const double first = static_cast<double>(part.spheres[0]) + 1;
    const double second = static_cast<double>(part.spheres[1]) + 1;
    const double third = static_cast<double>(part.spheres[2]) + 1;
    for (int i = 0; i < faces.count; ++i) {
      const int j = faces.member[i];
      if (faces.undecided[i] != 0) {
        rest.add(j);
        continue;
      }
      const std::size_t at = where[j];
      write_triple(outputs.surface_points, at, faces.q.get(i));
      write_triple(outputs.skeleton_points, at, faces.s.get(i));
      write_triple(outputs.features, at, first, second, third);
      write_triple(outputs.weights, at, faces.w0[i], faces.w1[i], faces.w2[i]);
    }
  }
}

// The points `rest` one by one from their kept answers, or where none
// serves, the points of each part together (project_onto_part on many).
void project_rest(const SphereModel& model, const double* points, const NearestPart* nearest,
                  const PartHit* hits, const Members& rest, const std::size_t* where,
                  const ModelQueryOutputs& outputs) {
  PartProjection projection;
  bool pending[kPacketSize];
  for (int m = 0; m < rest.count; ++m) {
    const int j = rest.point[m];
    const double* p = points + 3 * j;
    pending[m] =
        !project_onto_part(model, nearest[j].part, {p[0], p[1], p[2]}, hits[j], projection);
    if (!pending[m]) write_projection(nearest[j], projection, where[j], outputs);
  }
  double group[3 * kPacketSize];
  int members[kPacketSize];
  PartProjection projected[kPacketSize];
  for (int m = 0; m < rest.count; ++m) {
    if (!pending[m]) continue;
    const std::uint32_t number = nearest[rest.point[m]].part;
    int count = 0;
    for (int l = m; l < rest.count; ++l) {
      const int k = rest.point[l];
      if (!pending[l] || nearest[k].part != number) continue;
      std::copy_n(points + 3 * k, 3, group + 3 * count);
      members[count++] = k;
      pending[l] = false;
    }
    project_onto_part(model, number, group, static_cast<std::size_t>(count), projected);
    for (int k = 0; k < count; ++k) {
      write_projection(nearest[members[k]], projected[k], where[members[k]], outputs);
    }
  }
}

}  // namespace

void write_packet_answers(const SphereModel& model, const double* points, int n,
                          const NearestPart* nearest, const PartHit* hits,
                          const std::size_t* where, const ModelQueryOutputs& outputs) {
  for (int j = 0; j < n; ++j) {
    if (outputs.distances) outputs.distances[where[j]] = nearest[j].distance;
    if (outputs.parts) outputs.parts[where[j]] = static_cast<double>(nearest[j].part) + 1;
  }
  if (!projects(outputs)) return;
  // the points the loops take by their parts (a packet has a few), then
  // the rest
  std::uint32_t parts[kPacketSize];
  Members members[kPacketSize], rest;
  rest.count = 0;
  int part_count = 0;
  for (int j = 0; j < n; ++j) {
    if (!finishes_in_loops(model, nearest[j], hits[j])) {
      rest.add(j);
      continue;
    }
    int g = part_count - 1;
    while (g >= 0 && parts[g] != nearest[j].part) --g;
    if (g < 0) {
      g = part_count++;
      parts[g] = nearest[j].part;
      members[g].count = 0;
    }
    members[g].add(j);
  }
  for (int g = 0; g < part_count; ++g) {
    finish_part(model, parts[g], members[g], points, hits, where, outputs, rest);
  }
  project_rest(model, points, nearest, hits, rest, where, outputs);
}

}  // namespace hullkit
