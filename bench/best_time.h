#pragma once
// Timing for the kernel benchmarks: the best of several runs, per item.

#include <algorithm>
#include <chrono>
#include <cstddef>

// Runs run() `repeats` times and returns the fastest run's nanoseconds
// divided by `items`.
template <class Run>
double best_ns_per_item(int repeats, std::size_t items, Run&& run) {
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const auto stop = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::nano>(stop - start).count() / items);
  }
  return best;
}
