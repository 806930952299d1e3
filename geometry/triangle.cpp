#include "geometry/triangle.h"

namespace hullkit {

bool inside_triangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 e1 = b - a;
  const Vec3 e2 = c - a;
  const Vec3 r = p - a;
  const double d11 = dot(e1, e1);
  const double d12 = dot(e1, e2);
  const double d22 = dot(e2, e2);
  const double r1 = dot(r, e1);
  const double r2 = dot(r, e2);
  const double den = d11 * d22 - d12 * d12;
  // Both weights are divided by den; no reciprocal, so the rounding matches
  // the normal equations' solution.
  const double u = (r1 * d22 - r2 * d12) / den;  // weight of b
  const double v = (r2 * d11 - r1 * d12) / den;  // weight of c
  const double w = (1 - u) - v;                  // weight of a
  // Every comparison with NaN is false, so NaN weights answer false.
  return u >= 0 && u <= 1 && v >= 0 && v <= 1 && w >= 0 && w <= 1;
}

void project_onto_segment(const Vec3& a, const Vec3& b, const Vec3& p, std::int32_t index_a,
                          std::int32_t index_b, Vec3& out, IndexList<std::int32_t>& feature) {
  const Vec3 d = b - a;
  const Vec3 r = p - a;
  const double t = dot(r, d) / dot(d, d);
  if (t <= 0) {  // start
    out = a;
    feature.push_back(index_a);
  } else if (t < 1) {  // interior
    out = {d.x * t + a.x, d.y * t + a.y, d.z * t + a.z};
    feature.push_back(index_a);
    feature.push_back(index_b);
  } else if (t >= 1) {  // end
    out = b;
    feature.push_back(index_b);
  }
  // t NaN: no case applies, out and feature stay as they were.
}

}  // namespace hullkit
