// A loadable module holding its own copy of the loop and its pool, as every
// host module does: the test loads it, runs loops and unloads it.

#include <atomic>
#include <cstdint>

#include "host/parallel_for.h"

// Sums 0 .. count - 1 over `threads` threads in chunks of 1000 and says
// whether the sum is right; -1 when the loop failed.
extern "C" __attribute__((visibility("default"))) int pool_module_loop(int threads,
                                                                       std::int64_t count) {
  std::atomic<std::int64_t> sum{0};
  try {
    hullkit::host::parallel_for(threads, count, 1000, [] { return false; },
                                [&](int, std::int64_t begin, std::int64_t end) {
                                  std::int64_t part = 0;
                                  for (std::int64_t i = begin; i < end; ++i) part += i;
                                  sum += part;
                                });
  } catch (...) {
    return -1;
  }
  return sum.load() == count * (count - 1) / 2 ? 1 : 0;
}
