#pragma once
// The kernels' loops over independent ranges (host/parallel_for.h) run from
// Python: the GIL released while they run, Ctrl-C answered within a few
// milliseconds (every worker stopped and joined before KeyboardInterrupt is
// raised), the `threads` keyword of every function resolved.

#include <pybind11/pybind11.h>

#include <cstddef>
#include <functional>
#include <utility>

#include "errors.h"

namespace hullkit::python {

namespace py = pybind11;

// The most threads a call may ask for.
constexpr int kMostThreads = 1024;

// The `threads` keyword: None gives 0 (the HULLKIT_NUM_THREADS rule, see
// Threads), a whole number from 1 to kMostThreads that number; anything else
// is refused.
int take_threads(const Call& call, py::handle threads);

// The threads a loop of `count` items in chunks of `chunk` runs on:
// `requested` when nonzero (no more than there are chunks), otherwise
// host::threads_for. A loop of one chunk runs on the calling thread.
int threads_for_loop(int requested, std::size_t count, std::size_t chunk);

// Calls body(worker, begin, end) for every chunk [begin, end) of [0, count)
// on `threads` threads (threads_for_loop), worker in [0, threads). A loop of
// one chunk runs at once on the calling thread, the GIL held; otherwise the
// GIL is released and the calling thread checks for signals between chunks
// and every few milliseconds while it waits. A signal handler that raises
// (KeyboardInterrupt) stops every thread after its chunk; once all are
// joined its exception is raised here (py::error_already_set). The body must
// not touch Python objects.
template <class Body>
void run_loop(int threads, std::size_t count, std::size_t chunk, Body&& body);

// run_loop's threaded part: a loop of more than one chunk.
void run_chunks(int threads, std::size_t count, std::size_t chunk,
                const std::function<void(int, std::size_t, std::size_t)>& body);

template <class Body>
void run_loop(int threads, std::size_t count, std::size_t chunk, Body&& body) {
  if (count == 0) return;
  if (count <= chunk) {
    body(0, std::size_t{0}, count);
    return;
  }
  run_chunks(threads, count, chunk, std::function<void(int, std::size_t, std::size_t)>(std::ref(body)));
}

}  // namespace hullkit::python
