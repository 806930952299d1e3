#include "geometry/slab_distance_batch.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/internal/batch_attributes.h"
#include "geometry/internal/far_field.h"
#include "geometry/internal/capsule_rule.h"
#include "geometry/internal/sign_rule.h"
#include "geometry/internal/slab_rules.h"

namespace hullkit {
namespace {

// The rules are those of slab_projection.h and capsule_projection.h,
// evaluated for every point (each face and each region computed, the right
// one selected between computed values), so the results agree with
// slab_signed_distance bit for bit and the loops over points have no
// branches.

// What the Slab rules read of one edge Capsule's projection of p.
struct EdgeValues {
  double radius;    // |t − s|, the local radius
  double offset;    // |p − s|
  double distance;  // |p − t|
};

// The same, and the projection's s and t, coordinate by coordinate (a
// struct of doubles stays in the vectoriser's registers).
struct EdgeHit {
  double radius, offset, distance;
  double sx, sy, sz, tx, ty, tz;
};

// The plain project_onto_capsule on a prepared Capsule.
HULLKIT_INLINE EdgeHit edge_hit(const PreparedCapsule& c, Vec3 p) {
  const CapsuleHit edge = plain_capsule_hit(c, p);
  const Vec3& s = edge.skeleton_point;
  const Vec3& q = edge.surface_point;
  return {point_distance(q, s), edge.offset, point_distance(p, q), s.x, s.y, s.z, q.x, q.y, q.z};
}

// The face rules for one point: face_answers is set when a face answers
// (the nearer one, or the farther one from beyond its plane), and the value
// is then slab_signed_distance(slab, p).
HULLKIT_INLINE double face_value(const SlabFaceAnswer& face, const Vec3& p, bool& face_answers) {
  const Vec3& s = face.skeleton_point;
  const Vec3& t = face.surface_point;
  const double distance = face.surface_distance;
  face_answers = face.near | face.far;
  // far face: p is beyond a tangent plane, +|p − t|
  return face.far ? distance
                  : signed_by_radius(point_distance(p, s), point_distance(t, s), distance);
}

// The edge rules for one point, from the three edges' values, when no face
// answers: slab_signed_distance(slab, p), or anything with `pair_rule` set
// when two or more edges contain p.
HULLKIT_INLINE double edge_value(const EdgeValues& e1, const EdgeValues& e2,
                                 const EdgeValues& e3, bool& pair_rule) {
  // An edge contains p when |t_k − s_k| ≥ |p − s_k|.
  const bool contains1 = e1.radius >= e1.offset;
  const bool contains2 = e2.radius >= e2.offset;
  const bool contains3 = e3.radius >= e3.offset;
  const double value1 = signed_by_radius(e1.offset, e1.radius, e1.distance);
  const double value2 = signed_by_radius(e2.offset, e2.radius, e2.distance);
  const double value3 = signed_by_radius(e3.offset, e3.radius, e3.distance);
  pair_rule = (contains1 & contains2) | (contains1 & contains3) | (contains2 & contains3);
  const double contained_value = first_containing(contains1, contains2, value1, value2, value3);
  const double nearest_value =
      nearest_edge(e1.distance, e2.distance, e3.distance, value1, value2, value3);
  return (contains1 | contains2 | contains3) ? contained_value : nearest_value;
}

// The smallest value of the edges that contain p, +Inf when none does.
HULLKIT_INLINE double lowest_containing(const EdgeValues& e1, const EdgeValues& e2,
                                        const EdgeValues& e3) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  double lowest = inf;
  for (const EdgeValues* e : {&e1, &e2, &e3}) {
    const double value = signed_by_radius(e->offset, e->radius, e->distance);
    lowest = e->radius >= e->offset && value < lowest ? value : lowest;
  }
  return lowest;
}

// Points are handled in blocks whose coordinates and per-edge values live in
// small arrays (in the first-level cache), one loop per stage: each loop is
// short enough for the registers, and reads contiguous values. The edges
// are computed only for the points no face answers, gathered first: near a
// Slab's faces that is a few of them.
constexpr std::size_t kBlock = 128;

// The vector loops run over a whole number of this many lanes (the widest
// clone's: four doubles), the lanes past the last point holding copies of
// it, so that no point of a short batch takes the loops' scalar remainder.
constexpr std::size_t kLanes = 4;
static_assert(kBlock % kLanes == 0, "a block holds whole vectors");

HULLKIT_INLINE std::size_t whole_lanes(std::size_t n) { return (n + kLanes - 1) / kLanes * kLanes; }

struct Points {
  double x[kBlock], y[kBlock], z[kBlock];
  HULLKIT_INLINE Vec3 get(std::size_t i) const { return {x[i], y[i], z[i]}; }
  HULLKIT_INLINE void set(std::size_t i, const Vec3& v) { x[i] = v.x, y[i] = v.y, z[i] = v.z; }
  // copies point `last` to the lanes after it, up to `end`
  void pad(std::size_t last, std::size_t end) {
    for (std::size_t i = last + 1; i < end; ++i) x[i] = x[last], y[i] = y[last], z[i] = z[last];
  }
};

// What a block keeps of the projections, for a search that keeps them
// (slab_signed_distances with `projections`).
struct BlockProjections {
  Points face_s, face_t;
  double far_face[kBlock];  // 1 where the far face answers
  Points edge_s[3];
  double winner[kBlock];  // the edge that answers, 0, 1 or 2; −1 where not kept
};

// Offsets below this may have been formed from scaled coordinates
// (kTinyOffsetSquared), where the single-point kernel's own containment
// test, which takes |p − s| unscaled, could differ: the pair rule is then
// left to it, and a kept projection is left to the caller.
constexpr double kSmallestKeptOffset = 0x1p-499;

struct BlockValues {
  Points p;
  double face[kBlock];
  // the points no face answers: their numbers in the block and coordinates
  std::size_t edge_point[kBlock];
  Points e;
  double radius[3][kBlock], offset[3][kBlock], distance[3][kBlock];
  Points edge_t[3];  // each edge's surface point, for the pair rule
  double edge[kBlock];
  double pair_rule[kBlock];  // 1 where two or more edges contain the point
  double lowest[kBlock];     // the lowest value of a containing edge
  double single_point[kBlock];  // 1 where the single-point kernel answers
  double far[kBlock];           // 1 for a far point (internal/far_field.h)
  std::size_t edge_count;       // of edge_point
  double ceiling[kBlock];       // a search's ceilings, in the frame
};

// The pair rule for edge point j, from the edges' values the block kept:
// the winning edge (slab_projection.h), as the single-point kernel chooses
// it from the same values.
int pair_rule_winner(const SlabGeometry& slab, const BlockValues& v, std::size_t j) {
  bool contains[3];
  Vec3 surface[3];
  double depth[3];
  for (int k = 0; k < 3; ++k) {
    contains[k] = v.radius[k][j] >= v.offset[k][j];
    surface[k] = v.edge_t[k].get(j);
    depth[k] = v.radius[k][j] - v.offset[k][j];
  }
  return containing_edges_winner(slab, contains, surface, depth);
}

// A bound that lets a search skip the edges for a point. An edge Capsule
// lies within its larger radius ρ of its axis segment, so a point at a
// distance D from the segment lies at least D − ρ from the Capsule, outside
// it; and its computed distance errs from that by rounding, a small
// multiple of 2^−53 M, where M is the largest magnitude of the point's and
// the Capsule's coordinates and radii. So when D exceeds
//   B = (ρ + max(ceiling, 0)) + 2^−20 M,
// the edge's computed distance is above the ceiling and the edge does not
// contain p. When that holds for all three edges, no edge contains p and
// the nearest one is above the ceiling: so is the Slab's distance, and the
// lowest of the three bounds is a value above the ceiling to answer with.
// D is compared squared and times u·u, with no division: u·u D² =
// (|w|² u·u − (w·u)²) + o², with w = p − c1 and o the part of w·u beyond
// [0, u·u] (the distance beyond an end, times |u|); its rounding errs by a
// small multiple of 2^−53 M² u·u, far below what the 2^−20 M in B leaves.
// Only Capsules of finite coordinates and radii, with u·u > 0 and a finite
// side, are bounded (a Capsule of one sphere strictly inside the other has
// NaN distances, which must stay NaN); NaN points and ceilings, and
// infinite ones, never skip.
struct EdgeBound {
  double c1x, c1y, c1z, ux, uy, uz, uu;
  double radius;  // the larger |radius|
  double extent;  // the largest coordinate magnitude of the centres, plus `radius`
  bool bounded;
};

EdgeBound edge_bound(const PreparedCapsule& c) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double radius = std::max(std::fabs(c.r1), std::fabs(c.r2));
  const double largest = std::max({std::fabs(c.c1.x), std::fabs(c.c1.y), std::fabs(c.c1.z),
                                   std::fabs(c.c2.x), std::fabs(c.c2.y), std::fabs(c.c2.z)});
  const double extent = largest + radius;
  const bool bounded = extent < inf && c.uu > 0 && c.uu < inf && std::fabs(c.k) < inf &&
                       std::fabs(c.delta) < inf;
  return {c.c1.x, c.c1.y, c.c1.z, c.u.x, c.u.y, c.u.z, c.uu, radius, extent, bounded};
}

