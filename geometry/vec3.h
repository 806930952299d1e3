#pragma once
// Vec3: a point or a direction in 3-D, and the few operations every kernel
// shares. Each operation is written out coordinate by coordinate in a fixed
// order, so that its rounding is the same wherever it is used.

#include <cmath>

namespace hullkit {

struct Vec3 {
  double x;
  double y;
  double z;
};

inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// a·b, summed x, then y, then z.
inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The cross product a × b.
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// |x − y|: the square root of the sum of the squared coordinate differences.
inline double point_distance(const Vec3& x, const Vec3& y) {
  const double dx = x.x - y.x;
  const double dy = x.y - y.y;
  const double dz = x.z - y.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

inline bool operator==(const Vec3& a, const Vec3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace hullkit
