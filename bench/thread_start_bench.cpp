// What a call pays for its threads: a loop of T chunks on T threads, each
// chunk 100 us of busy work, timed from the call to its return; the cost is
// that time less 100 us (the last thread's start, and the join). Ours
// (host/parallel_for, its pool) beside two peers run in the same process:
// T - 1 std::threads started and joined by the call (as the modules did
// before the pool), and an OpenMP parallel region (the compiler's own pool).
// Each back to back (the next call at once) and after 2 ms idle (workers
// asleep). Prints a markdown table of medians and of the peers' cost over
// ours, in microseconds. On a shared machine a worker may find no free CPU:
// a chunk then waits for one (some 100 us here), whatever the way.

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

// Costs (time less kWork, us) of `repeats` calls of run(T), appended to
// `costs`; `idle` sleeps between the calls.
void add_costs(int threads, bool idle, int repeats, const std::function<void(int)>& run,
               std::vector<double>& costs) {
  for (int r = 0; r < repeats; ++r) {
    if (idle) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto start = Clock::now();
    run(threads);
    costs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start - kWork).count());
  }
}

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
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
  // The ways take turns in rounds of a few dozen calls, so that all meet
  // the same load of a shared machine; between turns a pause lets the
  // previous way's threads stop spinning (OpenMP's spin for milliseconds).
  const std::function<void(int)> ways[] = {ours, fresh_threads, openmp};
  std::vector<double> cost[3];
  for (int threads : counts) {
    for (bool idle : {false, true}) {
      std::vector<double> samples[3];
      for (int round = 0; round < 8; ++round) {
        for (int way = 0; way < 3; ++way) {
          std::this_thread::sleep_for(std::chrono::milliseconds(30));
          ways[way](threads);  // a first call, untimed: threads now exist
          add_costs(threads, idle, idle ? 20 : 50, ways[way], samples[way]);
        }
      }
      for (int way = 0; way < 3; ++way) cost[way].push_back(median(samples[way]));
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