// B for point p and frame ceiling `ceiling` where p lies farther than B from
// the edge's segment, else 0.
HULLKIT_INLINE double skip_bound(const EdgeBound& b, const Vec3& p, double ceiling) {
  const double wx = p.x - b.c1x, wy = p.y - b.c1y, wz = p.z - b.c1z;
  const double ww = (wx * wx + wy * wy) + wz * wz;
  const double wu = (wx * b.ux + wy * b.uy) + wz * b.uz;
  const double before = -wu, beyond = wu - b.uu;
  const double o = before > 0 ? before : beyond > 0 ? beyond : 0.0;
  const double scaled_squared = (ww * b.uu - wu * wu) + o * o;
  const double magnitude =
      std::max(std::max(std::fabs(p.x), std::fabs(p.y)), std::fabs(p.z)) + b.extent;
  const double above = ceiling > 0 ? ceiling : 0.0;
  const double bound = (b.radius + above) + 0x1p-20 * magnitude;
  const bool skip = b.bounded & (ceiling == ceiling) & (scaled_squared > (bound * bound) * b.uu);
  return skip ? bound : 0.0;
}

HULLKIT_BATCH_CLONES
void distances_block(const SlabGeometry& slab, const double* points, std::size_t n,
                     const double* ceiling, const EdgeBound* bounds, double* out,
                     BlockValues& v, BlockProjections* kept) {
#pragma omp simd
  for (std::size_t i = 0; i < n; ++i) {
    v.p.x[i] = slab.to_scaled * points[3 * i];  // exact: a power of two, usually 1
    v.p.y[i] = slab.to_scaled * points[3 * i + 1];
    v.p.z[i] = slab.to_scaled * points[3 * i + 2];
    v.far[i] = is_far(slab.far, {points[3 * i], points[3 * i + 1], points[3 * i + 2]}) ? 1.0 : 0.0;
  }
  const std::size_t lanes = whole_lanes(n);
  v.p.pad(n - 1, lanes);
  if (ceiling) {
    for (std::size_t i = 0; i < n; ++i) v.ceiling[i] = slab.to_scaled * ceiling[i];
    for (std::size_t i = n; i < lanes; ++i) v.ceiling[i] = v.ceiling[n - 1];
  }
  if (kept) {
#pragma omp simd
    for (std::size_t i = 0; i < lanes; ++i) {
      bool answers;
      const Vec3 p = v.p.get(i);
      const SlabFaceAnswer face = slab_face_rules(slab, p);
      v.face[i] = face_value(face, p, answers);
      v.single_point[i] = answers ? 0.0 : 1.0;  // for now: no face answers
      kept->face_s.set(i, face.skeleton_point);
      kept->face_t.set(i, face.surface_point);
      kept->far_face[i] = face.far ? 1.0 : 0.0;
    }
  } else {
#pragma omp simd
    for (std::size_t i = 0; i < lanes; ++i) {
      bool answers;
      const Vec3 p = v.p.get(i);
      v.face[i] = face_value(slab_face_rules(slab, p), p, answers);
      v.single_point[i] = answers ? 0.0 : 1.0;  // for now: no face answers
    }
  }
  if (bounds) {
    // A point no face answers that lies beyond the bounds of all three
    // edges takes the lowest bound, a value above its ceiling, and no edge
    // is computed for it (nor its projection kept: it is above the ceiling).
    const EdgeBound b1 = bounds[0], b2 = bounds[1], b3 = bounds[2];
#pragma omp simd
    for (std::size_t i = 0; i < lanes; ++i) {
      const Vec3 p = v.p.get(i);
      const double c = v.ceiling[i];
      const double bound1 = skip_bound(b1, p, c), bound2 = skip_bound(b2, p, c),
                   bound3 = skip_bound(b3, p, c);
      const double lowest = std::min(std::min(bound1, bound2), bound3);
      const bool skipped = (v.single_point[i] != 0) & (lowest > 0);
      v.face[i] = skipped ? lowest : v.face[i];
      v.single_point[i] = skipped ? 0.0 : v.single_point[i];
    }
  }
  std::size_t m = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // written always, kept (m advanced) only for a point no face answers
    v.edge_point[m] = i;
    v.e.set(m, v.p.get(i));
    m += v.single_point[i] != 0 ? 1 : 0;
    v.single_point[i] = v.far[i];
  }
  v.edge_count = m;
  const std::size_t edge_lanes = whole_lanes(m);
  if (m > 0) v.e.pad(m - 1, edge_lanes);
  for (int k = 0; k < 3; ++k) {
    const PreparedCapsule edge = slab.edges[k];  // a copy: loaded once, never per point
    double* radius = v.radius[k];
    double* offset = v.offset[k];
    double* distance = v.distance[k];
    Points& edge_t = v.edge_t[k];
    if (kept) {
      Points& edge_s = kept->edge_s[k];
#pragma omp simd
      for (std::size_t j = 0; j < edge_lanes; ++j) {
        const EdgeHit e = edge_hit(edge, v.e.get(j));
        radius[j] = e.radius;
        offset[j] = e.offset;
        distance[j] = e.distance;
        edge_s.x[j] = e.sx, edge_s.y[j] = e.sy, edge_s.z[j] = e.sz;
        edge_t.x[j] = e.tx, edge_t.y[j] = e.ty, edge_t.z[j] = e.tz;
      }
    } else {
#pragma omp simd
      for (std::size_t j = 0; j < edge_lanes; ++j) {
        const EdgeHit e = edge_hit(edge, v.e.get(j));
        radius[j] = e.radius;
        offset[j] = e.offset;
        distance[j] = e.distance;
        edge_t.x[j] = e.tx, edge_t.y[j] = e.ty, edge_t.z[j] = e.tz;
      }
    }
  }
  if (kept) {
    // the edge that answers each point, as the single-point kernel chooses
    // it when at most one edge contains the point; the pair rule's is
    // chosen below
#pragma omp simd
    for (std::size_t j = 0; j < edge_lanes; ++j) {
      const bool contains1 = v.radius[0][j] >= v.offset[0][j];
      const bool contains2 = v.radius[1][j] >= v.offset[1][j];
      const bool contains3 = v.radius[2][j] >= v.offset[2][j];
      const bool small = (v.offset[0][j] < kSmallestKeptOffset) |
                         (v.offset[1][j] < kSmallestKeptOffset) |
                         (v.offset[2][j] < kSmallestKeptOffset);
      const bool pair_rule =
          (contains1 & contains2) | (contains1 & contains3) | (contains2 & contains3);
      const double chosen =
          (contains1 | contains2 | contains3)
              ? first_containing(contains1, contains2, 0.0, 1.0, 2.0)
              : nearest_edge(v.distance[0][j], v.distance[1][j], v.distance[2][j], 0.0, 1.0,
                             2.0);
      kept->winner[j] = (pair_rule | small) ? -1.0 : chosen;
    }
  }
