// What a call pays for its threads: a loop of T chunks on T threads, each
// chunk 100 us of busy work, timed from the call to its return; the cost is
// that time less 100 us (the last thread's start, and the join). Ours
// (host/parallel_for, its pool) beside two peers run in the same process:
// T - 1 std::threads started and joined by the call (as the modules did
// before the pool), and an OpenMP parallel region (the compiler's own pool).
// Each back to back (the next call at once) and after 2 ms idle (workers
// asleep). Prints a markdown table of medians and of the peers' cost over
// ours, in microseconds.

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "host/parallel_for.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWork = std::chrono::microseconds(100);

void busy_work() {
  const auto end = Clock::now() + kWork;
  while (Clock::now() < end) {
  }
}

// Median over `repeats` calls of run(T) of its time less kWork, in us;
// `idle` sleeps between the calls.
double median_cost(int threads, bool idle, const std::function<void(int)>& run) {
  const int repeats = idle ? 150 : 400;
  std::vector<double> costs;
  for (int r = 0; r < repeats; ++r) {
    if (idle) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto start = Clock::now();
    run(threads);
    costs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start - kWork).count());
  }
  std::nth_element(costs.begin(), costs.begin() + repeats / 2, costs.end());
  return costs[static_cast<std::size_t>(repeats / 2)];
}

void ours(int threads) {
  hullkit::host::parallel_for(threads, threads, 1, [] { return false; },
                              [](int, std::int64_t, std::int64_t) { busy_work(); });
}

void fresh_threads(int threads) {
  std::vector<std::thread> workers;
  for (int k = 1; k < threads; ++k) workers.emplace_back(busy_work);
  busy_work();
  for (std::thread& worker : workers) worker.join();
}

void openmp(int threads) {
#pragma omp parallel num_threads(threads)
  busy_work();
}

}  // namespace

int main() {
  const int all = hullkit::host::thread_count();
  std::vector<int> counts;
  for (int threads : {2, 4, 8, all}) {
    if (threads <= all && (counts.empty() || threads > counts.back())) counts.push_back(threads);
  }
  // cost[way][row]: each way measured alone, OpenMP last (its threads
  // spin for milliseconds after each region), with a pause between ways
  // so that no pool of the previous one is still spinning.
  const std::function<void(int)> ways[] = {ours, fresh_threads, openmp};
  std::vector<double> cost[3];
  for (int way = 0; way < 3; ++way) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int threads : counts) {
      ways[way](threads);  // a first call, untimed, so that a pool exists
      for (bool idle : {false, true}) cost[way].push_back(median_cost(threads, idle, ways[way]));
    }
  }
  std::printf("| threads | calls | ours, us | fresh threads, us | OpenMP, us | fresh / ours | OpenMP / ours |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  std::size_t row = 0;
  for (int threads : counts) {
    for (bool idle : {false, true}) {
      const double a = cost[0][row], b = cost[1][row], c = cost[2][row];
      std::printf("| %d | %s | %.1f | %.1f | %.1f | %.1f | %.1f |\n", threads,
                  idle ? "after 2 ms idle" : "back to back", a, b, c, b / std::max(a, 0.1),
                  c / std::max(a, 0.1));
      ++row;
    }
  }
  return 0;
}
