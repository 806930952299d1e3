// What a call pays for its threads: a loop of T chunks on T threads, each
// chunk 100 us of busy work, timed from the call to its return; the cost is
// that time less 100 us (the last thread's start, and the join). Ours
// (host/parallel_for, its pool) beside two peers run in the same process:
// T - 1 std::threads started and joined by the call (as the modules did
// before the pool), and an OpenMP parallel region (the compiler's own pool)
// twice: as it comes (its workers spin for a while after a region, so they
// burn CPU between calls) and with OMP_WAIT_POLICY=passive (they sleep at
// once, as ours do). The passive pool runs in a child process, since the
// policy is read once at start; the parent hands it its turns over a pipe.
// Each back to back (the next call at once) and after 2 ms idle (workers
// asleep). Prints a markdown table of medians and of the peers' cost over
// ours, in microseconds. On a shared machine a worker may find no free CPU:
// a chunk then waits for one (some 100 us here), whatever the way.

#include <omp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The passive OpenMP pool: a child process reading turns "T idle repeats"
// on its standard input and answering with the costs on one line.
int serve_openmp() {
  int threads = 0, idle = 0, repeats = 0;
  while (std::scanf("%d %d %d", &threads, &idle, &repeats) == 3) {
    std::vector<double> costs;
    add_costs(threads, idle != 0, repeats, openmp, costs);
    for (double c : costs) std::printf("%.3f ", c);
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}

// The parent's end of the passive pool's pipes; started before any thread.
struct PassiveOpenmp {
  FILE* to = nullptr;
  FILE* from = nullptr;
  pid_t pid = -1;

  explicit PassiveOpenmp(const char* self) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(down[0], 0);
      dup2(up[1], 1);
      close(down[1]);
      close(up[0]);
      setenv("OMP_WAIT_POLICY", "passive", 1);
      execl(self, self, "--serve-openmp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(down[0]);
    close(up[1]);
    to = fdopen(down[1], "w");
    from = fdopen(up[0], "r");
  }
  ~PassiveOpenmp() {
    if (to) std::fclose(to);
    if (from) std::fclose(from);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }

  void add_costs(int threads, bool idle, int repeats, std::vector<double>& costs) {
    std::fprintf(to, "%d %d %d\n", threads, idle ? 1 : 0, repeats);
    std::fflush(to);
    for (int r = 0; r < repeats; ++r) {
      double c = 0;
      if (std::fscanf(from, "%lf", &c) != 1) {
        std::fprintf(stderr, "thread_start_bench: the passive OpenMP child stopped\n");
        std::exit(1);
      }
      costs.push_back(c);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--serve-openmp") == 0) return serve_openmp();
  PassiveOpenmp passive("/proc/self/exe");
  if (!passive.to || !passive.from) {
    std::fprintf(stderr, "thread_start_bench: cannot start the passive OpenMP child\n");
    return 1;
  }
  const int all = hullkit::host::thread_count();
  std::vector<int> counts;
  for (int threads : {2, 4, 8, all}) {
    if (threads <= all && (counts.empty() || threads > counts.back())) counts.push_back(threads);
  }
  // The ways take turns in rounds of a few dozen calls, so that all meet
  // the same load of a shared machine; between turns a pause lets the
  // previous way's threads stop spinning (OpenMP's spin for milliseconds).
  const std::function<void(int)> ways[] = {ours, fresh_threads, openmp};
  std::vector<double> cost[4];
  for (int threads : counts) {
    for (bool idle : {false, true}) {
      std::vector<double> samples[4];
      const int repeats = idle ? 20 : 50;
      for (int round = 0; round < 8; ++round) {
        for (int way = 0; way < 3; ++way) {
          std::this_thread::sleep_for(std::chrono::milliseconds(30));
          ways[way](threads);  // a first call, untimed: threads now exist
          add_costs(threads, idle, repeats, ways[way], samples[way]);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::vector<double> first;
        passive.add_costs(threads, false, 1, first);  // untimed, as above
        passive.add_costs(threads, idle, repeats, samples[3]);
      }
      for (int way = 0; way < 4; ++way) cost[way].push_back(median(samples[way]));
    }
  }
  std::printf("| threads | calls | ours, us | fresh threads, us | OpenMP, us | OpenMP passive, us | fresh / ours | OpenMP / ours | OpenMP passive / ours |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  std::size_t row = 0;
  for (int threads : counts) {
    for (bool idle : {false, true}) {
      const double a = cost[0][row], b = cost[1][row], c = cost[2][row], d = cost[3][row];
      const double base = std::max(a, 0.1);
      std::printf("| %d | %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f |\n", threads,
                  idle ? "after 2 ms idle" : "back to back", a, b, c, d, b / base, c / base,
                  d / base);
      ++row;
    }
  }
  return 0;
}
