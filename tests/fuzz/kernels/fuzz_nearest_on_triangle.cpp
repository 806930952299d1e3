// nearest_on_triangle. For every input: no undefined behaviour and at most
// three indices, each one of the corners'. For finite input: a non-empty
// feature, a point of the triangle (barycentric weights in [0, 1] up to
// rounding, or on one of its edges when the corners are collinear) that is
// no farther from p than any corner and as near as the closest point found
// by minimising |p − x(w)| over the weights; a corner answer is that corner
// exactly, an edge answer lies on that edge.

#include <cstdint>

#include "fuzz_support.h"
#include "geometry/nearest_on_triangle.h"

using namespace hullkit;
using namespace hullkit::fuzz;

namespace {

double segment_distance(const Vec3& a, const Vec3& b, const Vec3& x) {
  const Vec3 u = b - a;
  const double uu = dot(u, u);
  const double t = uu > 0 ? std::clamp(dot(x - a, u) / uu, 0.0, 1.0) : 0.0;
  return point_distance(x, a + t * u);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool arbitrary = in.ConsumeBool();
  const std::int32_t ia = in.ConsumeIntegral<std::int32_t>();
  const std::int32_t ib = in.ConsumeIntegral<std::int32_t>();
  const std::int32_t ic = in.ConsumeIntegral<std::int32_t>();
  Vec3 corner[3], p;
  if (arbitrary) {
    for (Vec3& x : corner) x = any_point(in);
    p = any_point(in);
  } else {
    const bool coarse = in.ConsumeBool();
    for (Vec3& x : corner) x = grid_point(in, coarse);
    p = grid_point(in, coarse);
  }
  const Vec3 &a = corner[0], &b = corner[1], &c = corner[2];

  describe_input = [&] {
    print_point("A", a), print_point("B", b), print_point("C", c), print_point("p", p);
  };
  Vec3 out{};
  IndexList<std::int32_t> feature;
  {
    const TrianglePoint nearest = nearest_on_triangle(a, b, c, ia, ib, ic, p);
    out = nearest.point, feature = nearest.feature;
  }
  check(feature.size() <= 3, "at most three indices");
  for (std::int32_t index : feature) check(index == ia || index == ib || index == ic, "indices copied through");
  if (arbitrary) return 0;

  check(!feature.empty(), "finite input gives a feature");
  check(finite(out), "finite input gives a finite point");
  double scale = 1;
  for (const Vec3& x : {a, b, c, p}) {
    scale = std::max({scale, 1 + std::fabs(x.x), 1 + std::fabs(x.y), 1 + std::fabs(x.z)});
  }
  const double tol = 1e-9 * scale;
  const double here = point_distance(p, out);
  for (const Vec3& x : corner) {
    check(here <= point_distance(p, x) + tol, "no farther than a corner", here, point_distance(p, x));
  }

  const Vec3 n = cross(b - a, c - a);
  const double nn = dot(n, n);
  const double ab = dot(b - a, b - a), ac = dot(c - a, c - a);
  // Barycentric weights of out, and its height above the plane, where the
  // triangle has an area.
  bool in_triangle = false;
  double u = 0, v = 0, height = 0;
  if (nn > 0) {
    const Vec3 e1 = b - a, e2 = c - a, w = out - a;
    const double d11 = ab, d12 = dot(e1, e2), d22 = ac, det = d11 * d22 - d12 * d12;
    u = (dot(w, e1) * d22 - dot(w, e2) * d12) / det;
    v = (dot(w, e2) * d11 - dot(w, e1) * d12) / det;
    height = dot(n, w) / std::sqrt(nn);
    const double wtol = 1e-9 * scale * scale * scale / std::sqrt(nn);
    in_triangle = u >= -wtol && v >= -wtol && u + v <= 1 + wtol && std::fabs(height) <= tol;
  }
  if (nn > 1e-6 * ab * ac) {
    check(in_triangle, "the point lies in the triangle, in its plane", u, v);
  } else {
    // A sliver (corners at an angle below about 1e-3) may be answered as a
    // triangle or by its edges; a flat one only by its edges.
    const double off = std::min({segment_distance(a, b, out), segment_distance(a, c, out),
                                 segment_distance(b, c, out)});
    check(off <= tol || in_triangle,
          "a degenerate triangle's point lies on one of its edges or in the sliver", off, height);
  }
  const double nearest = minimum_over(0.0, 1.0, [&](double u) {
    return minimum_over(0.0, 1.0 - u, [&](double v) {
      return point_distance(p, (((1 - u - v) * a + u * b) + v * c));
    });
  });
  check(std::fabs(here - nearest) <= 1e-7 * scale, "as near as the closest point", here, nearest);

  if (ia != ib && ia != ic && ib != ic) {
    if (feature.size() == 1) {
      const Vec3& at = feature[0] == ia ? a : feature[0] == ib ? b : c;
      check(out == at, "a corner answer is the corner itself");
    } else if (feature.size() == 2) {
      const Vec3& from = feature[0] == ia ? a : feature[0] == ib ? b : c;
      const Vec3& to = feature[1] == ia ? a : feature[1] == ib ? b : c;
      check(segment_distance(from, to, out) <= tol, "an edge answer lies on that edge");
    }
  }
  return 0;
}
