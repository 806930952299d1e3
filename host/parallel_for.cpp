#include "host/parallel_for.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace hullkit::host {

namespace {

constexpr int kMostThreads = 1024;

// How often the calling thread asks for an interrupt while it waits.
constexpr auto kPollInterval = std::chrono::milliseconds(5);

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

// What the threads of one call share.
struct Loop {
  Loop(std::int64_t count_, std::int64_t chunk_,
       const std::function<void(int, std::int64_t, std::int64_t)>& body_)
      : count(count_), chunk(chunk_), chunks((count_ - 1) / chunk_ + 1), body(body_) {}

  const std::int64_t count, chunk, chunks;
  const std::function<void(int, std::int64_t, std::int64_t)>& body;
  int workers = 0;                // worker threads asked for, numbered 1 to workers
  std::atomic<std::int64_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable finished;
  int running = 0;                // workers not yet done, under mutex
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
    } catch (...) {
      fail(std::current_exception());
    }
  }

  // Starts the workers below `parent` in a binary tree (children 2p + 1 and
  // 2p + 2 up to `workers`, the calling thread being 0): each new worker
  // starts its own children before it runs chunks, so that T threads are
  // running after about log2 T thread starts rather than T - 1 in a row.
  // Returns how many started; a child that cannot be started is left out
  // with its subtree, and the others share its chunks.
  int start_children(int parent, std::thread (&children)[2]) {
    int started = 0;
    for (int child = 2 * parent + 1; child <= 2 * parent + 2 && child <= workers; ++child) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        ++running;
      }
      try {
        children[started] = std::thread([this, child] { work(child); });
        ++started;
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (--running == 0) finished.notify_one();
      }
    }
    return started;
  }

  // A worker: its children, its chunks, then it waits for its children.
  void work(int worker) {
    std::thread children[2];
    const int started = start_children(worker, children);
    run_chunks(worker, [] {});
    for (int k = 0; k < started; ++k) children[k].join();
    std::lock_guard<std::mutex> lock(mutex);
    if (--running == 0) finished.notify_one();
  }

  void fail(std::exception_ptr exception) {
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
  // Starting a thread here costs about half a chunk's work, and starts
  // queue behind each other: T threads over C chunks take about
  // (T / 2 + C / T) chunks' time, least near T = sqrt(2 C). Two chunks
  // already take two threads; 113 chunks or more take 15.
  const auto by_work = static_cast<std::int64_t>(std::sqrt(2.0 * static_cast<double>(chunks)));
  return static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(thread_count(), by_work)));
}

void parallel_for(int threads, std::int64_t count, std::int64_t chunk,
                  const std::function<bool()>& interrupt_pending,
                  const std::function<void(int, std::int64_t, std::int64_t)>& body) {
  if (count <= 0) return;
  Loop loop(count, chunk, body);
  const int workers = static_cast<int>(std::min<std::int64_t>(std::max(threads, 1), loop.chunks)) - 1;
  bool interrupted = false;
  auto poll = [&] {
    if (!interrupted && interrupt_pending && interrupt_pending()) {
      interrupted = true;
      loop.stop.store(true, std::memory_order_relaxed);
    }
  };

  loop.workers = workers;
  std::thread children[2];
  const int started = loop.start_children(0, children);

  loop.run_chunks(0, [&] {
    try {
      poll();
    } catch (...) {
      loop.fail(std::current_exception());
    }
  });
  // Wait for the workers, still answering interrupts.
  {
    std::unique_lock<std::mutex> lock(loop.mutex);
    while (loop.running > 0) {
      if (loop.finished.wait_for(lock, kPollInterval, [&] { return loop.running == 0; })) break;
      lock.unlock();
      try {
        poll();
      } catch (...) {
        loop.fail(std::current_exception());
      }
      lock.lock();
    }
  }
  for (int k = 0; k < started; ++k) children[k].join();
  if (loop.failure) std::rethrow_exception(loop.failure);
  if (interrupted) throw Interrupted{};
}

}  // namespace hullkit::host
