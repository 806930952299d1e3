#pragma once
// Runs the passes of a distance transform plan (imaging/distance_transform.h)
// on threads for a module body: each pass cut into chunks of about
// kPassChunkElements elements, one workspace per thread, every pass ended
// before the next starts. The cut depends on the plan alone, so every
// thread count gives the same bits.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/gateway_call.h"
#include "host/parallel_call.h"
#include "imaging/distance_transform.h"

namespace hullkit::host {

// Some 300 us of work per chunk: there two threads first beat one (at 2048 x
// 2048, half density: bench/parallel_threshold_bench). The first pass does
// half the work per element of the later ones and gets half the elements.
constexpr std::int64_t kPassChunkElements = 32768;

inline std::size_t distance_chunk(const DistancePlan& plan, int pass) {
  const std::int64_t target = pass == 0 ? kPassChunkElements / 2 : kPassChunkElements;
  return static_cast<std::size_t>(std::max<std::int64_t>(1, target / std::max<std::int64_t>(
                                                                     plan.item_elements(pass), 1)));
}

// The threads the passes take: the most any pass uses.
inline int distance_threads(const DistancePlan& plan) {
  int threads = 1;
  for (int pass = 0; pass < plan.passes(); ++pass) {
    threads = std::max(threads, threads_for_items(static_cast<std::size_t>(plan.items(pass)),
                                                  distance_chunk(plan, pass)));
  }
  return threads;
}

// The workspaces of `threads` threads, made before any output so that a
// failed allocation leaves none behind.
inline std::vector<DistanceWorkspace> distance_workspaces(const DistancePlan& plan, int threads) {
  std::vector<DistanceWorkspace> workspaces;
  workspaces.reserve(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t) workspaces.emplace_back(plan);
  return workspaces;
}

inline void run_distance_passes(const GatewayCall& call, const DistancePlan& plan,
                                std::vector<DistanceWorkspace>& workspaces,
                                const DistanceArrays& arrays) {
  const int threads = static_cast<int>(workspaces.size());
  for (int pass = 0; pass < plan.passes(); ++pass) {
    const auto items = static_cast<std::size_t>(plan.items(pass));
    const std::size_t chunk = distance_chunk(plan, pass);
    parallel_over(call, std::min(threads, threads_for_items(items, chunk)), items, chunk,
                  [&](int worker, std::size_t first, std::size_t last) {
                    distance_pass(plan, workspaces[static_cast<std::size_t>(worker)], pass,
                                  static_cast<std::int64_t>(first),
                                  static_cast<std::int64_t>(last), arrays);
                  });
  }
}

}  // namespace hullkit::host
