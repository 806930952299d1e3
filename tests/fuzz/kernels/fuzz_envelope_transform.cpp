// envelope_transform on tiny images against brute force, exactly: every
// distance is the square root of the least squared distance to a feature
// pixel (value not below the threshold, or NaN), every index the smallest
// linear index among the nearest; an image without features gives the
// "no feature" distance and the corner indices of its contract. With and
// without the index output the distances are the same, and the passes run
// in ranges, in any order, give the same bits as the whole transform.

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "imaging/envelope_transform.h"

using namespace hullkit;
using namespace hullkit::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // Mostly tiny images; sometimes a single long line.
  const bool line = in.ConsumeIntegralInRange<int>(0, 7) == 0;
  std::int64_t rows = in.ConsumeIntegralInRange<std::int64_t>(0, line ? 1 : 9);
  std::int64_t cols = in.ConsumeIntegralInRange<std::int64_t>(0, line ? 1 : 9);
  if (line) (in.ConsumeBool() ? rows : cols) = in.ConsumeIntegralInRange<std::int64_t>(0, 300);
  const double threshold = 0.5;
  const double values[] = {0.0, 1.0, 0.5, std::nextafter(0.5, 0.0),
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), -1.0};
  // A background of zeros with feature pixels at a fuzzed density.
  const int density = in.ConsumeIntegralInRange<int>(0, 255);
  std::vector<double> image(static_cast<std::size_t>(rows * cols));
  for (double& x : image) {
    x = in.ConsumeIntegralInRange<int>(0, 255) < density ? values[in.ConsumeIntegralInRange<int>(0, 7)]
                                                         : 0.0;
  }
  const std::size_t count = image.size();

  describe_input = [&] {
    std::fprintf(stderr, "  %lld x %lld image, column-major:\n", static_cast<long long>(rows),
                 static_cast<long long>(cols));
    print_values("image", image.data(), image.size());
  };
  std::vector<double> distance(count, -1), index(count, -1), plain_distance(count, -2);
  TransformWorkspace workspace;
  init_workspace(workspace, rows, cols, true);
  envelope_transform(workspace, image.data(), threshold, distance.data(), index.data());
  TransformWorkspace plain_workspace;
  init_workspace(plain_workspace, rows, cols, false);
  envelope_transform(plain_workspace, image.data(), threshold, plain_distance.data(), nullptr);

  // The passes in two ranges each, the second first, with a workspace per
  // range (as threads run them): the same bits as the whole transform.
  std::vector<double> split_distance(count, -3), split_index(count, -3);
  const std::int64_t column_cut = in.ConsumeIntegralInRange<std::int64_t>(0, cols);
  const std::int64_t blocks = envelope_row_blocks(rows);
  const std::int64_t block_cut = in.ConsumeIntegralInRange<std::int64_t>(0, blocks);
  envelope_column_pass(image.data(), rows, threshold, column_cut, cols, split_distance.data(),
                       split_index.data());
  envelope_column_pass(image.data(), rows, threshold, 0, column_cut, split_distance.data(),
                       split_index.data());
  for (auto [first, last] : {std::pair<std::int64_t, std::int64_t>{block_cut, blocks}, {0, block_cut}}) {
    TransformWorkspace range_workspace;
    init_workspace(range_workspace, rows, cols, true);
    envelope_row_pass(range_workspace, first, last, split_distance.data(), split_index.data());
  }
  for (std::size_t p = 0; p < count; ++p) {
    check(split_distance[p] == distance[p], "distance of the passes run in ranges",
          split_distance[p], distance[p]);
    check(split_index[p] == index[p], "index of the passes run in ranges", split_index[p], index[p]);
  }

  bool any_feature = false;
  for (double x : image) any_feature = any_feature || !(threshold > x);
  for (std::int64_t c = 0; c < cols; ++c) {
    for (std::int64_t r = 0; r < rows; ++r) {
      const std::size_t at = static_cast<std::size_t>(r + rows * c);
      double expected_distance, expected_index;
      if (any_feature) {
        std::int64_t best = -1, best_squared = 0;
        for (std::int64_t c2 = 0; c2 < cols; ++c2) {
          for (std::int64_t r2 = 0; r2 < rows; ++r2) {
            if (threshold > image[static_cast<std::size_t>(r2 + rows * c2)]) continue;
            const std::int64_t squared = (r - r2) * (r - r2) + (c - c2) * (c - c2);
            if (best < 0 || squared < best_squared) best = r2 + rows * c2, best_squared = squared;
          }
        }
        expected_distance = std::sqrt(static_cast<double>(best_squared));
        expected_index = static_cast<double>(best);
      } else {
        expected_distance = 1.3407807929942596e154;
        expected_index = static_cast<double>((r == 0 ? 0 : rows - 1) + rows * (c == 0 ? 0 : cols - 1));
      }
      check(distance[at] == expected_distance, "distance equals brute force", distance[at],
            expected_distance);
      check(index[at] == expected_index, "index equals brute force", index[at], expected_index);
      check(plain_distance[at] == distance[at], "distances without the index output",
            plain_distance[at], distance[at]);
    }
  }
  return 0;
}
