#include "host/parallel_for.h"

#include "host/worker_pool.h"

#include <cxxabi.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace hullkit::host {

namespace {

constexpr int kMostThreads = 1024;

int affinity_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  // a mask wider than cpu_set_t, or no answer: what the library knows
  const unsigned known = std::thread::hardware_concurrency();
  return known > 0 ? static_cast<int>(std::min<unsigned>(known, kMostThreads)) : 1;
}

// HULLKIT_NUM_THREADS as a whole number from 1 to kMostThreads, or 0.
int requested_threads() {
  const char* text = std::getenv("HULLKIT_NUM_THREADS");
  if (text == nullptr || *text == '\0') return 0;
  long value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 0;
    value = value * 10 + (*c - '0');
    if (value > kMostThreads) return 0;
  }
  return static_cast<int>(value);
}

// What the threads of one call share: the workers' part of a pool job.
struct Loop final : PoolJob {
  Loop(std::int64_t count_, std::int64_t chunk_,
       const std::function<void(int, std::int64_t, std::int64_t)>& body_)
      : count(count_), chunk(chunk_), chunks((count_ - 1) / chunk_ + 1), body(body_) {}

  const std::int64_t count, chunk, chunks;
  const std::function<void(int, std::int64_t, std::int64_t)>& body;
  std::atomic<std::int64_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::exception_ptr failure;     // the first exception, under mutex

  // Runs chunks until there are none left or stop is set. Calls
  // between_chunks() (the calling thread's interrupt query) before each.
  template <class Between>
  void run_chunks(int worker, Between&& between_chunks) {
    try {
      while (!stop.load(std::memory_order_relaxed)) {
        between_chunks();
        if (stop.load(std::memory_order_relaxed)) return;
        const std::int64_t k = next.fetch_add(1, std::memory_order_relaxed);
        if (k >= chunks) return;
        const std::int64_t begin = k * chunk;
        body(worker, begin, std::min(count, begin + chunk));
      }
    } catch (abi::__forced_unwind&) {
      throw;  // a thread ending (pthread_exit) goes on unwinding
    } catch (...) {
      fail(std::current_exception());
    }
  }

  void work(int worker) noexcept override { run_chunks(worker, [] {}); }

  void fail(std::exception_ptr exception) noexcept {
    std::lock_guard<std::mutex> lock(mutex);
    if (!failure) failure = exception;
    stop.store(true, std::memory_order_relaxed);
  }
};

}  // namespace

int thread_count() {
  const int requested = requested_threads();
  return requested > 0 ? requested : affinity_cpus();
}

int threads_for(std::int64_t count, std::int64_t chunk) {
  if (count <= 0 || chunk <= 0) return 1;
  const std::int64_t chunks = (count - 1) / chunk + 1;
  return static_cast<int>(std::min<std::int64_t>(thread_count(), chunks));
}

void parallel_for(int threads, std::int64_t count, std::int64_t chunk,
                  const std::function<bool()>& interrupt_pending,
                  const std::function<void(int, std::int64_t, std::int64_t)>& body) {
  if (count <= 0) return;
  Loop loop(count, chunk, body);
  const int helpers = static_cast<int>(std::min<std::int64_t>(std::max(threads, 1), loop.chunks)) - 1;
  bool interrupted = false;
  // The calling thread's interrupt query; one that throws fails the loop.
  auto poll = [&] {
    try {
      if (!interrupted && interrupt_pending && interrupt_pending()) {
        interrupted = true;
        loop.stop.store(true, std::memory_order_relaxed);
      }
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (...) {
      loop.fail(std::current_exception());
    }
  };
  run_with_pool(helpers, loop, [&] { loop.run_chunks(0, poll); }, poll);
  if (loop.failure) std::rethrow_exception(loop.failure);
  if (interrupted) throw Interrupted{};
}

}  // namespace hullkit::host
