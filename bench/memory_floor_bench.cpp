// The memory floor of a transform: the time to read an input of
// `in_bytes` per element once and write outputs of `out_bytes` per element
// once into fresh pages (mapped, never touched, large pages asked for as
// the modules ask for them), on the threads the modules use (parallel_for,
// HULLKIT_NUM_THREADS or every CPU), in chunks of 32768 elements. A
// transform cannot be faster than this on the same machine and threads.
//
// usage: memory_floor_bench <elements> <in_bytes> <out_bytes> [repeats]
// Prints: "floor elements in_bytes out_bytes ns_per_element" (the best of
// the repeats).

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/fresh_pages.h"
#include "host/parallel_for.h"

namespace {

struct FreshBytes {
  explicit FreshBytes(std::size_t count) : bytes(std::max<std::size_t>(count, 1)) {
    data = static_cast<unsigned char*>(
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (data == MAP_FAILED) std::exit(2);
    hullkit::host::prefer_large_pages_of(data, bytes);
  }
  ~FreshBytes() { munmap(data, bytes); }
  FreshBytes(const FreshBytes&) = delete;
  FreshBytes& operator=(const FreshBytes&) = delete;
  std::size_t bytes;
  unsigned char* data;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: memory_floor_bench elements in_bytes out_bytes [repeats]\n");
    return 1;
  }
  const auto elements = static_cast<std::int64_t>(std::atoll(argv[1]));
  const int in_bytes = std::atoi(argv[2]), out_bytes = std::atoi(argv[3]);
  const int repeats = argc > 4 ? std::atoi(argv[4]) : 5;
  std::vector<unsigned char> input(static_cast<std::size_t>(elements * in_bytes), 1);
  constexpr std::int64_t chunk = 32768;
  const int threads = hullkit::host::threads_for(elements, chunk);
  double best = 1e300;
  volatile std::uint64_t sink = 0;
  for (int r = 0; r < repeats; ++r) {
    FreshBytes output(static_cast<std::size_t>(elements * out_bytes));
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(threads), 0);
    const auto start = std::chrono::steady_clock::now();
    hullkit::host::parallel_for(
        threads, elements, chunk, [] { return false; },
        [&](int worker, std::int64_t first, std::int64_t last) {
          std::uint64_t sum = 0;
          const unsigned char* in = input.data() + first * in_bytes;
          const std::int64_t in_count = (last - first) * in_bytes;
          for (std::int64_t i = 0; i + 8 <= in_count; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, in + i, 8);
            sum += word;
          }
          if (in_count < 8 && in_count > 0) sum += in[0];
          std::memset(output.data + first * out_bytes, 0x5a,
                      static_cast<std::size_t>((last - first) * out_bytes));
          sums[static_cast<std::size_t>(worker)] += sum;
        });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, seconds);
    for (std::uint64_t s : sums) sink = sink + s;
  }
  std::printf("floor %lld %d %d %.3f\n", static_cast<long long>(elements), in_bytes, out_bytes,
              best / static_cast<double>(elements) * 1e9);
  return 0;
}
