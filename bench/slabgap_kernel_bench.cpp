// The slab distance kernel alone over N points, the floor for the slabgap
// module. Uses the slab and points of slabgap_bench.m (unequal radii, true
// tangent triangles, points around the slab). Prints
// "N batch_ns_per_point single_point_ns_per_point": the batch kernel the
// module calls, and the single-point kernel in a loop for comparison.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "best_time.h"
#include "geometry/slab_distance_batch.h"
#include "geometry/slab_projection.h"

using namespace hullkit;

int main() {
  // The slab of slabgap_bench.m: centres, radii and tangent-triangle vertices.
  const Vec3 c1{0, 0, 0}, c2{3, 0.5, 0.3}, c3{0.5, 2.5, -0.2};
  const double r1 = 1, r2 = 0.4, r3 = 0.6;
  const Vec3 n[2] = {{0.065324439994709091, 0.22471372941643319, 0.97223271769218711},
                     {0.29142378415682996, 0.025214308096914731, -0.95626168839649084}};
  auto tangent = [](const Vec3& c, double r, const Vec3& u) {
    return Vec3{c.x + r * u.x, c.y + r * u.y, c.z + r * u.z};
  };
  const Vec3 f1 = tangent(c1, r1, n[0]), f2 = tangent(c2, r2, n[0]), f3 = tangent(c3, r3, n[0]);
  const Vec3 g1 = tangent(c1, r1, n[1]), g2 = tangent(c2, r2, n[1]), g3 = tangent(c3, r3, n[1]);
  const SlabFaces faces{{f1, f2, f3}, {g1, g2, g3}, {}};
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> coordinate(-2, 4);
  for (std::size_t count : {std::size_t{1000}, std::size_t{100000}, std::size_t{1000000}}) {
    std::vector<double> points(3 * count), out(count);
    for (double& x : points) x = coordinate(random);
    const int repeats = count < 100000 ? 2000 : (count < 1000000 ? 20 : 5);
    auto best_of = [&](auto&& run) { return best_ns_per_item(repeats, count, run); };
    const double batch = best_of([&] {
      const SlabGeometry slab = prepare_slab({c1, r1}, {c2, r2}, {c3, r3}, faces);
      slab_signed_distances(slab, points.data(), count, out.data());
    });
    const double single = best_of([&] {
      const SlabGeometry slab = prepare_slab({c1, r1}, {c2, r2}, {c3, r3}, faces);
      for (std::size_t i = 0; i < count; ++i) {
        const Vec3 p{points[3 * i], points[3 * i + 1], points[3 * i + 2]};
        out[i] = slab_signed_distance(slab, p);
      }
    });
    volatile double sink = out[count / 2];
    (void)sink;
    std::printf("%zu %.3f %.3f\n", count, batch, single);
  }
}
