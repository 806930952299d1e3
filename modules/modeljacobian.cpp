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

  // Blocks of points, counted, then written (JacobianBlocks).
  JacobianBlocks blocks(features, weights, normals, point_count, sphere_count);
  host::parallel_over(call, blocks.blocks(), 1, [&](int, std::size_t first, std::size_t last) {
    for (std::size_t b = first; b < last; ++b) blocks.count_block(b);
  });
  std::vector<std::int64_t> starts(columns + 1);
  const std::size_t total = blocks.column_starts(starts.data());

  const host::SparseOutput J = call.make_sparse_output(1, point_count, columns, total);
  std::copy(starts.begin(), starts.end(), J.column_starts);
  host::parallel_over(call, blocks.blocks(), 1, [&](int, std::size_t first, std::size_t last) {
    for (std::size_t b = first; b < last; ++b) blocks.write_block(b, J.values, J.rows);
  });
}

}  // namespace

HULLKIT_MODULE(modeljacobian, modeljacobian_body)