#pragma omp simd
  for (std::size_t j = 0; j < edge_lanes; ++j) {
    bool pair_rule;
    const EdgeValues e1{v.radius[0][j], v.offset[0][j], v.distance[0][j]};
    const EdgeValues e2{v.radius[1][j], v.offset[1][j], v.distance[1][j]};
    const EdgeValues e3{v.radius[2][j], v.offset[2][j], v.distance[2][j]};
    v.edge[j] = edge_value(e1, e2, e3, pair_rule);
    v.pair_rule[j] = pair_rule ? 1.0 : 0.0;
    v.lowest[j] = lowest_containing(e1, e2, e3);
  }
#pragma omp simd
  for (std::size_t i = 0; i < n; ++i) out[i] = slab.from_scaled * v.face[i];
  for (std::size_t j = 0; j < m; ++j) {
    const std::size_t i = v.edge_point[j];
    // The pair rule answers with one of the containing edges' values: when
    // even the lowest of them is above the ceiling, so is the answer.
    const double lowest = slab.from_scaled * v.lowest[j];
    const bool above = ceiling != nullptr && lowest > ceiling[i];
    const bool pair_rule = v.pair_rule[j] != 0;
    out[i] = (pair_rule & above) ? lowest : slab.from_scaled * v.edge[j];
    if (!pair_rule || above || v.far[i] != 0) continue;  // a far point stays with the kernel
    const bool small = (v.offset[0][j] < kSmallestKeptOffset) |
                       (v.offset[1][j] < kSmallestKeptOffset) |
                       (v.offset[2][j] < kSmallestKeptOffset);
    if (small) {
      v.single_point[i] = 1;
      continue;
    }
    // the pair rule re-projects a surface point onto another edge: rare,
    // and done here one point at a time, from the edges' kept values
    const int k = pair_rule_winner(slab, v, j);
    out[i] = slab.from_scaled * signed_by_radius(v.offset[k][j], v.radius[k][j], v.distance[k][j]);
    if (kept) kept->winner[j] = k;
  }
}

