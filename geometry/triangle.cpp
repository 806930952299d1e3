/*
 * Computes once what a triangle's queries share, so that many points can reuse it; the four-point
 * inside test prepares its triangle anew on each call. Segment projection stands apart and needs
 * no preparation.
 */
#include "geometry/triangle.h"

#include "geometry/internal/triangle_rules.h"

namespace hullkit {

PreparedTriangle prepare_triangle(const Vec3& a, const Vec3& b, const Vec3& c) {
  PreparedTriangle t;
  t.a = a;
  t.normal = triangle_normal(a, b, c);
  const double normal_length = length(t.normal);
  t.unit = t.normal / normal_length;
  t.e1 = b - a;
  t.e2 = c - a;
  t.d11 = dot(t.e1, t.e1);
  t.d12 = dot(t.e1, t.e2);
  t.d22 = dot(t.e2, t.e2);
  // Equals |normal|² before rounding, so it vanishes for collinear corners.
  t.den = t.d11 * t.d22 - t.d12 * t.d12;
  // Twice the area over the perimeter: sides 3, 4, 5 give 12 / 12 = 1.
  const double inradius = normal_length / ((length(t.e1) + length(t.e2)) + point_distance(c, b));
  t.inradius_squared = inradius * inradius;
  return t;
}

bool inside_triangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
  return inside_triangle(prepare_triangle(a, b, c), p);
}

void project_onto_segment(const Vec3& a, const Vec3& b, const Vec3& p, std::int32_t index_a,
                          std::int32_t index_b, Vec3& out, IndexList<std::int32_t>& feature) {
  const Vec3 d = b - a;
  const Vec3 r = p - a;
  // For a = (0,0,0), b = (4,0,0), p = (1,5,0), t = 4 / 16 = 0.25 and out = (1,0,0).
  const double t = dot(r, d) / dot(d, d);
  if (t <= 0) {  // start
    out = a;
    feature.push_back(index_a);
  } else if (t < 1) {  // interior
    out = t * d + a;
    feature.push_back(index_a);
    feature.push_back(index_b);
  } else if (t >= 1) {  // end
    out = b;
    feature.push_back(index_b);
  }
  // t NaN: no case applies, out and feature stay as they were.
}

}  // namespace hullkit
