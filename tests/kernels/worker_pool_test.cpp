// The threads behind parallel_for: kept between calls, asleep (no CPU) when
// idle and woken for the next call, shared safely by callers on several
// threads, gone in a forked child that then starts its own, and joined
// before their module is unloaded or the process exits, even while another
// thread is inside a call.

#include <dirent.h>
#include <sched.h>
#include <dlfcn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/parallel_for.h"
#include "host/worker_pool.h"

namespace hullkit::host {
namespace {

using std::int64_t;
using namespace std::chrono_literals;

const auto no_interrupt = [] { return false; };

long this_tid() { return static_cast<long>(syscall(SYS_gettid)); }

// The kernel's ids of this process's threads now.
std::vector<long> task_ids() {
  std::vector<long> ids;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ids.push_back(std::atol(entry->d_name));
    }
    closedir(dir);
  }
  return ids;
}

// CPU time (user + system, clock ticks) of every thread but this one.
long others_cpu_ticks() {
  long ticks = 0;
  for (long id : task_ids()) {
    if (id == this_tid()) continue;
    std::ifstream file("/proc/self/task/" + std::to_string(id) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;  // the thread ended meanwhile
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // after the name: state (3), ..., utime (14), stime (15)
    for (int k = 3; k <= 15 && fields >> field; ++k) {
      if (k >= 14) ticks += std::atol(field.c_str());
    }
  }
  return ticks;
}

// The CPUs a thread of this process may run on, from its status.
std::string allowed_cpus(long id) {
  std::ifstream file("/proc/self/task/" + std::to_string(id) + "/status");
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("Cpus_allowed_list:", 0) == 0) return line.substr(line.find_last_of(" \t") + 1);
  }
  return "";
}

// pool_workers() once it reaches `count` (workers start each other, after
// the call that wanted them may have returned), or after 10 s.
int workers_reaching(int count) {
  for (int k = 0; k < 10000 && pool_workers() < count; ++k) std::this_thread::sleep_for(1ms);
  return pool_workers();
}

// Adds this thread to `seen`; with `count` > 0, then waits (up to 10 s)
// until `seen` holds `count` threads.
void join_threads(std::mutex& mutex, std::set<long>& seen, std::size_t count) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    seen.insert(this_tid());
  }
  for (const auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (seen.size() >= count) return;
    }
    std::this_thread::sleep_for(1ms);
  }
}

// The distinct threads (kernel ids) that ran chunks of one call. The
// first chunk lasts until another thread has run one (or 10 s have
// passed): a worker that has to start, or wake on a loaded machine, may
// take longer than all the other chunks would, and the call stays open for
// it meanwhile; and a worker that takes the first chunk leaves the rest to
// the calling thread. So one thread only means no worker came at all.
std::set<long> threads_of_call(int threads, int64_t chunks, std::chrono::microseconds per_chunk) {
  std::mutex mutex;
  std::set<long> seen;
  const bool wait = threads > 1 && chunks > 1;
  parallel_for(threads, chunks, 1, no_interrupt, [&](int, int64_t begin, int64_t) {
    std::this_thread::sleep_for(per_chunk);
    join_threads(mutex, seen, begin == 0 && wait ? 2 : 0);
  });
  return seen;
}

// A call of `threads` chunks on as many threads, each chunk waiting (up to
// 10 s) until every thread has begun one: once it returns, each worker it
// started is past its start and back in its wait for the next job. The
// distinct threads that ran it.
std::set<long> all_threads_of_call(int threads) {
  std::mutex mutex;
  std::set<long> seen;
  parallel_for(threads, threads, 1, no_interrupt, [&](int, int64_t, int64_t) {
    join_threads(mutex, seen, static_cast<std::size_t>(threads));
  });
  return seen;
}

