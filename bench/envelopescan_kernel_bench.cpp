// Kernel-only timing of envelopescan's transform on one thread, without the
// host: the plan the module makes for the image (DistancePlan of
// envelope_problem, so the order of passes it chooses, rows first or by
// axis) and every pass of it in turn. ns per pixel for square images of
// several sizes and feature densities, with and without the index output,
// and peak resident memory beyond the image and the outputs (VmHWM of this
// process, measured in a fresh process per image by the calling script).
//
// usage: envelopescan_kernel_bench <side> <density> [repeats]
//   density 0 means a single feature pixel at (side/3, side/2).
// Prints: side density ns/px(distance+index) ns/px(distance) extra-bytes/px
// checksum, then the orders of the two plans ("rows" or "axes").

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "imaging/distance_transform.h"
#include "imaging/envelope_transform.h"

namespace {

long peak_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

double* touched(std::size_t count) {
  // malloc, as the host's own allocator does; touched so that first-touch
  // page faults of the outputs are not counted against the transform.
  auto* p = static_cast<double*>(std::malloc(count * sizeof(double)));
  if (p == nullptr) std::exit(2);
  std::memset(p, 0x7f, count * sizeof(double));  // not 0: malloc+memset(0) may become calloc
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s side density [repeats]\n", argv[0]);
    return 1;
  }
  const long side = std::atol(argv[1]);
  const double density = std::atof(argv[2]);
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 3;
  const std::size_t count = static_cast<std::size_t>(side) * side;
  double* image = touched(count);
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> unit(0, 1);
  if (density == 0) {
    for (std::size_t p = 0; p < count; ++p) image[p] = 0.0;
    image[side / 3 + side * (side / 2)] = 1.0;
  } else {
    for (std::size_t p = 0; p < count; ++p) image[p] = unit(rng) < density ? 1.0 : 0.0;
  }
  double* distance = touched(count);
  double* index = touched(count);
  const long before = peak_kib();

  double best[2] = {1e300, 1e300};
  const char* order[2] = {"", ""};
  for (int with_index = 1; with_index >= 0; --with_index) {
    for (int k = 0; k < repeats; ++k) {
      // the plan and its scratch as the module makes them on each call
      const auto start = std::chrono::steady_clock::now();
      const hullkit::DistancePlan plan(hullkit::envelope_problem(side, side, 0.5, with_index != 0));
      hullkit::distance_transform(plan, {image, distance, with_index ? index : nullptr});
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (seconds < best[with_index]) best[with_index] = seconds;
      order[with_index] = plan.rows_first() ? "rows" : "axes";
    }
  }
  const long after = peak_kib();
  std::printf("%ld %g %.3f %.3f %.4f %.17g %s %s\n", side, density, best[1] / count * 1e9,
              best[0] / count * 1e9, (after - before) * 1024.0 / count, distance[count - 1] + index[0],
              order[1], order[0]);
  std::free(image);
  std::free(distance);
  std::free(index);
  return 0;
}
