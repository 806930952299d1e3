#pragma once
// The rules of a shape's far field (geometry/far_point.h says why): where it
// begins, a far point's stand-in, and a distance formed at any magnitude.

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/far_point.h"
#include "geometry/internal/constants.h"
#include "geometry/internal/scale_range.h"
#include "geometry/vec3.h"

namespace hullkit {

// The far field of a shape with the anchor `anchor` (caller's units) in the
// frame 2^e, whose frame inputs have magnitudes below 2^`magnitude_exponent`
// and extent (largest offset of its points from the anchor, or radius)
// `frame_extent`. Offsets from the anchor below 2^limit in the frame are
// answered directly: limit = min(kFarLimit, kFarCubicBudget − 3
// (magnitude_exponent + 2)) for a shape whose products take three of its
// lengths with an offset (`cubic`), else kFarLimit.
inline FarField far_field(const Vec3& anchor, int e, int magnitude_exponent, double frame_extent,
                          bool cubic) {
  const int limit = cubic ? std::min(kFarLimit, kFarCubicBudget - 3 * (magnitude_exponent + 2))
                          : kFarLimit;
  const bool sized = frame_extent > 0 && frame_extent < std::numeric_limits<double>::infinity();
  const int extent_exponent = sized ? std::ilogb(frame_extent) : limit;
  FarField far;
  far.anchor = anchor;
  far.frame_anchor = {scaled(anchor.x, e), scaled(anchor.y, e), scaled(anchor.z, e)};
  // Inf when beyond the doubles; NaN, which no point reaches, for an anchor
  // that is not finite (a Slab given a NaN or infinite centre)
  const bool finite = std::fabs(anchor.x) < std::numeric_limits<double>::infinity() &&
                      std::fabs(anchor.y) < std::numeric_limits<double>::infinity() &&
                      std::fabs(anchor.z) < std::numeric_limits<double>::infinity();
  far.half_limit = finite ? scaled(1.0, limit - 1 - e) : std::nan("");
  far.stand_in_exponent = std::min(limit - 2, extent_exponent + kStandInReach);
  return far;
}

// Whether the finite point p is far (NaN and infinite points are not: they
// take the kernels' own arithmetic).
inline bool is_far(const FarField& far, const Vec3& p) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const bool finite = (std::fabs(p.x) < kInf) & (std::fabs(p.y) < kInf) & (std::fabs(p.z) < kInf);
  const bool beyond = (std::fabs(0.5 * p.x - 0.5 * far.anchor.x) >= far.half_limit) |
                      (std::fabs(0.5 * p.y - 0.5 * far.anchor.y) >= far.half_limit) |
                      (std::fabs(0.5 * p.z - 0.5 * far.anchor.z) >= far.half_limit);
  return finite & beyond;
}

// The stand-in of a far point p, in the frame: the anchor plus p − anchor
// (formed from halves, which cannot overflow) scaled to a largest coordinate
// in [2^stand_in_exponent, 2^(stand_in_exponent + 1)).
inline Vec3 stand_in(const FarField& far, const Vec3& p) {
  const Vec3 half = {0.5 * p.x - 0.5 * far.anchor.x, 0.5 * p.y - 0.5 * far.anchor.y,
                     0.5 * p.z - 0.5 * far.anchor.z};
  const int g = std::ilogb(std::max({std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)}));
  const int k = far.stand_in_exponent - g;
  return {far.frame_anchor.x + std::ldexp(half.x, k), far.frame_anchor.y + std::ldexp(half.y, k),
          far.frame_anchor.z + std::ldexp(half.z, k)};
}

// |a − b| where the difference or its squares may overflow: from the halves
// of the difference scaled to order 1, the length scaled back (Inf only when
// the distance itself exceeds the largest double).
inline double distance_at_any_magnitude(const Vec3& a, const Vec3& b) {
  const Vec3 half = {0.5 * a.x - 0.5 * b.x, 0.5 * a.y - 0.5 * b.y, 0.5 * a.z - 0.5 * b.z};
  const double largest = std::max({std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)});
  if (!(largest > 0) || !(largest < std::numeric_limits<double>::infinity())) {
    return 2 * length(half);  // 0, or NaN and Inf as they come
  }
  const int g = std::ilogb(largest);
  const Vec3 unit_scale = {std::ldexp(half.x, -g), std::ldexp(half.y, -g), std::ldexp(half.z, -g)};
  return std::ldexp(length(unit_scale), g + 1);
}

}  // namespace hullkit
