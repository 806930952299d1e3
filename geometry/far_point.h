#pragma once
// Points far from a shape. A shape's kernels work in its frame (its inputs
// times a power of two, scale_range.h), where they form squares of a point's
// offsets from the shape (and the Slab's face test products of an offset and
// three of the shape's lengths): for a point far enough away these overflow,
// and no single scale keeps both the shape's differences and the point's
// offset in range. Such a point is answered from its stand-in: the point in
// the same direction from an anchor of the shape at about 2^64 times the
// shape's extent (at least 2^49 times, where the frame allows less). The
// nearest points of a convex shape of extent X to a point at distance D and
// to its stand-in at distance D' differ in their distance from the point by
// at most X²/(2D'), at most 2^-97 of D here: the stand-in's surface point
// is the far point's to rounding.

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/vec3.h"

namespace hullkit {

struct FarField {
  Vec3 anchor;           // a point of the shape, in the caller's units
  Vec3 frame_anchor;     // the same in the frame
  double half_limit;     // far: some |p/2 − anchor/2| at least this (caller's units)
  int stand_in_exponent;  // a stand-in's offset from the anchor, about 2^this in the frame
};

// The far field of a shape with the anchor `anchor` (caller's units) in the
// frame 2^e, whose frame inputs have magnitudes below 2^`magnitude_exponent`
// and extent (largest offset of its points from the anchor, or radius)
// `frame_extent`. Offsets from the anchor below 2^limit in the frame are
// answered directly: limit = min(482, 1000 − 3 (magnitude_exponent + 2)) for
// a shape whose products take three of its lengths with an offset (`cubic`),
// else 482; both above the offsets of any call within the unscaled range.
inline FarField far_field(const Vec3& anchor, int e, int magnitude_exponent, double frame_extent,
                          bool cubic) {
  const int limit = cubic ? std::min(482, 1000 - 3 * (magnitude_exponent + 2)) : 482;
  const bool sized = frame_extent > 0 && frame_extent < std::numeric_limits<double>::infinity();
  const int extent_exponent = sized ? std::ilogb(frame_extent) : limit;
  FarField far;
  far.anchor = anchor;
  far.frame_anchor = {std::ldexp(anchor.x, e), std::ldexp(anchor.y, e), std::ldexp(anchor.z, e)};
  far.half_limit = std::ldexp(1.0, limit - 1 - e);  // Inf or 0 when beyond the doubles
  far.stand_in_exponent = std::min(limit - 2, extent_exponent + 64);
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
