// J = modeljacobian(C, R, k, w, n)
// JG = modeljacobian(C, R, k, w, n, G)
// [H, g] = modeljacobian(C, R, k, w, n, G, d)
//
// The sparse N × 4S Jacobian of modelsnap's signed distances with respect
// to the model's parameters [C(:); R(:)], from modelsnap's features k and
// weights w (3 × N) and the points' unit normals n (3 × N): row j holds
// −w(i, j) n(:, j) in the three columns of the centre of sphere k(i, j) and
// −w(i, j) in the column of its radius. Entries that are exactly 0 are not
// stored. With a sixth input G (4S × m), the full N × m product J G
// instead, without forming J (the chain rule to a caller's parameters);
// with a seventh, the N distances d, the normal equations of J G: H =
// (J G)' J G and g = (J G)' d, without forming J G.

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

constexpr const char* kSyntax =
    "J = modeljacobian(C, R, k, w, n), JG = modeljacobian(C, R, k, w, n, G) or [H, g] = "
    "modeljacobian(C, R, k, w, n, G, d)";

// The normal equations come from chunks of points, added in the order of
// the chunks: the same bits for every thread count. A chunk holds 4096
// points while m <= 64, and fewer for more parameters, so that it stays
// some 2^24 products of H (a few milliseconds) and Ctrl-C is seen between
// chunks; more points when the chunks' m x m partial sums would take more
// than 2^24 doubles.
constexpr std::size_t kNormalChunk = 4096;
constexpr std::size_t kNormalChunkWork = std::size_t{1} << 24;  // points x m^2
constexpr std::size_t kNormalScratch = std::size_t{1} << 24;

std::size_t normal_chunk(std::size_t m, std::size_t point_count) {
  const std::size_t squares = m > 0 && m < (std::size_t{1} << 31) ? m * m : kNormalChunkWork;
  const std::size_t work_chunk =
      std::clamp<std::size_t>(kNormalChunkWork / squares, 1, kNormalChunk);
  const std::size_t sums = m * m + m;  // one chunk's H and g
  const std::size_t most_chunks =
      std::max<std::size_t>(1, kNormalScratch / std::max<std::size_t>(sums, 1));
  return std::max(work_chunk, (point_count + most_chunks - 1) / most_chunks);
}

void modeljacobian_body(host::GatewayCall& call) {
  call.require_inputs(5, kSyntax);
  call.allow_outputs(call.input_count() > 6 ? 2 : 1);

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
                                   std::to_string(point_count) +
                                   ", one column per column of k; got " + call.describe(later[i]));
    }
  }
  const double* weights = data[0];
  const double* normals = data[1];
  const std::size_t columns = 4 * sphere_count;
  const double* chain = nullptr;
  const double* distances = nullptr;
  if (call.input_count() > 5) {
    chain = call.doubles(6, "chain G", 0);
    if (call.info(6).dimension_count != 2 || call.rows(6) != columns) {
      call.refuse("wrongRows", call.name(6, "chain G") + " must be a matrix with " +
                                   host::count_of(columns, "row", "rows") +
                                   ", one per parameter of [C(:); R(:)]; got " + call.describe(6));
    }
  }
  if (call.input_count() > 6) {
    distances = call.doubles(7, "distances d", 0);
    const host::InputInfo info = call.info(7);
    if (info.elements != point_count || info.dimension_count != 2 ||
        (point_count > 0 && info.rows != 1 && info.columns != 1)) {
      call.refuse("wrongSize", call.name(7, "distances d") + " must be a vector of " +
                                   std::to_string(point_count) +
                                   " distances, one per column of k; got " + call.describe(7));
    }
  }
  const std::size_t bad = first_bad_feature(features, point_count, sphere_count);
  if (bad < 3 * point_count) {
    call.refuse("badSphereNumber",
                call.name(3, "features k") + " holds " + host::number_text(features[bad]) +
                    " in column " + std::to_string(bad / 3 + 1) + ", row " +
                    std::to_string(bad % 3 + 1) +
                    "; features are 0 or whole numbers from 1 to " +
                    std::to_string(sphere_count) + ", the columns of C");
  }
  if (distances) {
    const std::size_t m = call.columns(6);
    // the outputs first: an m x m that cannot exist fails here, before m * m
    // is used for anything else
    double* H = call.make_output(1, m, m);
    double* g = call.output_count() > 1 ? call.make_output(2, m, 1) : nullptr;
    const std::size_t sums = m * m + m;  // one chunk's H and g
    const std::size_t chunk = normal_chunk(m, point_count);
    const std::size_t chunks = std::max<std::size_t>(1, (point_count + chunk - 1) / chunk);
    std::vector<double> partial(chunks * sums, 0.0);
    host::parallel_over(call, chunks, 1, [&](int, std::size_t first, std::size_t last) {
      std::vector<double> row(m);
      for (std::size_t c = first; c < last; ++c) {
        const std::size_t begin = std::min(point_count, c * chunk);
        const std::size_t end = std::min(point_count, begin + chunk);
        double* sum = partial.data() + c * sums;
        add_normal_equations(features, weights, normals, sphere_count, chain, m, distances, begin,
                             end, sum, sum + m * m, row.data());
      }
    });
    for (std::size_t i = 0; i < m * m; ++i) H[i] = 0;
    for (std::size_t i = 0; i < m; ++i) {
      if (g) g[i] = 0;
    }
    for (std::size_t c = 0; c < chunks; ++c) {
      const double* part = partial.data() + c * sums;
      for (std::size_t l = 0; l < m; ++l) {
        for (std::size_t i = 0; i <= l; ++i) H[i + m * l] += part[i + m * l];
        if (g) g[l] += part[m * m + l];
      }
    }
    for (std::size_t l = 0; l < m; ++l) {
      for (std::size_t i = l + 1; i < m; ++i) H[i + m * l] = H[l + m * i];  // the lower triangle
    }
    return;
  }
  if (chain) {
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
