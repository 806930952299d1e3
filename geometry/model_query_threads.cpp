#include "geometry/model_query_threads.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "geometry/internal/cell_order.h"

namespace hullkit {

static_assert(kLargestQueryOrder <= GridOrder::kMostPoints, "GridOrder orders every ordered call");

std::size_t query_chunk(std::size_t point_count, int threads) {
  constexpr std::size_t kSmallestChunk = 256;
  constexpr std::size_t kChunksPerThread = 4;
  const std::size_t pieces = kChunksPerThread * static_cast<std::size_t>(std::max(threads, 1));
  return point_count <= kQuerySpan
             ? kQuerySpan
             : std::clamp((point_count + pieces - 1) / pieces, kSmallestChunk, kQuerySpan);
}

void query_model_on_threads(const SphereModel& model, const ModelHierarchy& tree,
                            const double* points, std::size_t n, int threads,
                            const RunChunks& run, const ModelQueryOutputs& outputs) {
  std::unique_ptr<GridOrder> grid;
  if (orders(tree, points, n)) {
    // the order's steps on the threads, some 15 ns a point in all: two
    // chunks a thread, and chunks of at most some 1 ms, between which the
    // host's loop may stop (the order is the same for any chunks)
    const std::size_t pieces = 2 * static_cast<std::size_t>(std::max(threads, 1));
    const std::size_t chunk = std::clamp<std::size_t>((n + pieces - 1) / pieces, 2048, 65536);
    grid = std::make_unique<GridOrder>(order_box(tree), n, chunk);
    run(n, chunk, [&](int, std::size_t begin, std::size_t end) { grid->stage(points, begin, end); });
    grid->place();
    run(n, chunk, [&](int, std::size_t begin, std::size_t end) { grid->sort_blocks(begin, end); });
  }
  run(n, query_chunk(n, threads), [&](int, std::size_t begin, std::size_t end) {
    if (!grid) {
      query_model(model, tree, points, begin, end, outputs);
    } else {
      query_model(model, tree, points, grid->order(), begin, end, outputs);
    }
  });
}

}  // namespace hullkit
