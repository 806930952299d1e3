#include "host/worker_pool.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace hullkit::host {

namespace {

using Clock = std::chrono::steady_clock;

// How long a worker spins for the next job before it sleeps (a loop of
// calls in the host comes back well within it), and the calling thread
// for the last workers before it sleeps. A sleeping worker starts some
// 25 to 130 us after the call on a loaded virtual machine, a spinning one
// well under 1 us after it.
constexpr auto kWorkerSpin = std::chrono::microseconds(200);
constexpr auto kCallerSpin = std::chrono::microseconds(100);
// Waking sleepers (see wake_some): a call that needs up to kCallerWakes
// of them wakes them all itself; a call that needs more wakes kWakeFanOut,
// and each worker woken wakes up to kWakeFanOut more. Measured on a loaded
// virtual machine, 2 ms idle: waking 14 in one go costs the call about 15%
// more than the tree, waking 7 about 10% less (a worker runs some 40 us
// after its wake, whoever wakes it, so each round of the tree adds that).
constexpr int kCallerWakes = 8;
constexpr int kWakeFanOut = 4;
// How often the calling thread wakes to call poll() while it waits.
constexpr long kPollNanoseconds = 5'000'000;

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "a futex word is a plain 32-bit atomic");

std::uint32_t* futex_word(std::atomic<std::uint32_t>& word) {
  return reinterpret_cast<std::uint32_t*>(&word);
}

// Sleeps while word == expected, at most `nanoseconds` (0: no limit), or
// until woken; may return early for no reason.
void futex_wait(std::atomic<std::uint32_t>& word, std::uint32_t expected, long nanoseconds) {
  timespec limit{nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000};
  syscall(SYS_futex, futex_word(word), FUTEX_WAIT_PRIVATE, expected,
          nanoseconds > 0 ? &limit : nullptr, nullptr, 0);
}

void futex_wake(std::atomic<std::uint32_t>& word, int count) {
  syscall(SYS_futex, futex_word(word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Spins until done() or `limit` has passed; true when done().
template <class Done>
bool spin_until(Done&& done, Clock::duration limit) {
  const auto start = Clock::now();
  for (unsigned k = 1;; ++k) {
    if (done()) return true;
    spin_pause();
    if (k % 64 == 0 && Clock::now() - start > limit) return done();
  }
}

// While a worker sleeps it is bound to one CPU of its own (its `home`, the
// home-th of the CPUs it may run on, leaving out the one the calling
// thread last ran on), and unbound again once awake. Unbound, a sleeping
// worker is woken onto the waking CPU whenever the kernel sees no idle one
// (as on virtual machines whose idle CPUs look preempted), and then waits
// for the calling thread to finish its own chunks; bound, it wakes on its
// own CPU. A mask that cannot be read or set leaves the worker unbound.
class SleepingOnHome {
 public:
  SleepingOnHome(int home, int avoid) {
    if (sched_getaffinity(0, sizeof allowed_, &allowed_) != 0) return;
    int count = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) count += CPU_ISSET(cpu, &allowed_) && cpu != avoid;
    if (count == 0) return;
    int wanted = home % count;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &allowed_) || cpu == avoid || wanted-- > 0) continue;
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      bound_ = sched_setaffinity(0, sizeof one, &one) == 0;
      return;
    }
  }
  ~SleepingOnHome() {
    if (bound_) sched_setaffinity(0, sizeof allowed_, &allowed_);
  }
  SleepingOnHome(const SleepingOnHome&) = delete;
  SleepingOnHome& operator=(const SleepingOnHome&) = delete;

 private:
  cpu_set_t allowed_;
  bool bound_ = false;
};

// The protocol. The calling thread owning the pool (`busy`) writes job
// and seats, then opens the job (open = its epoch) and announces it
// (epoch). A worker that sees a new epoch enters (inside + 1), then reads
// open: a job still open is safe to read, because the caller closes it
// (open = 0) before it waits for inside to drop to 0, and both sides use
// sequentially consistent operations, so either the caller sees the
// worker inside or the worker sees the job closed. A worker that enters
// takes a seat (a worker number) if one is left, works, and leaves.
class Pool {
 public:
  std::atomic<std::uint32_t> epoch{0};   // futex word of sleeping workers
  std::atomic<std::uint32_t> inside{0};  // futex word of the waiting caller
  std::atomic<std::uint32_t> open{0};
  std::atomic<int> seats{0};
  std::atomic<int> sleepers{0};
  std::atomic<int> wakes{0};             // sleepers the current job may still wake
  std::atomic<bool> caller_sleeps{false};
  std::atomic<bool> quit{false};
  std::atomic<bool> busy{false};
  std::atomic<int> started{0};           // workers running, for pool_workers()
  std::atomic<int> caller_cpu{-1};       // where the last job's caller ran
  PoolJob* job = nullptr;                // written by the owner before open
  // Worker threads: slots [0, reserved) are taken by the threads starting
  // them, [0, filled) hold their thread (or none, where it could not be
  // started). Up to `wanted`, the most helpers any job asked for.
  static constexpr int kMostWorkers = 1023;
  std::thread slots[kMostWorkers];
  std::atomic<int> reserved{0}, filled{0}, wanted{0};
  // Workers made whose own start_workers has not returned yet: while one
  // is, it may still reserve slots and start threads.
  std::atomic<int> starting{0};

