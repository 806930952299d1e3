// The capsule distance kernel alone over N points in 3-D, the floor for the
// capsulegap module: its batch form, as the module calls it, and the
// single-point form in a plain loop. Prints "N batch_ns single_ns" lines.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "best_time.h"
#include "geometry/capsule_distance.h"
#include "geometry/capsule_distance_batch.h"

int main() {
  const double c1[3] = {0, 0, 0}, c2[3] = {2, 1, 0};
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> coordinate(-3, 3);
  for (std::size_t n : {std::size_t{1000}, std::size_t{100000}, std::size_t{1000000}}) {
    std::vector<double> points(3 * n), out(n);
    for (double& x : points) x = coordinate(random);
    const int repeats = n < 100000 ? 2000 : (n < 1000000 ? 20 : 5);
    auto best_of = [&](auto&& run) {
      const double best = best_ns_per_item(repeats, n, run);
      volatile double sink = out[n / 2];
      (void)sink;
      return best;
    };
    const double batch = best_of([&] {
      hullkit::capsule_signed_distances(c1, c2, 1.5, 0.5, points.data(), 3, n, out.data());
    });
    const double single = best_of([&] {
      for (std::size_t i = 0; i < n; ++i) {
        out[i] = hullkit::capsule_signed_distance(c1, c2, 1.5, 0.5, points.data() + 3 * i, 3);
      }
    });
    std::printf("%zu %.3f %.3f\n", n, batch, single);
  }
  return 0;
}
