#include "geometry/nearest_on_triangle.h"

#include <cmath>
#include <limits>

#include "geometry/internal/scale_range.h"
#include "geometry/internal/triangle_rules.h"
#include "geometry/triangle.h"

namespace hullkit {
namespace {

struct EdgeCandidate {
  Vec3 point;
  IndexList<std::int32_t> feature;
  double distance;
};

// The candidate of edge (start, end) for p: its clamped segment projection,
// or for a zero-length edge its single corner with the start's index.
void edge_candidate(const Vec3& start, const Vec3& end, const Vec3& p, std::int32_t i_start,
                    std::int32_t i_end, EdgeCandidate& candidate) {
  project_onto_segment(start, end, p, i_start, i_end, candidate.point, candidate.feature);
  const Vec3 d = end - start;
  if (candidate.feature.empty() && dot(d, d) == 0 && !std::isnan(point_distance(p, start))) {
    // zero-length edge: the segment is its corner
    candidate.point = start;
    candidate.feature.push_back(i_start);
  }
  candidate.distance = point_distance(p, candidate.point);
}

// nearest_on_triangle on inputs whose products of four coordinates stay in
// range.
void nearest_in_range(const Vec3& A, const Vec3& B, const Vec3& C, const Vec3& p,
                      std::int32_t iA, std::int32_t iB, std::int32_t iC, Vec3& out,
                      IndexList<std::int32_t>& feature) {
  feature.clear();
  const PreparedTriangle triangle = prepare_triangle(A, B, C);
  const Vec3 q = project_onto_plane(triangle, p);  // foot on the plane
  if (face_answers(triangle, barycentric_weights(triangle, q), q)) {  // face
    out = q;
    feature.push_back(iA);
    feature.push_back(iB);
    feature.push_back(iC);
    return;
  }

  // Boundary: one candidate per edge, NaN until a projection writes it.
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  EdgeCandidate candidates[3];
  for (EdgeCandidate& candidate : candidates) candidate.point = {nan, nan, nan};
  edge_candidate(A, B, p, iA, iB, candidates[0]);
  edge_candidate(A, C, p, iA, iC, candidates[1]);
  edge_candidate(B, C, p, iB, iC, candidates[2]);

  // Strict comparisons: ties go to the earlier edge, NaN never wins.
  int k = 0;
  if (candidates[0].distance > candidates[1].distance) k = 1;
  if (candidates[k].distance > candidates[2].distance) k = 2;
  out = candidates[k].point;
  feature = candidates[k].feature;
}

}  // namespace

TrianglePoint nearest_on_triangle(const Vec3& A, const Vec3& B, const Vec3& C, std::int32_t iA,
                                  std::int32_t iB, std::int32_t iC, const Vec3& p) {
  MagnitudeRange range;
  range.add(A), range.add(B), range.add(C), range.add(p);
  const int e = scale_exponent(range, 4);
  TrianglePoint nearest;
  if (e == 0) {
    nearest_in_range(A, B, C, p, iA, iB, iC, nearest.point, nearest.feature);
    return nearest;
  }
  // extreme magnitudes: the call scaled by 2^e, the point scaled back
  nearest_in_range(scaled(A, e), scaled(B, e), scaled(C, e), scaled(p, e), iA, iB, iC,
                   nearest.point, nearest.feature);
  nearest.point = scaled(nearest.point, -e);
  return nearest;
}

}  // namespace hullkit
