#include "geometry/projection_batch.h"

#include "geometry/internal/batch_attributes.h"
#include "geometry/internal/capsule_rule.h"
#include "geometry/internal/slab_rules.h"

namespace hullkit {
namespace {

// The plain project_onto_capsule on a prepared Capsule (plain_capsule_hit).
HULLKIT_INLINE CapsulePoints plain_projection(const PreparedCapsule& c, const Vec3& p) {
  const CapsuleHit hit = plain_capsule_hit(c, p);
  return {hit.skeleton_point, hit.surface_point};
}

HULLKIT_BATCH_CLONES
void capsule_block(const PreparedCapsule& c, const double* points, std::size_t n,
                   CapsulePoints* out) {
#pragma omp simd
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = plain_projection(c, {points[3 * i], points[3 * i + 1], points[3 * i + 2]});
  }
}

// One coordinate per array, for the loops over points (13 KiB for a block of
// 32 points... 128: in the first-level cache with the edges' points).
constexpr std::size_t kBlock = 64;

struct Points {
  double x[kBlock], y[kBlock], z[kBlock];
  Vec3 get(std::size_t i) const { return {x[i], y[i], z[i]}; }
  void set(std::size_t i, const Vec3& v) { x[i] = v.x, y[i] = v.y, z[i] = v.z; }
};

struct BlockValues {
  Points p;
  Points face_s, face_t;
  double face[kBlock];          // 0: no face answers, 1: the near face, 2: the far face
  std::size_t edge_point[kBlock];  // the points no face answers, gathered
  Points e;
  Points s[3], t[3];  // each edge's projection of them
  double winner[kBlock];  // 0, 1, 2; 3 for the pair rule
};

// The pair rule for edge point j (two or three edges contain it), from the
// edges' projections the block kept: the plain projections the single-point
// kernel forms, so its radii, offsets and depths are the same bits and so is
// its winner.
int pair_rule_winner(const SlabGeometry& slab, const BlockValues& v, std::size_t j) {
  const Vec3 p = v.e.get(j);
  bool contains[3];
  Vec3 surface[3];
  double depth[3];
  for (int k = 0; k < 3; ++k) {
    const Vec3 s = v.s[k].get(j);
    surface[k] = v.t[k].get(j);
    const double radius = point_distance(surface[k], s), offset = point_distance(p, s);
    contains[k] = radius >= offset;
    depth[k] = radius - offset;
  }
  return containing_edges_winner(slab, contains, surface, depth);
}

HULLKIT_BATCH_CLONES
void slab_block(const SlabGeometry& slab, const double* points, std::size_t n,
                SlabProjection* out, BlockValues& v) {
#pragma omp simd
  for (std::size_t i = 0; i < n; ++i) {
    v.p.x[i] = points[3 * i], v.p.y[i] = points[3 * i + 1], v.p.z[i] = points[3 * i + 2];
  }
#pragma omp simd
  for (std::size_t i = 0; i < n; ++i) {
    const SlabFaceAnswer face = slab_face_rules(slab, v.p.get(i));
    v.face_s.set(i, face.skeleton_point);
    v.face_t.set(i, face.surface_point);
    v.face[i] = face.near ? 1.0 : face.far ? 2.0 : 0.0;
  }
  std::size_t m = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // written always, kept (m advanced) only for a point no face answers
    v.edge_point[m] = i;
    v.e.set(m, v.p.get(i));
    m += v.face[i] == 0 ? 1 : 0;
  }
  for (int k = 0; k < 3; ++k) {
    const PreparedCapsule edge = slab.edges[k];  // a copy: loaded once, never per point
#pragma omp simd
    for (std::size_t j = 0; j < m; ++j) {
      const CapsulePoints projected = plain_projection(edge, v.e.get(j));
      v.s[k].set(j, projected.skeleton_point);
      v.t[k].set(j, projected.surface_point);
    }
  }
#pragma omp simd
  for (std::size_t j = 0; j < m; ++j) {
    const Vec3 p = v.e.get(j);
    bool contains[3];
    double distance[3];
    for (int k = 0; k < 3; ++k) {
      const Vec3 s = v.s[k].get(j), t = v.t[k].get(j);
      // on the boundary counts as contained; NaN does not
      contains[k] = point_distance(t, s) >= point_distance(p, s);
      distance[k] = point_distance(p, t);
    }
    const int containing = contains[0] + contains[1] + contains[2];
    const double chosen =
        containing == 1 ? first_containing(contains[0], contains[1], 0.0, 1.0, 2.0)
                        : nearest_edge(distance[0], distance[1], distance[2], 0.0, 1.0, 2.0);
    v.winner[j] = containing >= 2 ? 3.0 : chosen;
  }
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = {v.face[i] == 2 ? SlabFeature::far_face : SlabFeature::near_face, v.face_s.get(i),
              v.face_t.get(i)};
  }
  for (std::size_t j = 0; j < m; ++j) {
    const std::size_t i = v.edge_point[j];
    int k = static_cast<int>(v.winner[j]);
    if (k == 3) k = pair_rule_winner(slab, v, j);
    out[i] = {static_cast<SlabFeature>(static_cast<int>(SlabFeature::edge1) + k),
              v.s[k].get(j), v.t[k].get(j)};
  }
}

}  // namespace

void capsule_projections(const PreparedCapsule& capsule, const double* points, std::size_t n,
                         CapsulePoints* out) {
  capsule_block(capsule, points, n, out);
}

void slab_projections_in_frame(const SlabGeometry& slab, const double* points, std::size_t n,
                               SlabProjection* out) {
  BlockValues values;
  for (std::size_t start = 0; start < n; start += kBlock) {
    const std::size_t count = n - start < kBlock ? n - start : kBlock;
    slab_block(slab, points + 3 * start, count, out + start, values);
  }
}

}  // namespace hullkit
