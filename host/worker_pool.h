#pragma once
// Worker threads kept between calls, for the loops of host/parallel_for.h.
//
// The pool of a loaded module starts its workers when a call first needs
// them (up to the most any call has asked for; they start each other in a
// tree) and keeps them. Between jobs a worker spins for 200 us, so that
// calls in quick succession find it awake, then sleeps in the kernel (a
// futex) and uses no CPU until the next job; while asleep it is bound to
// a CPU of its own, where the next job wakes it.
//
// Lifetime:
// - A process forked while the pool has workers has none of them: the
//   child forgets the parent's pool (pthread_atfork) and starts its own
//   workers when it first needs them.
// - When the module is unloaded, or the process exits, a static object's
//   destructor stops every worker and joins it before the module's code
//   goes away: no thread of the pool runs afterwards. A job still running
//   on another thread then (a process exiting while another thread calls)
//   is finished first; later calls run on the calling thread alone.
// - The host is never called from here: the calling thread's `poll`
//   callback is the only way out to it.
//
// One job at a time: a call that finds the pool running another caller's
// job (two host threads calling at once, or a loop inside a loop) runs on
// its calling thread alone.

#include <functional>

#pragma GCC visibility push(hidden)

namespace hullkit::host {

// The workers' part of a job.
class PoolJob {
 public:
  // Called once on each worker that takes part, with a distinct worker
  // number from 1 to the helpers asked for. Must not throw.
  virtual void work(int worker) noexcept = 0;

 protected:
  ~PoolJob() = default;
};

// Offers job to up to `helpers` workers of the pool (started now if the
// pool has fewer) and calls own() on the calling thread meanwhile. Once
// own() has returned, no worker that has not begun job.work yet will begin
// it, and this waits until every worker that did has returned, calling
// poll() about every 5 ms while it waits. own and poll must not throw.
// A worker wakes some microseconds after the offer and may find nothing
// left to do: job.work must then return at once.
void run_with_pool(int helpers, PoolJob& job, const std::function<void()>& own,
                   const std::function<void()>& poll);

// The pool's workers now (0 before the first job, after a fork, after
// the module's unload began): for tests and benchmarks.
int pool_workers();

}  // namespace hullkit::host

#pragma GCC visibility pop