  bool try_own() { return !busy.exchange(true, std::memory_order_acquire); }
  void release() { busy.store(false, std::memory_order_release); }

  void run(int helpers, PoolJob& work, const std::function<void()>& own,
           const std::function<void()>& poll) {
    job = &work;
    seats.store(helpers, std::memory_order_relaxed);
    caller_cpu.store(sched_getcpu(), std::memory_order_relaxed);
    const std::uint32_t before = epoch.load(std::memory_order_relaxed);
    const std::uint32_t now = before + 1 == 0 ? 1 : before + 1;
    wakes.store(helpers, std::memory_order_seq_cst);
    open.store(now, std::memory_order_seq_cst);
    epoch.store(now, std::memory_order_seq_cst);
    wake_some(helpers <= kCallerWakes ? helpers : kWakeFanOut);
    // Closes the job and waits for its workers on every way out: own() and
    // poll() may still be unwound by a forced end of the thread (a host
    // ending a thread with pthread_exit), and then no worker may be left
    // running the job.
    struct Close {
      Pool& pool;
      bool done = false;
      void operator()(const std::function<void()>& poll) {
        pool.open.store(0, std::memory_order_seq_cst);
        pool.wakes.store(0, std::memory_order_relaxed);
        pool.wait_for_workers(poll);
        done = true;
      }
      ~Close() {
        if (!done) (*this)([] {});
      }
    } close{*this};
    grow(helpers, before);
    own();
    close(poll);
    // No thread start may still be in flight once a call has returned: the
    // module may be unloaded next, and a thread start can need the loader's
    // lock, which the unload holds while it joins the workers. The workers
    // this call made start their own in turn, so the call waits for the
    // whole tree, not only for the threads it started itself.
    wait_for_starts([] { std::this_thread::yield(); });
  }

