#pragma once
// The exact signed distance to the convex hull of a few balls, an oracle
// independent of the kernels: the support-function form
//   max over unit u of  p·u − max_i (c_i·u + r_i),
// the distance outside and minus the depth inside. Its maximum lies at a
// direction where one ball is active (u along ±(p − c_i)), two are (u on
// the circle (c_i − c_j)·u = r_j − r_i, towards p), or three (the normal of
// a plane touching them); a fixed spread of directions is added for safety.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "geometry/vec3.h"
#include "slab_fixture.h"

namespace hullkit::oracle {

struct Ball {
  Vec3 c;
  double r;
};

inline double support_gap(const std::vector<Ball>& balls, const Vec3& p, const Vec3& u) {
  double h = -std::numeric_limits<double>::infinity();
  for (const Ball& b : balls) h = std::max(h, dot(b.c, u) + b.r);
  return dot(p, u) - h;
}

// Directions spread evenly over the sphere.
inline std::vector<Vec3> spread_directions(int count) {
  std::vector<Vec3> directions;
  const double golden = M_PI * (3 - std::sqrt(5.0));
  for (int i = 0; i < count; ++i) {
    const double z = 1 - 2 * (i + 0.5) / count, radius = std::sqrt(1 - z * z);
    directions.push_back({radius * std::cos(golden * i), radius * std::sin(golden * i), z});
  }
  return directions;
}

inline double hull_signed_distance(const std::vector<Ball>& balls, const Vec3& p) {
  static const std::vector<Vec3> spread = spread_directions(64);
  double best = -std::numeric_limits<double>::infinity();
  auto consider = [&](const Vec3& u) { best = std::max(best, support_gap(balls, p, u)); };
  const std::size_t m = balls.size();
  for (std::size_t i = 0; i < m; ++i) {
    const Vec3 d = p - balls[i].c;
    if (dot(d, d) > 0) consider(d / length(d)), consider((-1) * d / length(d));
    for (std::size_t j = i + 1; j < m; ++j) {
      const Vec3 axis = balls[i].c - balls[j].c;
      const Vec3 e = (1 / length(axis)) * axis;
      const double gamma = (balls[j].r - balls[i].r) / length(axis);
      if (!(std::fabs(gamma) < 1)) continue;
      Vec3 w = d - dot(d, e) * e;
      if (!(dot(w, w) > 1e-30)) {  // on the axis: every normal direction alike
        const Vec3 a = std::fabs(e.x) < 0.6 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        w = cross(e, a);
      }
      w = w / length(w);
      const double side = std::sqrt(1 - gamma * gamma);
      consider(gamma * e + side * w);
      consider(gamma * e - side * w);
      for (std::size_t k = j + 1; k < m; ++k) {
        const Vec3 c[3] = {balls[i].c, balls[j].c, balls[k].c};
        const double r[3] = {balls[i].r, balls[j].r, balls[k].r};
        Vec3 n[2];
        if (fixture::tangent_normals(c, r, n)) consider(n[0]), consider(n[1]);
      }
    }
  }
  for (const Vec3& u : spread) consider(u);
  return best;
}

}  // namespace hullkit::oracle
