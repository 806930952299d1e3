#include "geometry/capsule_distance_batch.h"

#include <limits>

#include "geometry/capsule_distance.h"
#include "geometry/capsule_projection.h"
#include "geometry/internal/batch_attributes.h"
#include "geometry/internal/capsule_rule.h"
#include "geometry/internal/scale_range.h"
#include "geometry/internal/sign_rule.h"

namespace hullkit {
namespace {

// capsule_signed_distance for one 3-D point, through the branch-free
// capsule_hit. Each value is formed by the same operations, in the same
// order, as there: its sums of squares start at 0.0, which changes no bit of
// a sum of squares (never −0); its sum for t does not, which can change only
// the sign of a zero t, and with it the sign of zero coordinates that every
// later use squares.
HULLKIT_INLINE double distance3(const PreparedCapsule& c, const Vec3& p) {
  bool first, cap;
  const CapsuleHit hit = capsule_hit(c, p, true, first, cap);
  const Vec3& s = hit.skeleton_point;
  const Vec3& q = hit.surface_point;
  const double result = signed_by_radius(hit.offset, point_distance(q, s), point_distance(p, q));
  // p is its own skeleton point: depth ρ (+0 for a radius of 0)
  return hit.offset == 0 ? 0.0 - hit.local_radius : result;
}

// A point whose magnitudes, with the Capsule's, need the scaled call
// (scale_range.h) gets NaN here, and the single-point kernel answers it.
HULLKIT_BATCH_CLONES
void distances3(const PreparedCapsule& c, bool capsule_out_of_range, const double* points,
                std::size_t n, double* out) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
#pragma omp simd
  for (std::size_t i = 0; i < n; ++i) {
    const double* p = points + 3 * i;
    const bool x = out_of_range(p[0], 2), y = out_of_range(p[1], 2), z = out_of_range(p[2], 2);
    const bool scale = capsule_out_of_range | x | y | z;
    const double distance = distance3(c, {p[0], p[1], p[2]});
    out[i] = scale ? nan : distance;
  }
}

}  // namespace

void capsule_signed_distances_in_range(const PreparedCapsule& capsule, const double* points,
                                       std::size_t n, double* out) {
  MagnitudeRange capsule_range;
  capsule_range.add(capsule.c1), capsule_range.add(capsule.c2);
  capsule_range.add(capsule.r1), capsule_range.add(capsule.r2);
  distances3(capsule, scale_exponent(capsule_range, 2) != 0, points, n, out);
}

void capsule_signed_distances(const double* c1, const double* c2, double r1, double r2,
                              const double* points, std::size_t d, std::size_t n, double* out) {
  if (d == 3) {
    capsule_signed_distances_in_range(
        prepare_capsule({c1[0], c1[1], c1[2]}, {c2[0], c2[1], c2[2]}, r1, r2), points, n, out);
    // NaN: a point that needs the scaled call (or a NaN result, which the
    // single-point kernel gives again)
    for (std::size_t i = 0; i < n; ++i) {
      if (out[i] != out[i]) out[i] = capsule_signed_distance(c1, c2, r1, r2, points + 3 * i, 3);
    }
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = capsule_signed_distance(c1, c2, r1, r2, points + d * i, d);
  }
}

}  // namespace hullkit
