// J = modeljacobian(C, R, k, w, n)
// JG = modeljacobian(C, R, k, w, n, G)
//
// The sparse N × 4S Jacobian of modelsnap's signed distances with respect
// to the model's parameters [C(:); R(:)], from modelsnap's features k and
// weights w (3 × N) and the points' unit normals n (3 × N): row j holds
// −w(i, j) n(:, j) in the three columns of the centre of sphere k(i, j) and
// −w(i, j) in the column of its radius. Entries that are exactly 0 are not
// stored. With a sixth input G (4S × m), the full N × m product J G
// instead, without forming J (the chain rule to a caller's parameters).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "geometry/model_jacobian.h"
#include "host/module_entry.h"
#include "host/parallel_call.h"
#include "host/refusal_text.h"

using namespace hullkit;

namespace {

constexpr const char* kSyntax = "J = modeljacobian(C, R, k, w, n) or modeljacobian(C, R, k, w, n, G)";

void modeljacobian_body(host::GatewayCall& call) {
  call.require_inputs(5, kSyntax);
  call.allow_outputs(1);

  // The shapes and classes of all five inputs before any of their data.
  call.matrix_with_rows(1, "sphere centres C", 3, "");
  const std::size_t sphere_count = call.columns(1);
  call.doubles(2, "sphere radii R", 0);
  if (call.rows(2) * call.columns(2) != sphere_count ||
      (sphere_count > 0 && call.rows(2) != 1 && call.columns(2) != 1) ||
      call.info(2).dimension_count != 2) {
    call.refuse("wrongSize", call.name(2, "sphere radii R") + " must be a vector of " +
                                 std::to_string(sphere_count) +
                                 " radii, one per column of C; got " + call.describe(2));
  }
  const double* features = call.matrix_with_rows(3, "features k", 3, "");
  const std::size_t point_count = call.columns(3);
  const int later[2] = {4, 5};
  const char* roles[2] = {"weights w", "normals n"};
  const double* data[2];
  for (int i = 0; i < 2; ++i) {
    data[i] = call.matrix_with_rows(later[i], roles[i], 3, "");
    if (call.columns(later[i]) != point_count || call.info(later[i]).dimension_count != 2) {
      call.refuse("wrongSize", call.name(later[i], roles[i]) + " must be 3x" +
                                   std::to_string(point_count) + ", one column per column of k; got " +
                                   call.describe(later[i]));
    }
  }
  const double* weights = data[0];
  const double* normals = data[1];
  const std::size_t bad = first_bad_feature(features, point_count, sphere_count);
  if (bad < 3 * point_count) {
    call.refuse("badSphereNumber",
                call.name(3, "features k") + " holds " + host::number_text(features[bad]) +
                    " in column " + std::to_string(bad / 3 + 1) + ", row " +
                    std::to_string(bad % 3 + 1) +
                    "; features are 0 or whole numbers from 1 to " +
                    std::to_string(sphere_count) + ", the columns of C");
  }
  const std::size_t columns = 4 * sphere_count;
  if (call.input_count() > 5) {
    const double* chain = call.doubles(6, "chain G", 0);
    if (call.info(6).dimension_count != 2 || call.rows(6) != columns) {
      call.refuse("wrongRows", call.name(6, "chain G") + " must be a matrix with " +
                                   host::count_of(columns, "row", "rows") +
                                   ", one per parameter of [C(:); R(:)]; got " + call.describe(6));
    }
    const std::size_t m = call.columns(6);
    double* out = call.make_output(1, point_count, m);
    constexpr std::size_t kChunk = 4096;
    host::parallel_over(call, point_count, kChunk, [&](int, std::size_t begin, std::size_t end) {
      write_chained_jacobian_rows(features, weights, normals, sphere_count, chain, m, begin, end,
                                  point_count, out);
    });
    return;
  }

  // Blocks of points, each counting its entries per column, then writing
  // them where the counts of the columns before and of the blocks before
  // leave off; the arrays do not depend on the blocks. The counts take at
  // most about as much memory as the entries themselves.
  constexpr std::size_t kBlock = 4096;
  const std::size_t most_blocks =
      std::max<std::size_t>(1, std::max<std::size_t>(12 * point_count, 1 << 16) /
                                   std::max<std::size_t>(columns, 1));
  const std::size_t blocks =
      std::max<std::size_t>(1, std::min((point_count + kBlock - 1) / kBlock, most_blocks));
  const std::size_t block_size = (point_count + blocks - 1) / blocks;
  std::vector<std::size_t> next(blocks * columns, 0);
  auto block_range = [&](std::size_t b, std::size_t& begin, std::size_t& end) {
    begin = std::min(point_count, b * block_size);
    end = std::min(point_count, begin + block_size);
  };
  host::parallel_over(call, blocks, 1, [&](int, std::size_t first, std::size_t last) {
    for (std::size_t b = first; b < last; ++b) {
      std::size_t begin, end;
      block_range(b, begin, end);
      count_jacobian_entries(features, weights, normals, sphere_count, begin, end,
                             next.data() + b * columns);
    }
  });
  // Column starts, and each block's first position in each column.
  std::vector<std::int64_t> starts(columns + 1);
  std::size_t total = 0;
  for (std::size_t c = 0; c < columns; ++c) {
    starts[c] = static_cast<std::int64_t>(total);
    for (std::size_t b = 0; b < blocks; ++b) {
      const std::size_t count = next[b * columns + c];
      next[b * columns + c] = total;
      total += count;
    }
  }
  starts[columns] = static_cast<std::int64_t>(total);

  const host::SparseOutput J = call.make_sparse_output(1, point_count, columns, total);
  std::copy(starts.begin(), starts.end(), J.column_starts);
  host::parallel_over(call, blocks, 1, [&](int, std::size_t first, std::size_t last) {
    for (std::size_t b = first; b < last; ++b) {
      std::size_t begin, end;
      block_range(b, begin, end);
      write_jacobian_entries(features, weights, normals, sphere_count, begin, end,
                             next.data() + b * columns, J.values, J.rows);
    }
  });
}

}  // namespace

HULLKIT_MODULE(modeljacobian, modeljacobian_body)
