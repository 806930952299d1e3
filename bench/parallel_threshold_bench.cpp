// Where a second thread starts to pay: for each batch kernel, the time of
// 2 C items on one thread against the same items cut into two chunks of C
// on two threads (parallel_for, its worker kept between the calls),
// for chunk sizes C from small to large, outputs in fresh memory each time
// as the host hands them over. The modules' chunk sizes are chosen from
// this: the smallest C at which two threads are clearly faster.
//
// Prints "kernel C one_thread_us two_threads_us ratio" lines (what the
// threads themselves cost a call: bench/thread_start_bench).

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "geometry/capsule_distance_batch.h"
#include "geometry/slab_distance_batch.h"
#include "geometry/slab_projection.h"
#include "host/parallel_for.h"
#include "imaging/envelope_transform.h"

using namespace hullkit;

namespace {

// Fresh pages, as a new output of the host has: mapped and never touched.
struct FreshBuffer {
  explicit FreshBuffer(std::size_t count) : bytes(std::max<std::size_t>(count, 1) * sizeof(double)) {
    data = static_cast<double*>(
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  }
  ~FreshBuffer() { munmap(data, bytes); }
  std::size_t bytes;
  double* data;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of `repeats` of run(out) with a fresh output of `count` doubles.
double best_us(std::size_t count, int repeats, const std::function<void(double*)>& run) {
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    FreshBuffer out(count);
    const auto start = std::chrono::steady_clock::now();
    run(out.data);
    best = std::min(best, seconds_since(start));
  }
  return best * 1e6;
}

const std::function<bool()> no_interrupt = [] { return false; };

// items: how many output doubles a range [begin, end) of the loop writes per item
void compare(const char* name, std::int64_t items_per_output,
             const std::function<void(double*, std::int64_t, std::int64_t)>& kernel,
             std::int64_t smallest, std::int64_t largest) {
  for (std::int64_t c = smallest; c <= largest; c *= 2) {
    const std::size_t outputs = static_cast<std::size_t>(2 * c * items_per_output);
    const int repeats = 15;
    const double one = best_us(outputs, repeats, [&](double* out) { kernel(out, 0, 2 * c); });
    const double two = best_us(outputs, repeats, [&](double* out) {
      host::parallel_for(2, 2 * c, c, no_interrupt,
                         [&](int, std::int64_t b, std::int64_t e) { kernel(out, b, e); });
    });
    std::printf("%-22s %9lld %10.1f %10.1f %6.2f\n", name, static_cast<long long>(c), one, two,
                one / two);
  }
}

}  // namespace

int main() {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> coordinate(-3, 3);
  const std::size_t most = std::size_t{1} << 20;
  std::vector<double> points(3 * most);
  for (double& x : points) x = coordinate(random);

  std::printf("%-22s %9s %10s %10s %6s\n", "kernel", "chunk", "1 thread", "2 threads", "ratio");
  const double c1[3] = {0, 0, 0}, c2[3] = {2, 1, 0};
  compare("capsulegap (points)", 1,
          [&](double* out, std::int64_t b, std::int64_t e) {
            capsule_signed_distances(c1, c2, 1.5, 0.5, points.data() + 3 * b, 3,
                                     static_cast<std::size_t>(e - b), out + b);
          },
          256, 1 << 16);
  const Vec3 s1{0, 0, 0}, s2{3, 0.5, 0.3}, s3{0.5, 2.5, -0.2};
  auto shifted = [](const Vec3& p, double by) { return Vec3{p.x, p.y, p.z + by}; };
  const SlabFaces faces{{shifted(s1, 1), shifted(s2, 1), shifted(s3, 1)},
                        {shifted(s1, -1), shifted(s2, -1), shifted(s3, -1)},
                        {}};
  const SlabGeometry slab = prepare_slab({s1, 1}, {s2, 1}, {s3, 1}, faces);
  compare("slabgap (points)", 1,
          [&](double* out, std::int64_t b, std::int64_t e) {
            slab_signed_distances(slab, points.data() + 3 * b, static_cast<std::size_t>(e - b),
                                  out + b);
          },
          64, 1 << 14);
  // The distance transform's passes on a 2048-row image at half density:
  // the column pass per column, the row pass per row block of a
  // 2048-column image.
  const std::int64_t side = 2048;
  std::vector<double> image(static_cast<std::size_t>(side * side));
  std::uniform_real_distribution<double> unit(0, 1);
  for (double& x : image) x = unit(random) < 0.5 ? 1.0 : 0.0;
  compare("envelope columns", side,
          [&](double* out, std::int64_t b, std::int64_t e) {
            envelope_column_pass(image.data(), side, 0.5, b, e, out, nullptr);
          },
          1, 512);
  {
    // The row pass runs in place over the column gaps, copied in untimed.
    std::vector<double> gaps(image.size()), work(image.size());
    envelope_column_pass(image.data(), side, 0.5, 0, side, gaps.data(), nullptr);
    std::vector<TransformWorkspace> workspaces(2);
    for (auto& w : workspaces) init_workspace(w, side, side, false);
    for (std::int64_t c = 1; c <= 128; c *= 2) {
      double best[2] = {1e300, 1e300};
      for (int r = 0; r < 15; ++r) {
        for (int threads = 1; threads <= 2; ++threads) {
          work = gaps;
          const auto start = std::chrono::steady_clock::now();
          host::parallel_for(threads, 2 * c, threads == 1 ? 2 * c : c, no_interrupt,
                             [&](int worker, std::int64_t b, std::int64_t e) {
                               envelope_row_pass(workspaces[worker], b, e, work.data(), nullptr);
                             });
          best[threads - 1] = std::min(best[threads - 1], seconds_since(start));
        }
      }
      std::printf("%-22s %9lld %10.1f %10.1f %6.2f\n", "envelope row blocks", static_cast<long long>(c),
                  best[0] * 1e6, best[1] * 1e6, best[0] / best[1]);
    }
  }

  return 0;
}
