#pragma once
// Runs the passes of a distance transform plan (imaging/distance_transform.h)
// on threads for a module body: each pass cut into chunks of about
// kPassChunkElements elements, one workspace per thread, every pass ended
// before the next starts. The cut depends on the plan alone, so every
// thread count gives the same bits. Before the passes, the outputs (fresh
// from the host) get their pages prepared (host/fresh_pages.h).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/fresh_pages.h"
#include "host/gateway_call.h"
#include "host/parallel_call.h"
#include "imaging/distance_transform.h"

namespace hullkit::host {

// Some 300 us of work per chunk: there two threads first beat one (at 2048 x
// 2048, half density: bench/parallel_threshold_bench). The first pass does
// half the work per element of the later ones and gets half the elements.
constexpr std::int64_t kPassChunkElements = 32768;

inline std::size_t distance_chunk(const DistancePlan& plan, int pass) {
  // pass 1 of a rows_first plan with an index takes a quarter: its chunks
  // are blocks of columns (DistancePlan::key_block_columns), one at 2048 x
  // 2048 and above, and at 512 x 512 (envelopescan on 15 threads, both
  // outputs) 32 chunks of two blocks beat 16 of four and 8 of eight by
  // 10-25%
  const std::int64_t target = pass == 0                        ? kPassChunkElements / 2
                              : plan.key_block_columns() > 0 ? kPassChunkElements / 4
                                                             : kPassChunkElements;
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

// The threads pass `pass` takes, at most `threads`: workers 0 to that less 1.
inline int distance_pass_threads(const DistancePlan& plan, int pass, int threads) {
  return std::min(threads, threads_for_items(static_cast<std::size_t>(plan.items(pass)),
                                             distance_chunk(plan, pass)));
}

// The workspaces of the threads the passes take, pass_threads(pass) for
// each, made before any output so that a failed allocation leaves none
// behind. A thread gets the scratch of the passes it runs alone: at 512 x
// 512 with indices, pass 0 takes 15 threads here and pass 1 8, whose
// scratch (four envelopes and a tile) is some 160 KiB a thread.
template <class PassThreads>
std::vector<DistanceWorkspace> workspaces_for_passes(const DistancePlan& plan,
                                                     PassThreads&& pass_threads) {
  int first = 0, later = 0;
  for (int pass = 0; pass < plan.passes(); ++pass) {
    int& most = pass == 0 ? first : later;
    most = std::max(most, static_cast<int>(pass_threads(pass)));
  }
  const int made = std::max(1, std::max(first, later));
  std::vector<DistanceWorkspace> workspaces;
  workspaces.reserve(static_cast<std::size_t>(made));
  for (int t = 0; t < made; ++t) {
    const WorkspacePasses passes = t < first && t < later ? WorkspacePasses::kAll
                                   : t < first            ? WorkspacePasses::kFirst
                                   : t < later            ? WorkspacePasses::kLater
                                                          : WorkspacePasses::kAll;
    workspaces.emplace_back(plan, passes);
  }
  return workspaces;
}

// The same for a module's passes on at most `threads` threads.
inline std::vector<DistanceWorkspace> distance_workspaces(const DistancePlan& plan, int threads) {
  return workspaces_for_passes(plan, [&](int pass) { return distance_pass_threads(plan, pass, threads); });
}

// The leading workspaces that serve `pass`: the threads it may take.
inline int serving_workspaces(const std::vector<DistanceWorkspace>& workspaces, int pass) {
  int count = 0;
  while (count < static_cast<int>(workspaces.size()) &&
         workspaces[static_cast<std::size_t>(count)].serves(pass)) {
    ++count;
  }
  return count;
}

// Large pages asked for behind both outputs, and, on one thread, the parts
// of them outside whole large pages mapped in ahead of the passes: there
// the mapping saves about half the faults' cost (512 x 512 with both
// outputs: 26 ns a pixel before, 22.5 after), while on 15 threads the
// calls, contending in the kernel, cost more than the faults they save
// (3.1 against 4.1 ns a pixel), which the threads take in parallel anyway.
inline void prepare_distance_outputs(int threads, const DistancePlan& plan,
                                     const DistanceArrays& arrays) {
  const auto elements = static_cast<std::size_t>(plan.elements());
  auto prepare = [&](void* data, std::size_t element_bytes) {
    if (data == nullptr || element_bytes == 0 || elements == 0) return;
    const std::size_t bytes = elements * element_bytes;
    prefer_large_pages_of(data, bytes);
    if (threads != 1) return;
    const AddressRange large = large_pages_within(data, bytes);
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    map_pages(start, large.first);
    map_pages(large.last, start + bytes);
  };
  prepare(arrays.distance, distance_bytes(plan.problem().distance));
  prepare(arrays.index, index_bytes(plan.problem().index));
}

// The pages of outputs fresh from a host prepared for the passes on
// `threads` threads: prepare_distance_outputs, and, for a rows_first plan
// without an index on threads, the first writes of the distance output. loop(count, chunk,
// body) runs body(worker, first, last) over the chunks of [0, count) on at
// most `threads` threads, as parallel_over does.
template <class Loop>
void prepare_distance_pages(int threads, const DistancePlan& plan, const DistanceArrays& arrays,
                            Loop&& loop) {
  prepare_distance_outputs(threads, plan, arrays);
  if (threads > 1 && plan.rows_first() && plan.row_key_bits() == 0) {
    // The row bands of pass 0 each write across every column at once: in
    // fresh pages every thread would fault the same pages. Each thread
    // first writes a zero byte into every 4 KiB page of its own 2 MiB
    // pieces instead.
    constexpr std::size_t page = 4096, piece = 512;
    char* const bytes = static_cast<char*>(arrays.distance);
    const std::size_t size = static_cast<std::size_t>(plan.elements()) * sizeof(double);
    const std::size_t pages = (size + page - 1) / page;
    loop(pages, piece, [bytes](int, std::size_t first, std::size_t last) {
      for (std::size_t p = first; p < last; ++p) bytes[p * page] = 0;
    });
  }
}

// The passes, in the outputs of arrays as the host made them.
inline void run_distance_passes(const GatewayCall& call, const DistancePlan& plan,
                                std::vector<DistanceWorkspace>& workspaces,
                                const DistanceArrays& arrays) {
  const int threads = static_cast<int>(workspaces.size());
  prepare_distance_pages(threads, plan, arrays,
                         [&](std::size_t items, std::size_t chunk_items, auto body) {
                           parallel_over(call, std::min(threads, threads_for_items(items, chunk_items)),
                                         items, chunk_items, body);
                         });
  for (int pass = 0; pass < plan.passes(); ++pass) {
    const auto items = static_cast<std::size_t>(plan.items(pass));
    const std::size_t chunk = distance_chunk(plan, pass);
    const int serving = std::max(1, serving_workspaces(workspaces, pass));
    parallel_over(call, distance_pass_threads(plan, pass, serving), items, chunk,
                  [&](int worker, std::size_t first, std::size_t last) {
                    distance_pass(plan, workspaces[static_cast<std::size_t>(worker)], pass,
                                  static_cast<std::int64_t>(first),
                                  static_cast<std::int64_t>(last), arrays);
                  });
  }
}

}  // namespace hullkit::host
