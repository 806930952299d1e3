// distances = slabgap(c1, c2, c3, r1, r2, r3, f1, f2, f3, g1, g2, g3, points)
//
// Signed distances of the 3 × N points (one per column) to the Slab of the
// spheres (c1, r1), (c2, r2), (c3, r3) with tangent triangles (f1, f2, f3)
// and (g1, g2, g3): an N × 1 column, negative inside.

#include <cstddef>

#include "geometry/slab_distance_batch.h"
#include "geometry/slab_projection.h"
#include "host/module_entry.h"
#include "host/fresh_pages.h"
#include "host/parallel_call.h"
#include "host/shape_arguments.h"

using namespace hullkit;

namespace {

void slabgap_body(host::GatewayCall& call) {
  call.require_inputs(
      13, "distances = slabgap(c1, c2, c3, r1, r2, r3, f1, f2, f3, g1, g2, g3, points)");
  call.allow_outputs(1);
  // Radii are taken as they come (slabgap checks no geometry).
  const Vec3 c1 = host::read_point(call, 1, "centre c1");
  const Vec3 c2 = host::read_point(call, 2, "centre c2");
  const Vec3 c3 = host::read_point(call, 3, "centre c3");
  const Sphere s1{c1, call.scalar(4, "radius r1")};
  const Sphere s2{c2, call.scalar(5, "radius r2")};
  const Sphere s3{c3, call.scalar(6, "radius r3")};
  SlabFaces faces{};
  faces.f[0] = host::read_point(call, 7, "first tangent triangle, vertex f1");
  faces.f[1] = host::read_point(call, 8, "first tangent triangle, vertex f2");
  faces.f[2] = host::read_point(call, 9, "first tangent triangle, vertex f3");
  faces.g[0] = host::read_point(call, 10, "second tangent triangle, vertex g1");
  faces.g[1] = host::read_point(call, 11, "second tangent triangle, vertex g2");
  faces.g[2] = host::read_point(call, 12, "second tangent triangle, vertex g3");
  const double* points = call.matrix_with_rows(13, "query points", 3, "");
  const std::size_t n = call.columns(13);

  const SlabGeometry slab = prepare_slab(s1, s2, s3, faces);
  // Chunks of 512 points (some 33 us of work): a second thread pays from
  // chunks of some 64 points on (bench/parallel_threshold_bench). A call
  // of more than one chunk takes a worker per chunk.
  constexpr std::size_t kChunk = 512;
  double* distances = call.make_column(1, n);
  host::prefer_large_pages(distances, n);
  host::parallel_over(call, n, kChunk, [&](int, std::size_t begin, std::size_t end) {
    slab_signed_distances(slab, points + 3 * begin, end - begin, distances + begin);
  });
}

}  // namespace

HULLKIT_MODULE(slabgap, slabgap_body)
