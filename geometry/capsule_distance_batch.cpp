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

// A point whose magnitudes, with the Capsule's, need the scaled call
// (scale_range.h) gets NaN, and the single-point kernel answers it. Tested
// before the distance is formed: the loops then compile as they did before
// the projection was kept (the other order costs the batch about 4%).
HULLKIT_INLINE bool needs_scaled_call(bool capsule_out_of_range, const double* p) {
  const bool x = out_of_range(p[0], 2), y = out_of_range(p[1], 2), z = out_of_range(p[2], 2);
  return capsule_out_of_range | x | y | z;
}

HULLKIT_BATCH_CLONES
void distances3(const PreparedCapsule& c, bool capsule_out_of_range, const double* points,
                std::size_t n, double* out) {
#pragma omp simd
  for (std::size_t i = 0; i < n; ++i) {
    const double* p = points + 3 * i;
    // The one Capsule rule, over the prepared Capsule: its sums start from
    // the first term where the single-point kernel's start at 0.0, which can
    // change only the sign of a zero t, and with it the sign of zero
    // coordinates that every later use squares: the same bits.
    const bool scale = needs_scaled_call(capsule_out_of_range, p);
    const double distance = capsule_signed_distance(c, {p[0], p[1], p[2]});
    out[i] = scale ? std::numeric_limits<double>::quiet_NaN() : distance;
  }
}

// distances3, each point's plain projection kept as well.
HULLKIT_BATCH_CLONES
void distances3_projected(const PreparedCapsule& c, bool capsule_out_of_range,
                          const double* points, std::size_t n, double* out,
                          CapsulePoints* projections) {
#pragma omp simd
  for (std::size_t i = 0; i < n; ++i) {
    const double* p = points + 3 * i;
    const bool scale = needs_scaled_call(capsule_out_of_range, p);
    const double distance = capsule_signed_distance(c, {p[0], p[1], p[2]}, projections[i]);
    out[i] = scale ? std::numeric_limits<double>::quiet_NaN() : distance;
  }
}

}  // namespace

void capsule_signed_distances_in_range(const PreparedCapsule& capsule, const double* points,
                                       std::size_t n, double* out, CapsulePoints* projections) {
  MagnitudeRange capsule_range;
  capsule_range.add(capsule.c1), capsule_range.add(capsule.c2);
  capsule_range.add(capsule.r1), capsule_range.add(capsule.r2);
  const bool out_of_range = scale_exponent(capsule_range, 2) != 0;
  if (projections) {
    distances3_projected(capsule, out_of_range, points, n, out, projections);
  } else {
    distances3(capsule, out_of_range, points, n, out);
  }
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
