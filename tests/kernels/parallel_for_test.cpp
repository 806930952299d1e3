// The loop helper of the modules: every chunk once, cut the same way for
// every thread count; the thread count from HULLKIT_NUM_THREADS or the
// affinity mask; exceptions and interrupts reach the calling thread only
// after every worker has stopped; the query is asked on the calling thread
// alone; a fork after a threaded call works.

#include "host/parallel_for.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace hullkit::host {
namespace {

using std::int64_t;

// Sets HULLKIT_NUM_THREADS for the scope (unset for nullptr), restoring it.
class ThreadsVariable {
 public:
  explicit ThreadsVariable(const char* value) {
    const char* old = std::getenv("HULLKIT_NUM_THREADS");
    // Kept apart from old_ because a variable set to the empty string must come back as empty, not
    // as unset.
    had_ = old != nullptr;
    // Copied before the change below: the pointer from getenv may no longer be valid once setenv
    // or unsetenv has run.
    if (had_) old_ = old;
    if (value != nullptr) {
      setenv("HULLKIT_NUM_THREADS", value, 1);
    } else {
      unsetenv("HULLKIT_NUM_THREADS");
    }
  }
  ~ThreadsVariable() {
    if (had_) {
      setenv("HULLKIT_NUM_THREADS", old_.c_str(), 1);
    } else {
      unsetenv("HULLKIT_NUM_THREADS");
    }
  }

 private:
  bool had_ = false;
  std::string old_;
};

const auto no_interrupt = [] { return false; };

TEST(ParallelFor, EveryChunkOnceCutAloneByCountAndChunk) {
  const int all = thread_count();
  // The pairs cover no items, less than one chunk, exact multiples and a short last chunk: 5 items
  // in chunks of 4 are cut as [0, 4) and [4, 5).
  for (auto [count, chunk] : {std::pair<int64_t, int64_t>{0, 4}, {1, 4}, {4, 4}, {5, 4},
                              {1000, 7}, {1000, 1000}, {999, 1}, {3, 100}}) {
    for (int threads : {1, 2, 3, 7, all, 64}) {
      std::mutex mutex;
      std::vector<std::tuple<int64_t, int64_t>> seen;
      std::set<int> workers;
      parallel_for(threads, count, chunk, no_interrupt, [&](int worker, int64_t begin, int64_t end) {
        // Bodies run at the same time on several threads, and both containers are shared.
        std::lock_guard<std::mutex> lock(mutex);
        seen.emplace_back(begin, end);
        workers.insert(worker);
      });
      // Chunks finish in any order, so they are sorted before the comparison. A vector keeps
      // duplicates, so a chunk run twice would show as well as a missing one.
      std::sort(seen.begin(), seen.end());
      std::vector<std::tuple<int64_t, int64_t>> cut;
      for (int64_t b = 0; b < count; b += chunk) cut.emplace_back(b, std::min(count, b + chunk));
      EXPECT_EQ(seen, cut) << count << " items in chunks of " << chunk << ", " << threads
                           << " threads";
      for (int w : workers) {
        EXPECT_GE(w, 0);
        EXPECT_LT(w, std::max(1, threads));
      }
    }
  }
}

TEST(ParallelFor, WorkerZeroIsTheCallingThread) {
  const auto caller = std::this_thread::get_id();
  // The flags only ever go from false to true, so the bodies can set them without a lock.
  std::atomic<bool> other_thread_seen{false}, worker_zero_elsewhere{false};
  parallel_for(4, 400, 1, no_interrupt, [&](int worker, int64_t, int64_t) {
    const bool here = std::this_thread::get_id() == caller;
    if (worker == 0 && !here) worker_zero_elsewhere = true;
    if (!here) other_thread_seen = true;
    // Stretches the 400 chunks to about 20 ms of work in all, so that the calling thread cannot
    // finish them before another thread has started.
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  });
  EXPECT_FALSE(worker_zero_elsewhere);
  EXPECT_TRUE(other_thread_seen) << "four threads asked for, only the calling one ran";
}

TEST(ParallelFor, ThreadCountFromTheVariableOrTheAffinityMask) {
  cpu_set_t original;
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  int first_two = 0;
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0; cpu < CPU_SETSIZE && first_two < 2; ++cpu) {
    if (CPU_ISSET(cpu, &original)) CPU_SET(cpu, &two), ++first_two;
  }
  // Skipped where the process has a single CPU or may not change its mask; the cases below do not
  // depend on it.
  if (first_two == 2 && sched_setaffinity(0, sizeof two, &two) == 0) {
    ThreadsVariable unset(nullptr);
    EXPECT_EQ(thread_count(), 2) << "unset: the CPUs of the affinity mask";
    // Put back before the cases below, which expect the CPU count of the original mask.
    sched_setaffinity(0, sizeof original, &original);
  }
  const int cpus = CPU_COUNT(&original);
  struct Case {
    const char* value;
    int expected;
  };
  // 1 to 1024 are taken as they stand; an empty value, zero, a negative number, trailing text,
  // 1025 and a number too large for an integer all fall back to the CPU count.
  for (const Case& c : {Case{"3", 3}, Case{"1", 1}, Case{"1024", 1024}, Case{nullptr, cpus},
                        Case{"", cpus}, Case{"0", cpus}, Case{"-2", cpus}, Case{"4x", cpus},
                        Case{"1025", cpus}, Case{"99999999999999999999", cpus}}) {
    ThreadsVariable variable(c.value);
    EXPECT_EQ(thread_count(), c.expected) << (c.value ? c.value : "(unset)");
  }
  ThreadsVariable seven("7");
  // 100 chunks, so the variable's 7 is the limit.
  EXPECT_EQ(threads_for(1000, 10), 7);
  EXPECT_EQ(threads_for(20, 10), 2) << "two chunks: two threads";
  // 61 items in chunks of 10 round up to 7 chunks, the last holding one item.
  EXPECT_EQ(threads_for(61, 10), 7) << "seven chunks: one thread each";
  EXPECT_EQ(threads_for(60, 10), 6);
  EXPECT_EQ(threads_for(10, 10), 1) << "one chunk: the calling thread alone";
  EXPECT_EQ(threads_for(0, 10), 1);
}