// Runs child() in a forked process; its return value is the exit status.
// Returns the status, or -1 when the child did not end within `limit`.
int in_child(const std::function<int()>& child, std::chrono::seconds limit = 20s) {
  const pid_t pid = fork();
  if (pid == 0) _exit(child());
  if (pid < 0) return -2;
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(5ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(WorkerPool, TheSameThreadsServeEveryCall) {
  // 40 calls of 4 threads: the kernel ids of all the threads that ran a
  // chunk are those of the first call, not new threads each time.
  std::set<long> all;
  for (int call = 0; call < 40; ++call) {
    const std::set<long> ids = threads_of_call(4, 8, 2000us);
    all.insert(ids.begin(), ids.end());
  }
  EXPECT_GE(workers_reaching(3), 3);
  EXPECT_LE(all.size(), static_cast<std::size_t>(pool_workers() + 1));
  EXPECT_GE(all.size(), 2u) << "no worker ever ran a chunk";
}

TEST(WorkerPool, ACallReturnsOnlyOnceEveryWorkerItMadeHasStarted) {
  // The workers start each other in a tree, so the threads a call makes go
  // on making threads of their own. None may still be doing so when the
  // call returns: the module may be unloaded next. A call of empty chunks
  // on more threads than any other here grows the pool by some 50 workers,
  // all of which must exist the moment it returns.
  constexpr int kThreads = 64;
  parallel_for(kThreads, kThreads, 1, no_interrupt, [](int, int64_t, int64_t) {});
  const std::size_t tasks = task_ids().size();
  EXPECT_GE(pool_workers(), kThreads - 1);
  EXPECT_GE(tasks, static_cast<std::size_t>(kThreads));
}

TEST(WorkerPool, IdleWorkersSleepAndWakeForTheNextCall) {
  threads_of_call(6, 6, 1000us);
  ASSERT_GE(workers_reaching(5), 5);
  ASSERT_GE(task_ids().size(), 6u);
  // Past their spin the workers sleep: over 300 ms they use no CPU
  // (a tick is 10 ms; spinning workers would take some 150).
  std::this_thread::sleep_for(50ms);
  const long before = others_cpu_ticks();
  std::this_thread::sleep_for(300ms);
  EXPECT_LE(others_cpu_ticks() - before, 3) << "idle workers used CPU";
  // Asleep, each worker is bound to a CPU of its own (so that it wakes
  // there, not on the waking CPU), where the process has CPUs enough.
  // (ThreadSanitizer runs a thread of its own: not counted there.)
  const std::string all = allowed_cpus(this_tid());
#if !defined(__SANITIZE_THREAD__)
  std::set<std::string> homes;
  int workers = 0;
  for (long id : task_ids()) {
    if (id == this_tid()) continue;
    ++workers;
    const std::string cpus = allowed_cpus(id);
    EXPECT_EQ(cpus.find_first_of(",-"), std::string::npos) << "a sleeping worker may run on " << cpus;
    homes.insert(cpus);
  }
  cpu_set_t mask;
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  if (CPU_COUNT(&mask) > workers) {
    EXPECT_EQ(static_cast<int>(homes.size()), workers) << "workers share a home CPU";
  }
#endif
  // and the sleeping workers wake: the chunks of 20 ms of a call on four
  // threads are not all run by the calling thread, and a worker running a
  // chunk may run on every CPU again.
  std::mutex mutex;
  std::set<long> ran;
  std::set<std::string> masks;
  parallel_for(4, 8, 1, no_interrupt, [&](int, int64_t, int64_t) {
    std::this_thread::sleep_for(20ms);
    std::lock_guard<std::mutex> lock(mutex);
    ran.insert(this_tid());
    masks.insert(allowed_cpus(this_tid()));
  });
  EXPECT_GE(ran.size(), 2u) << "no worker woke for the call";
  EXPECT_EQ(masks, std::set<std::string>{all});
}

TEST(WorkerPool, CallersOnSeveralThreadsAndLoopsInLoops) {
  // Four host threads call at once, each loop's body running a loop of its
  // own: every chunk of every loop runs once, and nothing deadlocks.
  std::atomic<int64_t> wrong{0};
  auto loop = [&](int threads, int64_t count, int64_t chunk, bool nested) {
    std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
    parallel_for(threads, count, chunk, no_interrupt, [&](int worker, int64_t begin, int64_t end) {
      if (worker < 0 || worker >= threads) ++wrong;
      for (int64_t i = begin; i < end; ++i) ++hits[static_cast<std::size_t>(i)];
      if (nested) {
        std::atomic<int64_t> sum{0};
        parallel_for(3, 100, 7, no_interrupt, [&](int, int64_t b, int64_t e) {
          for (int64_t i = b; i < e; ++i) sum += i;
        });
        if (sum != 4950) ++wrong;
      }
    });
    for (const auto& hit : hits) wrong += hit != 1;
  };
  std::vector<std::thread> callers;
  for (int c = 0; c < 4; ++c) {
    callers.emplace_back([&, c] {
      for (int k = 0; k < 60; ++k) loop(2 + (c + k) % 6, 500 + 37 * k, 1 + k % 50, k % 3 == 0);
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(WorkerPool, AFailureLeavesThePoolServing) {
  for (int round = 0; round < 3; ++round) {
    EXPECT_THROW(parallel_for(4, 400, 1, no_interrupt,
                              [](int worker, int64_t, int64_t) {
                                std::this_thread::sleep_for(100us);
                                if (worker != 0) throw std::runtime_error("worker failed");
                              }),
                 std::runtime_error);
    EXPECT_GE(threads_of_call(4, 8, 2000us).size(), 2u) << "after failure " << round;
  }
}

TEST(WorkerPool, AForkedChildStartsItsOwnWorkers) {
  // Forked right after a call, while the workers spin, and again once they
  // sleep: the child has none of the parent's workers, starts its own, and
  // the parent's go on serving. The call before the fork has every worker
  // take part, so that none is still starting at the fork: a thread inside
  // an allocator that takes no part in fork (AddressSanitizer's, GCC 12)
  // leaves its lock held in the child, whose new threads then hang on it.
  for (auto pause : {0ms, 50ms}) {
    ASSERT_EQ(all_threads_of_call(4).size(), 4u);
    std::this_thread::sleep_for(pause);
    const int status = in_child([] {
      if (pool_workers() != 0 || task_ids().size() != 1) return 1;
      if (threads_of_call(4, 8, 2000us).size() < 2) return 2;
      return workers_reaching(3) >= 3 ? 0 : 3;
    });
    EXPECT_EQ(status, 0) << "pause " << pause.count() << " ms";
    EXPECT_GE(threads_of_call(4, 8, 2000us).size(), 2u);
  }
}

// The ways a process exits in ExitJoinsTheWorkersEvenWithACallRunning, each
// ending with its own status: with an idle pool, with a call in progress on
// another thread, and with a call whose calling thread never comes back.
// Run in a fresh process (HULLKIT_EXIT_CASE names the way), not in a forked
// child of this one: a child of a process with threads that starts threads
// of its own may reuse a parent's thread id, which ThreadSanitizer refuses.
TEST(WorkerPoolExit, DISABLED_InAFreshProcess) {
  const char* which = std::getenv("HULLKIT_EXIT_CASE");
  const int way = which == nullptr ? 0 : std::atoi(which);
  if (way == 1) {
    threads_of_call(8, 16, 1000us);
    std::exit(7);
  }
  // the exit comes once the call is running (its calling thread's chunk begun)
  static std::atomic<bool> running{false};
  const auto wait_for_the_call = [] {
    while (!running.load()) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(10ms);
  };
  if (way == 2) {
    std::thread([] {
      parallel_for(4, 400, 1, no_interrupt, [](int worker, int64_t, int64_t) {
        if (worker == 0) running = true;
        std::this_thread::sleep_for(5ms);
      });
    }).detach();
    wait_for_the_call();
    std::exit(8);
  }
  if (way == 3) {
    std::thread([] {
      // enough chunks that the calling thread surely takes one, however
      // slowly it gets to them
      parallel_for(4, 1000, 1, no_interrupt, [](int worker, int64_t, int64_t) {
        if (worker == 0) running = true;
        while (worker == 0) std::this_thread::sleep_for(1s);
        std::this_thread::sleep_for(1ms);
      });
    }).detach();
    wait_for_the_call();
    std::exit(9);
  }
}

// The exit status of this program run again for DISABLED_InAFreshProcess
// with HULLKIT_EXIT_CASE=way, or as in_child.
int exit_status_of_way(int way) {
  std::vector<std::string> args = {"/proc/self/exe",
                                   "--gtest_filter=WorkerPoolExit.DISABLED_InAFreshProcess",
                                   "--gtest_also_run_disabled_tests"};
  // Way 3 leaves the workers unjoined on purpose (their job never ends):
  // ThreadSanitizer would report them as leaked threads.
  std::string sanitizer = "TSAN_OPTIONS=";
  if (const char* options = std::getenv("TSAN_OPTIONS")) sanitizer += std::string(options) + ":";
  if (way == 3) sanitizer += "report_thread_leaks=0";
  std::vector<std::string> variables = {"HULLKIT_EXIT_CASE=" + std::to_string(way), sanitizer};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, "HULLKIT_EXIT_CASE=", 18) != 0 &&
        std::strncmp(*variable, "TSAN_OPTIONS=", 13) != 0) {
      variables.emplace_back(*variable);
    }
  }
  std::vector<char*> argv, envp;  // made before the fork: the child only calls execve
  for (std::string& arg : args) argv.push_back(arg.data());
  for (std::string& variable : variables) envp.push_back(variable.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  return in_child([&] {
    execve(argv[0], argv.data(), envp.data());
    return 127;
  });
}

TEST(WorkerPool, ExitJoinsTheWorkersEvenWithACallRunning) {
  // exit() with an idle pool, with a call in progress on another thread,
  // and with a call whose calling thread never comes back: the process
  // ends, with the status it gave.
  EXPECT_EQ(exit_status_of_way(1), 7);
  EXPECT_EQ(exit_status_of_way(2), 8);
  EXPECT_EQ(exit_status_of_way(3), 9);
}

TEST(WorkerPool, UnloadingAModuleJoinsItsWorkers) {
  // Each round loads the module, runs loops on its pool, unloads it: the
  // module is gone from the address space and so are its threads (a
  // worker left behind would run unmapped code and crash the process).
  // ThreadSanitizer starts a thread of its own with the first other one:
  // start that first, so that `before` counts it.
  std::thread([] {}).join();
  const std::size_t before = task_ids().size();
  for (int round = 0; round < 10; ++round) {
    void* module = dlopen(HULLKIT_POOL_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto loop = reinterpret_cast<int (*)(int, int64_t)>(dlsym(module, "pool_module_loop"));
    ASSERT_NE(loop, nullptr);
    for (int threads : {2, 8, 4}) EXPECT_EQ(loop(threads, 200000), 1);
    if (round % 2 == 1) std::this_thread::sleep_for(5ms);  // some asleep, some spinning
    EXPECT_GT(task_ids().size(), before);
    ASSERT_EQ(dlclose(module), 0);
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    ASSERT_EQ(text.find("pool_module"), std::string::npos) << "the module stayed loaded";
    EXPECT_EQ(task_ids().size(), before) << "round " << round;
  }
}

}  // namespace
}  // namespace hullkit::host
