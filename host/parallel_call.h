#pragma once
// parallel_for (host/parallel_for.h) for a module body: the items of an
// array in memory (so their count fits std::int64_t), with the call's own
// interrupt query asked on the calling thread.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "host/gateway_call.h"
#include "host/parallel_for.h"

namespace hullkit::host {

// Threads a loop of `count` items in chunks of `chunk` would use.
inline int threads_for_items(std::size_t count, std::size_t chunk) {
  return threads_for(static_cast<std::int64_t>(count), static_cast<std::int64_t>(chunk));
}

// Calls body(worker, begin, end) for every chunk [begin, end) of [0, count)
// on `threads` threads (threads_for_items), worker naming the thread for
// scratch kept per thread. Throws Interrupted once every worker has stopped
// when the user interrupts the call, and rethrows a failure of the body.
inline void parallel_over(const GatewayCall& call, int threads, std::size_t count,
                          std::size_t chunk,
                          const std::function<void(int, std::size_t, std::size_t)>& body) {
  parallel_for(threads, static_cast<std::int64_t>(count), static_cast<std::int64_t>(chunk),
               [&call] { return call.interrupt_pending(); },
               [&body](int worker, std::int64_t begin, std::int64_t end) {
                 body(worker, static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
               });
}

// The same on every thread threads_for_items gives.
inline void parallel_over(const GatewayCall& call, std::size_t count, std::size_t chunk,
                          const std::function<void(int, std::size_t, std::size_t)>& body) {
  parallel_over(call, threads_for_items(count, chunk), count, chunk, body);
}

}  // namespace hullkit::host
