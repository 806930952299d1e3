#pragma once
// The sign rule of every signed distance to a sphere-built shape, written
// once.

namespace hullkit {

// ±distance for a query p with skeleton point s and surface point q:
// `offset` = |p − s|, `radius` = |q − s|, `distance` = |p − q|. + when
// offset ≥ radius (outside, or on the boundary: a tie gives +), − when
// offset < radius (inside) or either is NaN.
inline double signed_by_radius(double offset, double radius, double distance) {
  return offset >= radius ? distance : -distance;
}

}  // namespace hullkit
