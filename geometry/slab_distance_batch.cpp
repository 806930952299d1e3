#include "geometry/slab_distance_batch.h"

#include <cmath>

namespace hullkit {
namespace {

#if defined(__GNUC__)
#define HULLKIT_INLINE inline __attribute__((always_inline))
#else
#define HULLKIT_INLINE inline
#endif

// Every value below is formed by the same operations, in the same order, as
// in project_onto_slab and the plain project_onto_capsule (Vec3's dot and
// point_distance, -ffp-contract=off), so that the results agree bit for bit.
// Only the control flow differs: each region and each answer is computed,
// and the right one is selected between computed values, with bitwise & and
// | on bools, so that the loop over points has no branches.

// A prepared Slab with what the batch adds to it: each edge's fixed normal
// direction, and the side of each face plane a point must lie on to be
// beyond it (away from the centres).
struct BatchSlab {
  SlabGeometry slab;
  Vec3 axis_normal[3];
  bool beyond_if_negative[2];  // the centres lie strictly on the positive side
  bool beyond_if_positive[2];  // … strictly on the negative side
};

// What the Slab rules read of one edge Capsule's projection of p.
struct EdgeValues {
  double radius;    // |t − s|, the local radius
  double offset;    // |p − s|
  double distance;  // |p − t|
};

HULLKIT_INLINE Vec3 select(bool condition, const Vec3& a, const Vec3& b) {
  return {condition ? a.x : b.x, condition ? a.y : b.y, condition ? a.z : b.z};
}

// The plain project_onto_capsule on a prepared Capsule, every region
// evaluated.
HULLKIT_INLINE EdgeValues edge_values(const CapsuleAxis& c, const Vec3& normal, const Vec3& p) {
  const Vec3& u = c.u;
  const double t = dot(p - c.c1, u) / c.uu;  // axial parameter: 0 at c1, 1 at c2
  const Vec3 f = {u.x * t + c.c1.x, u.y * t + c.c1.y, u.z * t + c.c1.z};  // foot on the axis
  const double h = point_distance(p, f);
  const double v_formula = (h * c.delta) / c.k;
  // an on-axis point of an internally tangent pair: shift 0, not 0/0
  const double v = ((h == 0) & (c.k == 0)) ? 0.0 : v_formula;
  const double c1_to_foot = point_distance(c.c1, f);
  const double foot_to_c2 = point_distance(f, c.c2);

  // Regions, the first cap overriding the second where both tests hold.
  const bool behind_c1 = t <= 0;
  const bool passes_c1_middle = (t > 0) & (t < 1) & (v > c1_to_foot);
  const bool past_c2 = t >= 1;
  const bool passes_c1_beyond = past_c2 & (v > c1_to_foot);
  const bool first = behind_c1 | passes_c1_middle | passes_c1_beyond;
  const bool cap = first | (past_c2 & (foot_to_c2 > v));

  // side of the cone
  const double length = c.length;
  const Vec3 shift = {(v * u.x) / length, (v * u.y) / length, (v * u.z) / length};
  const Vec3 side_s = {f.x - shift.x, f.y - shift.y, f.z - shift.z};
  const Vec3 m = {(c.c2.x - f.x) + shift.x, (c.c2.y - f.y) + shift.y, (c.c2.z - f.z) + shift.z};
  const double side_rho = (std::sqrt(dot(m, m)) * c.delta) / length + c.r2;

  const Vec3 s = select(cap, select(first, c.c1, c.c2), side_s);
  const double rho = cap ? (first ? c.r1 : c.r2) : side_rho;
  const Vec3 x = p - s;
  const double a = point_distance(p, s);
  // A cap forms (x·ρ)/a, the side (x/a)·ρ: one division serves both.
  const Vec3 quotient = {(cap ? x.x * rho : x.x) / a, (cap ? x.y * rho : x.y) / a,
                         (cap ? x.z * rho : x.z) / a};
  const Vec3 q_ray = {(cap ? quotient.x : quotient.x * rho) + s.x,
                      (cap ? quotient.y : quotient.y * rho) + s.y,
                      (cap ? quotient.z : quotient.z * rho) + s.z};
  // p is its own skeleton point: q at the local radius along the fixed normal
  const Vec3 q_normal = {s.x + rho * normal.x, s.y + rho * normal.y, s.z + rho * normal.z};
  const Vec3 q = select(a == 0, q_normal, q_ray);
  return {point_distance(q, s), a, point_distance(p, q)};
}

// The face rules for one point: face_answers is set when a face answers
// (the nearer one, or the farther one from beyond its plane), and the value
// is then slab_signed_distance(slab, p).
HULLKIT_INLINE double face_value(const BatchSlab& b, const Vec3& p, bool& face_answers) {
  const SlabGeometry& slab = b.slab;
  // The nearer tangent plane, the second one on a tie or NaN, unless only
  // the first one's triangle holds p's projection.
  const Vec3 pf = project_onto_plane(slab.faces[0], p);
  const Vec3 pg = project_onto_plane(slab.faces[1], p);
  const Vec3 s = project_onto_plane(slab.centres, p);
  const bool in_f = inside_triangle(slab.faces[0], p);
  const bool in_g = inside_triangle(slab.faces[1], p);
  const double distance_f = point_distance(pf, p), distance_g = point_distance(pg, p);
  const bool first_nearer = (distance_f < distance_g) | ((distance_f == distance_g) & in_f & !in_g);
  const bool near_face = (first_nearer & in_f) | ((!first_nearer) & in_g);
  // near face: ±|p − t|, + when |p − s| ≥ |t − s|
  const double offset = point_distance(p, s);
  const double radius_f = point_distance(pf, s), radius_g = point_distance(pg, s);
  const double near_distance = first_nearer ? distance_f : distance_g;
  const double near_radius = first_nearer ? radius_f : radius_g;
  const double near_value = offset >= near_radius ? near_distance : -near_distance;

  // farther face: p projects into its triangle and lies strictly beyond its
  // plane; the distance is +|p − t|
  const double side_f = dot(slab.faces[0].normal, p - slab.faces[0].a);
  const double side_g = dot(slab.faces[1].normal, p - slab.faces[1].a);
  const bool beyond_f = (b.beyond_if_negative[0] & (side_f < 0)) |
                        (b.beyond_if_positive[0] & (side_f > 0));
  const bool beyond_g = (b.beyond_if_negative[1] & (side_g < 0)) |
                        (b.beyond_if_positive[1] & (side_g > 0));
  const bool far_face =
      (!near_face) & ((first_nearer & in_g & beyond_g) | ((!first_nearer) & in_f & beyond_f));
  const double far_value = first_nearer ? distance_g : distance_f;
  face_answers = near_face | far_face;
  return near_face ? near_value : far_value;
}

// The edge rules for one point, from the three edges' values, when no face
// answers: slab_signed_distance(slab, p), or anything with `pair_rule` set
// when two or more edges contain p.
HULLKIT_INLINE double edge_value(const EdgeValues& e1, const EdgeValues& e2,
                                 const EdgeValues& e3, bool& pair_rule) {
  // An edge contains p when |t_k − s_k| ≥ |p − s_k|; its answer is
  // ±|p − t_k|, + when |p − s_k| ≥ |t_k − s_k|.
  const bool contains1 = e1.radius >= e1.offset;
  const bool contains2 = e2.radius >= e2.offset;
  const bool contains3 = e3.radius >= e3.offset;
  const double value1 = e1.offset >= e1.radius ? e1.distance : -e1.distance;
  const double value2 = e2.offset >= e2.radius ? e2.distance : -e2.distance;
  const double value3 = e3.offset >= e3.radius ? e3.distance : -e3.distance;
  pair_rule = (contains1 & contains2) | (contains1 & contains3) | (contains2 & contains3);
  // one containing edge: it answers
  const double contained_value = contains1 ? value1 : contains2 ? value2 : value3;
  // none: the nearest surface point, ties to the lower number, edge 1 if none
  // is finite
  const bool nearer1 = e1.distance < 1.7976931348623157e308;
  const double bound1 = nearer1 ? e1.distance : 1.7976931348623157e308;
  const bool nearer2 = e2.distance < bound1;
  const double bound2 = nearer2 ? e2.distance : bound1;
  const bool nearer3 = e3.distance < bound2;
  const double nearest_value = nearer3 ? value3 : nearer2 ? value2 : value1;
  return (contains1 | contains2 | contains3) ? contained_value : nearest_value;
}

// Points are handled in blocks whose coordinates and per-edge values live in
// small arrays (about 14 KB, in the first-level cache), one loop per stage:
// each loop is short enough for the registers, and reads contiguous values.
constexpr std::size_t kBlock = 128;

struct BlockValues {
  double x[kBlock], y[kBlock], z[kBlock];
  double face[kBlock];
  double face_answers[kBlock];  // 1 or 0
  double radius[3][kBlock], offset[3][kBlock], distance[3][kBlock];
  double single_point[kBlock];  // 1 where the single-point kernel answers
};

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(HULLKIT_NO_TARGET_CLONES)
__attribute__((target_clones("avx2", "default")))
#endif
void distances_block(const BatchSlab& b, const double* points, std::size_t n, double* out,
                     BlockValues& v) {
#pragma omp simd
  for (std::size_t i = 0; i < n; ++i) {
    v.x[i] = points[3 * i];
    v.y[i] = points[3 * i + 1];
    v.z[i] = points[3 * i + 2];
  }
#pragma omp simd
  for (std::size_t i = 0; i < n; ++i) {
    bool answers;
    v.face[i] = face_value(b, {v.x[i], v.y[i], v.z[i]}, answers);
    v.face_answers[i] = answers ? 1.0 : 0.0;
  }
  for (int k = 0; k < 3; ++k) {
    const CapsuleAxis edge = b.slab.edges[k];  // a copy: loaded once, never per point
    const Vec3 normal = b.axis_normal[k];
    double* radius = v.radius[k];
    double* offset = v.offset[k];
    double* distance = v.distance[k];
#pragma omp simd
    for (std::size_t i = 0; i < n; ++i) {
      const EdgeValues e = edge_values(edge, normal, {v.x[i], v.y[i], v.z[i]});
      radius[i] = e.radius;
      offset[i] = e.offset;
      distance[i] = e.distance;
    }
  }
#pragma omp simd
  for (std::size_t i = 0; i < n; ++i) {
    bool pair_rule;
    const double edge = edge_value({v.radius[0][i], v.offset[0][i], v.distance[0][i]},
                                   {v.radius[1][i], v.offset[1][i], v.distance[1][i]},
                                   {v.radius[2][i], v.offset[2][i], v.distance[2][i]}, pair_rule);
    const bool face_answers = v.face_answers[i] != 0;
    out[i] = face_answers ? v.face[i] : edge;
    v.single_point[i] = ((!face_answers) & pair_rule) ? 1.0 : 0.0;
  }
}

}  // namespace

void slab_signed_distances(const SlabGeometry& slab, const double* points, std::size_t n,
                           double* out) {
  BatchSlab b;
  b.slab = slab;
  for (int k = 0; k < 3; ++k) b.axis_normal[k] = normal_to_axis(slab.edges[k].u);
  for (int i = 0; i < 2; ++i) {
    b.beyond_if_negative[i] = slab.centres_side[i] == 1;
    b.beyond_if_positive[i] = slab.centres_side[i] == -1;
  }
  BlockValues values;
  for (std::size_t start = 0; start < n; start += kBlock) {
    const std::size_t count = n - start < kBlock ? n - start : kBlock;
    const double* block = points + 3 * start;
    distances_block(b, block, count, out + start, values);
    // The pair rule re-projects a surface point onto another edge: rare, and
    // left to the single-point kernel.
    for (std::size_t i = 0; i < count; ++i) {
      if (values.single_point[i] != 0) {
        const Vec3 p = {block[3 * i], block[3 * i + 1], block[3 * i + 2]};
        out[start + i] = slab_signed_distance(slab, p);
      }
    }
  }
}

}  // namespace hullkit