// Counts bodies running, to show none runs once parallel_for has returned.
struct InFlight {
  std::atomic<int> running{0};
  struct Scope {
    std::atomic<int>& n;
    explicit Scope(std::atomic<int>& counter) : n(counter) { ++n; }
    // Runs during unwinding too, so a body that throws is no longer counted once its exception has
    // left it.
    ~Scope() { --n; }
  };
};

TEST(ParallelFor, AnExceptionInAWorkerReachesTheCallerAfterEveryThreadStopped) {
  const auto caller = std::this_thread::get_id();
  // Two exception types, so that a rethrow that lost the type or the message would be noticed.
  for (bool memory : {true, false}) {
    InFlight flight;
    std::atomic<int64_t> chunks_run{0};
    auto body = [&](int, int64_t begin, int64_t) {
      InFlight::Scope scope(flight.running);
      ++chunks_run;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      // a chunk that a worker runs fails
      if (begin >= 40 && std::this_thread::get_id() != caller) {
        if (memory) throw std::bad_alloc();
        throw std::runtime_error("worker failed");
      }
    };
    bool caught = false;
    try {
      parallel_for(6, 100000, 1, no_interrupt, body);
    } catch (const std::bad_alloc&) {
      // True only if the type matches this round; if nothing is thrown, it stays false and the
      // check below fails.
      caught = memory;
    } catch (const std::runtime_error& e) {
      caught = !memory && std::string(e.what()) == "worker failed";
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(flight.running.load(), 0) << "a body still ran after the call returned";
    // With 100000 chunks to run, a total under 1000 shows that the remaining ones were abandoned.
    EXPECT_LT(chunks_run.load(), 1000) << "the others went on after the failure";
  }
}

TEST(ParallelFor, AnInterruptStopsEveryThreadAndIsAskedOnTheCallingThreadOnly) {
  const auto caller = std::this_thread::get_id();
  InFlight flight;
  std::atomic<bool> asked_elsewhere{false};
  std::atomic<int64_t> chunks_run{0};
  const auto start = std::chrono::steady_clock::now();
  auto pending = [&] {
    if (std::this_thread::get_id() != caller) asked_elsewhere = true;
    // Once true it stays true, however late the caller asks again.
    return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(30);
  };
  // A million chunks of 100 µs on six threads would take over 16 s, so the interrupt at 30 ms
  // falls in the middle of the loop.
  EXPECT_THROW(parallel_for(6, 1000000, 1, pending,
                            [&](int, int64_t, int64_t) {
                              InFlight::Scope scope(flight.running);
                              ++chunks_run;
                              std::this_thread::sleep_for(std::chrono::microseconds(100));
                            }),
               Interrupted);
  EXPECT_EQ(flight.running.load(), 0);
  EXPECT_FALSE(asked_elsewhere);
  EXPECT_LT(chunks_run.load(), 100000);
  // The workers alone run the last chunks: the caller still answers
  // interrupts while it waits for them.
  const auto waited = std::chrono::steady_clock::now();
  // Turns true at 100 ms, between the end of the caller's 50 ms chunk and that of the workers' 300
  // ms ones. A caller that asked only around its own chunks would return without throwing.
  auto later = [&] { return std::chrono::steady_clock::now() - waited > std::chrono::milliseconds(100); };
  EXPECT_THROW(parallel_for(3, 3, 1, later,
                            [&](int worker, int64_t, int64_t) {
                              // the caller's chunk ends first, the workers' much later
                              std::this_thread::sleep_for(
                                  std::chrono::milliseconds(worker == 0 ? 50 : 300));
                            }),
               Interrupted);
}

TEST(ParallelFor, AForkAfterAThreadedCallWorks) {
  std::atomic<int64_t> sum{0};
  auto add = [&](int, int64_t begin, int64_t end) {
    for (int64_t i = begin; i < end; ++i) sum += i;
  };
  // Run before the fork, so that whatever threads and state the loop leaves behind are there when
  // the process is copied.
  parallel_for(4, 10000, 10, no_interrupt, add);
  ASSERT_EQ(sum.load(), 10000 * 9999 / 2);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // Only the thread that called fork exists in the child, so this second loop cannot count on
  // workers started in the parent.
  if (child == 0) {
    sum = 0;
    parallel_for(4, 10000, 10, no_interrupt, add);
    // Leaves without exit handlers or the rest of the test program, which belong to the parent;
    // the status alone carries the result.
    _exit(sum.load() == 10000 * 9999 / 2 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit status has a meaning only after a normal exit, hence the order of the two tests.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace hullkit::host
