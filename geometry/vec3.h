#pragma once
// Vec3: a point or a direction in 3-D, and the few operations every kernel
// shares. Each operation is written out coordinate by coordinate in a fixed
// order, so that its rounding is the same wherever it is used. IEEE + and *
// commute, so s * v and v.x * s give the same bits; sums of three terms are
// grouped left to right, as written.

#include <cmath>

namespace hullkit {

struct Vec3 {
  double x;
  double y;
  double z;
};

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(double s, const Vec3& a) { return {s * a.x, s * a.y, s * a.z}; }
inline Vec3 operator/(const Vec3& a, double s) { return {a.x / s, a.y / s, a.z / s}; }

// a·b, summed x, then y, then z.
inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// |a|: the square root of a·a.
inline double length(const Vec3& a) { return std::sqrt(dot(a, a)); }

// The cross product a × b.
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// |x − y|: the square root of the sum of the squared coordinate differences.
inline double point_distance(const Vec3& x, const Vec3& y) { return length(x - y); }

// Component i (0, 1, 2) of v: x, y or z.
inline double component(const Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// a where `condition` holds, else b, coordinate by coordinate: a select
// between computed values, no branch.
inline Vec3 select(bool condition, const Vec3& a, const Vec3& b) {
  return {condition ? a.x : b.x, condition ? a.y : b.y, condition ? a.z : b.z};
}

inline bool operator==(const Vec3& a, const Vec3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace hullkit
