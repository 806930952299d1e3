// project_onto_slab and slab_signed_distance. For every input: no undefined
// behaviour. For finite Slabs whose tangent triangles the harness computes
// itself (the planes n·x = e with n·c_i + r_i = e, |n| = 1): an edge answer
// puts the surface point at the edge Capsule's local radius from a skeleton
// point on that edge, a face answer puts it on that face's plane within its
// triangle, and the sign and the outside distance agree with the
// union-of-balls view of the hull; a point inside is at least that deep.

#include <array>
#include <cstdint>

#include "fuzz_support.h"
#include "geometry/slab_projection.h"
#include "../../kernels/slab_fixture.h"

using namespace hullkit;
using namespace hullkit::fuzz;

namespace {

struct TangentPlanes {
  Vec3 n[2];  // unit normals, one per face
};

// The two planes tangent to all three spheres (the kernel tests' fixture),
// with a margin: false when the centres are near collinear or the planes
// nearly coincide (|n1 − n2| = 2·√(1 − |n0|²) small).
bool tangent_planes(const Vec3& c1, const Vec3& c2, const Vec3& c3, double r1, double r2,
                    double r3, TangentPlanes& out) {
  const Vec3 a = c2 - c1, b = c3 - c1;
  const Vec3 m = cross(a, b);
  if (!(dot(m, m) > 1e-2 * dot(a, a) * dot(b, b))) return false;  // far from collinear
  const Vec3 c[3] = {c1, c2, c3};
  const double r[3] = {r1, r2, r3};
  if (!fixture::tangent_normals(c, r, out.n)) return false;
  return length(out.n[0] - out.n[1]) > 2 * std::sqrt(0.05);
}

// Distance of x from segment ab and the segment parameter of its foot.
double segment_distance(const Vec3& a, const Vec3& b, const Vec3& x, double& t) {
  const Vec3 u = b - a;
  t = std::clamp(dot(x - a, u) / dot(u, u), 0.0, 1.0);
  return point_distance(x, a + t * u);
}

// Whether x lies in triangle (a, b, c) up to tol (barycentric weights).
bool in_triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& x, double tol) {
  const Vec3 e1 = b - a, e2 = c - a, w = x - a;
  const double d11 = dot(e1, e1), d12 = dot(e1, e2), d22 = dot(e2, e2);
  const double det = d11 * d22 - d12 * d12;
  const double u = (dot(w, e1) * d22 - dot(w, e2) * d12) / det;
  const double v = (dot(w, e2) * d11 - dot(w, e1) * d12) / det;
  return u >= -tol && v >= -tol && u + v <= 1 + tol;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool arbitrary = in.ConsumeBool();
  Vec3 c[3], f[3], g[3], p;
  double r[3];
  TangentPlanes planes{};
  if (arbitrary) {
    for (Vec3& x : c) x = any_point(in);
    for (double& x : r) x = any_double(in);
    for (Vec3& x : f) x = any_point(in);
    for (Vec3& x : g) x = any_point(in);
    p = any_point(in);
  } else {
    const bool coarse = in.ConsumeBool();
    for (Vec3& x : c) x = grid_point(in, coarse);
    // Radius 0 included: such a sphere has its centre on both tangent planes.
    for (double& x : r) x = in.ConsumeIntegralInRange<int>(0, 400) / 100.0;
    if (!tangent_planes(c[0], c[1], c[2], r[0], r[1], r[2], planes)) return 0;
    for (int i = 0; i < 3; ++i) {
      f[i] = c[i] + r[i] * planes.n[0];
      g[i] = c[i] + r[i] * planes.n[1];
    }
    const int where = in.ConsumeIntegralInRange<int>(0, 3);
    if (where == 0) {
      // On an edge's axis, a centre included.
      const int edge = in.ConsumeIntegralInRange<int>(0, 2);
      const Vec3& a = c[edge == 1 ? 1 : 0];
      const Vec3& b = c[edge == 0 ? 1 : 2];
      p = (a + (in.ConsumeIntegralInRange<int>(-4, 12) / 8.0) * (b - a));
    } else if (where == 1) {
      // In the centres' plane.
      const double u = in.ConsumeIntegralInRange<int>(-8, 16) / 8.0;
      const double v = in.ConsumeIntegralInRange<int>(-8, 16) / 8.0;
      p = (c[0] + (u * (c[1] - c[0]) + v * (c[2] - c[0])));
    } else {
      p = grid_point(in, coarse);
    }
  }

  describe_input = [&] {
    for (int i = 0; i < 3; ++i) print_point("c", c[i]);
    std::fprintf(stderr, "  r = %.17g, %.17g, %.17g\n", r[0], r[1], r[2]);
    for (int i = 0; i < 3; ++i) print_point("f", f[i]);
    for (int i = 0; i < 3; ++i) print_point("g", g[i]);
    print_point("p", p);
  };
  const SlabFaces faces{{f[0], f[1], f[2]}, {g[0], g[1], g[2]}, {}};
  const Sphere s1{c[0], r[0]}, s2{c[1], r[1]}, s3{c[2], r[2]};
  const SlabProjection projected = project_onto_slab(s1, s2, s3, faces, p);
  const SlabFeature feature = projected.feature;
  const Vec3 &s = projected.skeleton_point, &t = projected.surface_point;
  const double distance = slab_signed_distance(s1, s2, s3, faces, p);
  if (arbitrary) return 0;

  // Well-formed: no sphere inside another, with a margin.
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    if (!(point_distance(c[i], c[j]) > std::fabs(r[i] - r[j]) + 0.05)) return 0;
  }
  double scale = 1;
  for (int i = 0; i < 3; ++i) {
    scale = std::max({scale, 1 + r[i], 1 + std::fabs(c[i].x), 1 + std::fabs(c[i].y),
                      1 + std::fabs(c[i].z)});
  }
  scale = std::max({scale, 1 + std::fabs(p.x), 1 + std::fabs(p.y), 1 + std::fabs(p.z)});
  const double tol = 1e-7 * scale;

  check(!std::isnan(distance), "no NaN for a well-formed Slab", distance, 0);
  const double here = point_distance(p, t);
  check(std::fabs(std::fabs(distance) - here) <= tol, "|distance| is |p − t|", distance, here);
  switch (feature) {
    case SlabFeature::near_face:
    case SlabFeature::far_face: {
      // t lies on one of the two tangent planes, within its triangle.
      bool on_face = false;
      for (int k = 0; k < 2; ++k) {
        const Vec3* tri = k == 0 ? f : g;
        if (std::fabs(dot(planes.n[k], t - tri[0])) <= tol && in_triangle(tri[0], tri[1], tri[2], t, 1e-9))
          on_face = true;
      }
      check(on_face, "a face answer lies in a tangent triangle");
      break;
    }
    default: {
      const int edge = feature == SlabFeature::edge1 ? 0 : feature == SlabFeature::edge2 ? 1 : 2;
      const int i = edge == 1 ? 1 : 0, j = edge == 0 ? 1 : 2;
      double tau;
      check(segment_distance(c[i], c[j], s, tau) <= tol, "an edge's skeleton point on that edge");
      const double local = r[i] + tau * (r[j] - r[i]);
      check(std::fabs(point_distance(t, s) - local) <= tol, "surface point at the edge's radius",
            point_distance(t, s), local);
    }
  }
  const double gap = three_ball_union_gap(c[0], c[1], c[2], r[0], r[1], r[2], p);
  const double oracle_tol = 1e-6 * scale;
  if (gap > oracle_tol) {
    check(std::fabs(distance - gap) <= oracle_tol, "outside distance of the hull", distance, gap);
  } else if (gap < -oracle_tol) {
    check(distance < 0, "a point inside the hull gets a negative distance", distance, gap);
    check(-distance >= -gap - oracle_tol, "a point inside the hull is at least that deep",
          distance, gap);
  }
  return 0;
}
