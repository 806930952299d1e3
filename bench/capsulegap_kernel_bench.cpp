// The capsule distance kernel alone over N points, the floor for the
// capsulegap module: its batch form, as the module calls it, and the
// single-point form in a plain loop, in 3-D (the modules' dimension) and in
// 5 and 8 dimensions (the form for any dimension). Prints
// "d N batch_ns single_ns" lines.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "best_time.h"
#include "geometry/capsule_distance.h"
#include "geometry/capsule_distance_batch.h"

namespace {

struct Size {
  std::size_t d, n;
};

}  // namespace

int main() {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> coordinate(-3, 3);
  const Size sizes[] = {{3, 1000}, {3, 100000}, {3, 1000000}, {5, 100000}, {8, 100000}};
  for (const Size& size : sizes) {
    const std::size_t d = size.d, n = size.n;
    // the axis (2, 1, 0, ...), a quarter in every further coordinate
    std::vector<double> c1(d, 0.0), c2(d, 0.25);
    c2[0] = 2, c2[1] = 1;
    if (d == 3) c2[2] = 0;
    std::vector<double> points(d * n), out(n);
    for (double& x : points) x = coordinate(random);
    const int repeats = n < 100000 ? 2000 : (n < 1000000 ? 20 : 5);
    auto best_of = [&](auto&& run) {
      const double best = best_ns_per_item(repeats, n, run);
      volatile double sink = out[n / 2];
      (void)sink;
      return best;
    };
    const double batch = best_of([&] {
      hullkit::capsule_signed_distances(c1.data(), c2.data(), 1.5, 0.5, points.data(), d, n,
                                        out.data());
    });
    const double single = best_of([&] {
      for (std::size_t i = 0; i < n; ++i) {
        out[i] = hullkit::capsule_signed_distance(c1.data(), c2.data(), 1.5, 0.5,
                                                  points.data() + d * i, d);
      }
    });
    std::printf("%zu %zu %.3f %.3f\n", d, n, batch, single);
  }
  return 0;
}
