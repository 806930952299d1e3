// [f, g] = slabfaces(c1, c2, c3, r1, r2, r3)
//
// The two tangent triangles of the spheres (c1, r1), (c2, r2), (c3, r3), the
// flat faces of their hull, as 3 × 3 matrices with one vertex per column
// (f1 f2 f3 and g1 g2 g3, in the order slabgap takes them). Refused when
// there are no two tangent planes.

#include "geometry/slab_faces.h"
#include "host/module_entry.h"
#include "host/shape_arguments.h"

using namespace hullkit;

namespace {

// The three vertices as the columns of a 3 × 3 matrix.
void write_triangle(const Vec3 vertices[3], double* matrix) {
  for (int i = 0; i < 3; ++i) {
    matrix[3 * i] = vertices[i].x;
    matrix[3 * i + 1] = vertices[i].y;
    matrix[3 * i + 2] = vertices[i].z;
  }
}

void slabfaces_body(host::GatewayCall& call) {
  call.require_inputs(6, "[f, g] = slabfaces(c1, c2, c3, r1, r2, r3)");
  call.allow_outputs(2);
  const Vec3 c1 = host::read_point(call, 1, "centre c1");
  const Vec3 c2 = host::read_point(call, 2, "centre c2");
  const Vec3 c3 = host::read_point(call, 3, "centre c3");
  const Sphere s1{c1, host::read_radius(call, 4, "radius r1")};
  const Sphere s2{c2, host::read_radius(call, 5, "radius r2")};
  const Sphere s3{c3, host::read_radius(call, 6, "radius r3")};

  SlabFaces faces;
  if (!slab_tangent_triangles(s1, s2, s3, faces)) {
    call.refuse("noTangentPlane",
                "the three spheres have no two common tangent planes: their centres are "
                "collinear, or their radii change by 1 or more per unit of length across the "
                "centres' plane (the slope of the linear r with r(ci) = ri is at least 1)");
  }
  write_triangle(faces.f, call.make_output(1, 3, 3));
  if (call.output_count() > 1) write_triangle(faces.g, call.make_output(2, 3, 3));
}

}  // namespace

HULLKIT_MODULE(slabfaces, slabfaces_body)
