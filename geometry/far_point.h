#pragma once
// Points far from a shape: what a prepared shape keeps of them. A shape's
// kernels work in its frame (its inputs times a power of two,
// internal/scale_range.h), where they form squares of a point's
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

#include "geometry/vec3.h"

namespace hullkit {

// Where a shape's far field begins (internal/far_field.h has the rules).
struct FarField {
  Vec3 anchor;            // a point of the shape, in the caller's units
  Vec3 frame_anchor;      // the same in the frame
  double half_limit;      // far: some |p/2 − anchor/2| at least this (caller's units)
  int stand_in_exponent;  // a stand-in's offset from the anchor, about 2^this in the frame
};

}  // namespace hullkit