  // Stops every worker and joins it; the pool stays owned, so that calls
  // from now on run on their calling thread alone. A job still running
  // on another thread is waited for, up to a second: a thread stuck in
  // its host (a process exiting around it) must not hang the exit, and
  // then the workers are told to stop and left to end with the process.
  void shut_down() {
    bool owned = false;
    for (int k = 0; k < 1000 && !(owned = try_own()); ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    quit.store(true, std::memory_order_seq_cst);
    epoch.fetch_add(1, std::memory_order_seq_cst);
    futex_wake(epoch, INT_MAX);
    if (!owned) return;
    // Threads still starting others finish that first (none starts
    // another once it sees quit).
    wait_for_starts([] { std::this_thread::sleep_for(std::chrono::microseconds(100)); });
    for (int k = 0; k < filled.load(std::memory_order_acquire); ++k) {
      if (slots[k].joinable()) slots[k].join();
    }
    started.store(0, std::memory_order_relaxed);
  }

 private:
  // Raises the workers wanted to `helpers` and starts the missing ones in
  // a tree: this thread starts two, and each new worker starts up to two
  // more before it serves, so that T workers run after about log2 T
  // thread starts rather than T in a row. Every worker sees the job of
  // epoch `before` + 1 as new. A thread that cannot be started is done
  // without.
  void grow(int helpers, std::uint32_t before) {
    int now = wanted.load(std::memory_order_relaxed);
    const int target = helpers < kMostWorkers ? helpers : kMostWorkers;
    while (now < target && !wanted.compare_exchange_weak(now, target, std::memory_order_relaxed)) {
    }
    start_workers(2, before);
  }

  void start_workers(int count, std::uint32_t before) {
    for (int k = 0; k < count; ++k) {
      if (quit.load(std::memory_order_seq_cst)) return;
      int slot = reserved.load(std::memory_order_relaxed);
      do {
        if (slot >= wanted.load(std::memory_order_relaxed)) return;
      } while (!reserved.compare_exchange_weak(slot, slot + 1, std::memory_order_acq_rel));
      starting.fetch_add(1, std::memory_order_seq_cst);
      try {
        slots[slot] = std::thread([this, before, slot] {
          start_workers(2, before);
          starting.fetch_sub(1, std::memory_order_seq_cst);
          serve(before, slot);
        });
        started.fetch_add(1, std::memory_order_relaxed);
      } catch (const std::system_error&) {
        starting.fetch_sub(1, std::memory_order_seq_cst);
      } catch (const std::bad_alloc&) {
        starting.fetch_sub(1, std::memory_order_seq_cst);
      }
      filled.fetch_add(1, std::memory_order_acq_rel);
    }
  }

  // Waits, calling pause() between looks, until no thread start is in
  // flight: every worker made has returned from its own start_workers
  // (which fills every slot it reserved), and every slot reserved is
  // filled. Only a thread inside start_workers reserves a slot, and each
  // such worker is counted in `starting` from before it is made, so once
  // both hold no further thread is started until the next grow.
  template <class Pause>
  void wait_for_starts(Pause&& pause) {
    while (starting.load(std::memory_order_seq_cst) != 0 ||
           filled.load(std::memory_order_seq_cst) != reserved.load(std::memory_order_seq_cst)) {
      pause();
    }
  }

  void serve(std::uint32_t seen, int home) {
    for (;;) {
      seen = next_epoch(seen, home);
      if (quit.load(std::memory_order_seq_cst)) return;
      inside.fetch_add(1, std::memory_order_seq_cst);
      if (open.load(std::memory_order_seq_cst) != 0) {
        const int seat = seats.fetch_sub(1, std::memory_order_relaxed);
        if (seat > 0) job->work(seat);
      }
      if (inside.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
          caller_sleeps.load(std::memory_order_seq_cst)) {
        futex_wake(inside, 1);
      }
    }
  }

  // Waits, spinning and then asleep on its home CPU, for an epoch other
  // than `seen`.
  std::uint32_t next_epoch(std::uint32_t seen, int home) {
    auto changed = [&] { return epoch.load(std::memory_order_acquire) != seen; };
    if (!spin_until(changed, kWorkerSpin)) {
      const SleepingOnHome bound(home, caller_cpu.load(std::memory_order_relaxed));
      while (!changed()) {
        sleepers.fetch_add(1, std::memory_order_seq_cst);
        if (epoch.load(std::memory_order_seq_cst) == seen) futex_wait(epoch, seen, 0);
        sleepers.fetch_sub(1, std::memory_order_seq_cst);
      }
      wake_some(kWakeFanOut);
    }
    return epoch.load(std::memory_order_acquire);
  }

  // Wakes up to `most` sleeping workers for the current job, taken from
  // the wakes it has left (at most one per seat). The calling thread wakes
  // the first ones and each worker woken wakes more before it works, so
  // that many sleepers are not woken one after another on the calling
  // thread while its own chunks wait. Waking is only a matter of speed:
  // chunks a worker does not take are run by the threads already running.
  void wake_some(int most) {
    if (sleepers.load(std::memory_order_seq_cst) == 0) return;
    int left = wakes.load(std::memory_order_relaxed);
    int count = 0;
    do {
      count = left < most ? left : most;
      if (count <= 0) return;
    } while (!wakes.compare_exchange_weak(left, left - count, std::memory_order_relaxed));
    futex_wake(epoch, count);
  }

  void wait_for_workers(const std::function<void()>& poll) {
    auto empty = [&] { return inside.load(std::memory_order_seq_cst) == 0; };
    if (spin_until(empty, kCallerSpin)) return;
    auto last_poll = Clock::now();
    for (;;) {
      caller_sleeps.store(true, std::memory_order_seq_cst);
      const std::uint32_t count = inside.load(std::memory_order_seq_cst);
      if (count != 0) futex_wait(inside, count, kPollNanoseconds);
      caller_sleeps.store(false, std::memory_order_relaxed);
      if (empty()) return;
      if (Clock::now() - last_poll >= std::chrono::nanoseconds(kPollNanoseconds)) {
        poll();
        last_poll = Clock::now();
      }
    }
  }
};

// This process's pool: made at the first job, forgotten by a forked child
// (whose copy of it has no threads; it is left allocated, as its mutexes
// and thread handles may be in any state), shut down by the destructor of
// `reaper` when the module is unloaded or the process exits. Never freed:
// a thread still calling while the process exits finds it in place.
std::atomic<Pool*> current{nullptr};

void forget_pool_in_child() { current.store(nullptr, std::memory_order_relaxed); }

Pool* the_pool() {
  Pool* pool = current.load(std::memory_order_acquire);
  if (pool != nullptr) return pool;
  static std::once_flag registered;
  std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, forget_pool_in_child); });
  Pool* made = new (std::nothrow) Pool;
  if (made == nullptr) return nullptr;
  if (current.compare_exchange_strong(pool, made, std::memory_order_acq_rel)) return made;
  delete made;
  return pool;
}

struct Reaper {
  Reaper() = default;
  Reaper(const Reaper&) = delete;
  Reaper& operator=(const Reaper&) = delete;
  ~Reaper() {
    Pool* pool = current.load(std::memory_order_acquire);
    if (pool != nullptr) pool->shut_down();
  }
} reaper;

}  // namespace

void run_with_pool(int helpers, PoolJob& job, const std::function<void()>& own,
                   const std::function<void()>& poll) {
  Pool* pool = helpers > 0 ? the_pool() : nullptr;
  if (pool == nullptr || !pool->try_own()) {
    own();
    return;
  }
  pool->run(helpers, job, own, poll);
  pool->release();
}

int pool_workers() {
  const Pool* pool = current.load(std::memory_order_acquire);
  return pool == nullptr ? 0 : pool->started.load(std::memory_order_relaxed);
}

}  // namespace hullkit::host
