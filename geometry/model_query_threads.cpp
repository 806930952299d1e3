#include "geometry/model_query_threads.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace hullkit {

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
  std::vector<std::uint32_t> order;
  if (orders(tree, points, n)) {
    constexpr std::size_t kCellChunk = 16384;  // some 5 ns a point
    std::vector<std::uint32_t> cells(n);
    run(n, kCellChunk, [&](int, std::size_t begin, std::size_t end) {
      order_cells(tree, points, begin, end, cells.data());
    });
    order = order_from_cells(cells.data(), n);
  }
  run(n, query_chunk(n, threads), [&](int, std::size_t begin, std::size_t end) {
    if (order.empty()) {
      query_model(model, tree, points, begin, end, outputs);
    } else {
      query_model(model, tree, points, order.data(), begin, end, outputs);
    }
  });
}

}  // namespace hullkit
