#pragma once
// A loop over independent ranges, run on several threads.
//
// The items [0, count) are cut into chunks of `chunk` items: [0, chunk),
// [chunk, 2 chunk), ... The cut depends on count and chunk alone, never on
// the number of threads, so a body whose chunks are independent of each
// other (each writes only its own part of the outputs) gives the same bits
// on any number of threads.
//
// Threads: the calling thread and up to T - 1 workers of the module's pool
// (host/worker_pool.h): started by the first call that needs them, kept
// asleep between calls, gone in a forked child (which starts its own) and
// joined before the module is unloaded or the process exits.
// T is thread_count(): HULLKIT_NUM_THREADS read at each call, else the
// CPUs the process may run on; never more than the chunks (threads_for),
// so a call of one chunk runs on the calling thread alone.
//
// The caller picks the chunk: the smallest run of items whose work clearly
// outweighs what a worker costs the call, a worker waking from its sleep
// some tens of microseconds after the call (up to some 150 us on a virtual
// machine; well under a microsecond in a loop of calls). Chunks are taken
// in turn by whichever thread is free, so a worker that wakes late takes
// fewer of them, and one that finds none left costs the call nothing.
// Chunks of 50 to 300 us of work serve both: above the wake, and enough of
// them for an even share at every size worth splitting.
//
// Workers run the body only; they never call the host. The calling thread
// runs chunks too and asks interrupt_pending() between them, and every few
// milliseconds while it waits for the workers: it is the only caller of the
// query. When the query answers true, or the body throws in any thread
// (std::bad_alloc included), every thread stops after its current chunk,
// the call waits until no worker runs the body any more, and then, on the
// calling thread, the body's first
// exception is rethrown, or host::Interrupted is thrown (a query that throws is
// treated as a body that throws). So an exception barrier around the call
// sees the failure as if the body had run on the calling thread, after
// every worker has stopped.

#include <cstdint>
#include <functional>

#include "host/host_error.h"  // Interrupted

#pragma GCC visibility push(hidden)

namespace hullkit::host {

// The number of threads a loop would use before the chunk count limits it:
// HULLKIT_NUM_THREADS when it is a whole number from 1 to 1024 (read now,
// at each call), otherwise the number of CPUs in the process's affinity
// mask (at least 1).
int thread_count();

// Threads a loop of `count` items in chunks of `chunk` uses: thread_count(),
// at most one per chunk; 1 for an empty loop or a single chunk.
int threads_for(std::int64_t count, std::int64_t chunk);

// Calls body(worker, begin, end) for every chunk [begin, end) of [0, count),
// on `threads` threads (1 <= threads, at most threads_for(count, chunk)
// used), worker in [0, threads) naming the thread that runs the chunk (for
// scratch kept per thread). chunk >= 1. See above for interrupts and
// exceptions. If a worker cannot be started, the threads already running
// share its chunks; so do they when another call on another thread is
// using the pool (the call then runs on its calling thread alone).
void parallel_for(int threads, std::int64_t count, std::int64_t chunk,
                  const std::function<bool()>& interrupt_pending,
                  const std::function<void(int, std::int64_t, std::int64_t)>& body);

}  // namespace hullkit::host

#pragma GCC visibility pop