// The projections a block kept: the face's, or the answering edge's; none
// for a point the single-point kernel answers (far, or the pair rule with
// tiny edge offsets), or whose edge offsets are tiny.
void keep_projections(const BlockValues& v, const BlockProjections& kept, std::size_t n,
                      const double* ceiling, const double* out, SlabProjection* projections,
                      bool* projected) {
  for (std::size_t i = 0; i < n; ++i) {
    // none above the ceiling: a search keeps only the smallest
    projected[i] = v.single_point[i] == 0 && !(ceiling && out[i] > ceiling[i]);
    if (!projected[i]) continue;
    projections[i] = {kept.far_face[i] != 0 ? SlabFeature::far_face : SlabFeature::near_face,
                      kept.face_s.get(i), kept.face_t.get(i)};
  }
  for (std::size_t j = 0; j < v.edge_count; ++j) {
    const std::size_t i = v.edge_point[j];
    const int k = static_cast<int>(kept.winner[j]);
    if (!projected[i]) continue;
    projected[i] = k >= 0;
    if (k < 0) continue;
    projections[i] = {static_cast<SlabFeature>(static_cast<int>(SlabFeature::edge1) + k),
                      kept.edge_s[k].get(j), v.edge_t[k].get(j)};
  }
}

}  // namespace

void slab_signed_distances(const SlabGeometry& slab, const double* points, std::size_t n,
                           double* out) {
  slab_signed_distances(slab, points, n, nullptr, out);
}

void slab_signed_distances(const SlabGeometry& slab, const double* points, std::size_t n,
                           const double* ceiling, double* out) {
  slab_signed_distances(slab, points, n, ceiling, out, nullptr, nullptr);
}

void slab_signed_distances(const SlabGeometry& slab, const double* points, std::size_t n,
                           const double* ceiling, double* out, SlabProjection* projections,
                           bool* projected) {
  BlockValues values;
  BlockProjections kept_values;
  BlockProjections* kept = projections ? &kept_values : nullptr;
  EdgeBound bound_values[3];
  const EdgeBound* bounds = nullptr;
  if (ceiling && n > 0) {
    for (int k = 0; k < 3; ++k) bound_values[k] = edge_bound(slab.edges[k]);
    bounds = bound_values;
  }
  for (std::size_t start = 0; start < n; start += kBlock) {
    const std::size_t count = n - start < kBlock ? n - start : kBlock;
    const double* block = points + 3 * start;
    distances_block(slab, block, count, ceiling ? ceiling + start : nullptr, bounds, out + start,
                    values, kept);
    if (kept) {
      keep_projections(values, *kept, count, ceiling ? ceiling + start : nullptr, out + start,
                       projections + start, projected + start);
    }
    // A far point is answered from its stand-in, and the pair rule on tiny
    // edge offsets from the point's own offsets: rare, and left to the
    // single-point kernel (which gives the projection too, kept but for a
    // far point's, which is its stand-in's).
    for (std::size_t i = 0; i < count; ++i) {
      if (values.single_point[i] != 0) {
        const Vec3 p = {block[3 * i], block[3 * i + 1], block[3 * i + 2]};
        if (kept) {
          out[start + i] = slab_signed_distance(slab, p, projections[start + i]);
          projected[start + i] = values.far[i] == 0;
        } else {
          out[start + i] = slab_signed_distance(slab, p);
        }
      }
    }
  }
}

}  // namespace hullkit
