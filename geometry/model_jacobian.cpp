/*
 * Turns each point's three sphere features, weights and normal into at most twelve Jacobian
 * entries, and derives every other result from that one routine. The sparse path runs it twice per
 * point, first to count entries per column and then to place them, so both passes must see the
 * same inputs. The dense paths multiply the entries by a matrix G row by row, either storing the
 * rows or accumulating them into normal equations. JacobianBlocks drives the sparse path over
 * ranges of rows, with one table serving first as counts and then as write positions.
 */
#include "geometry/model_jacobian.h"

#include <algorithm>
#include <cmath>

namespace hullkit {

std::size_t first_bad_feature(const double* k, std::size_t n, std::size_t sphere_count) {
  const double largest = static_cast<double>(sphere_count);
  for (std::size_t i = 0; i < 3 * n; ++i) {
    const double value = k[i];
    // Written as a negated conjunction so that NaN, which fails every comparison, is reported as
    // bad too.
    if (!(value >= 0 && value <= largest && value == std::floor(value))) return i;
  }
  return 3 * n;
}

int point_jacobian_entries(const double* k, const double* w, const double* n, std::size_t j,
                           std::size_t sphere_count,
                           JacobianEntry (&entries)[kMaxJacobianEntries]) {
  // the distinct spheres and their summed weights
  std::size_t spheres[3];
  double weights[3];
  int distinct = 0;
  for (int i = 0; i < 3; ++i) {
    // A feature of 0 names no sphere, so its weight is never read. Skipping it also keeps the
    // subtraction below from wrapping.
    if (k[3 * j + i] == 0) continue;
    const std::size_t sphere = static_cast<std::size_t>(k[3 * j + i]) - 1;
    int at = 0;
    while (at < distinct && spheres[at] != sphere) ++at;
    // A new sphere starts at weight 0, so the addition below serves first and repeated mentions
    // alike: features 5, 5, 2 with weights 0.25, 0.25, 0.5 give spheres 4 and 1 with 0.5 each.
    if (at == distinct) spheres[distinct] = sphere, weights[distinct++] = 0;
    weights[at] += w[3 * j + i];
  }
  int count = 0;
  for (int i = 0; i < distinct; ++i) {
    const double weight = weights[i];
    for (int a = 0; a < 3; ++a) {
      const double value = -(weight * n[3 * j + a]);
      if (value != 0) entries[count++] = {3 * spheres[i] + a, value};
    }
    // Radius columns follow all 3S centre columns: with 10 spheres, sphere 4 has centre columns 12
    // to 14 and radius column 34.
    if (weight != 0) entries[count++] = {3 * sphere_count + spheres[i], -weight};
  }
  return count;
}

void count_jacobian_entries(const double* k, const double* w, const double* n,
                            std::size_t sphere_count, std::size_t begin, std::size_t end,
                            std::size_t* counts) {
  JacobianEntry entries[kMaxJacobianEntries];
  for (std::size_t j = begin; j < end; ++j) {
    const int count = point_jacobian_entries(k, w, n, j, sphere_count, entries);
    for (int e = 0; e < count; ++e) ++counts[entries[e].column];
  }
}

void write_jacobian_entries(const double* k, const double* w, const double* n,
                            std::size_t sphere_count, std::size_t begin, std::size_t end,
                            std::size_t* next, double* values, std::int64_t* row_numbers) {
  JacobianEntry entries[kMaxJacobianEntries];
  for (std::size_t j = begin; j < end; ++j) {
    const int count = point_jacobian_entries(k, w, n, j, sphere_count, entries);
    for (int e = 0; e < count; ++e) {
      const std::size_t at = next[entries[e].column]++;
      values[at] = entries[e].value;
      row_numbers[at] = static_cast<std::int64_t>(j);
    }
  }
}

namespace {

// Row j of J G into row[0], row[stride], … row[(m − 1) stride].
void chained_jacobian_row(const double* k, const double* w, const double* n,
                          std::size_t sphere_count, const double* G, std::size_t m,
                          std::size_t j, double* row, std::size_t stride) {
  const std::size_t parameters = 4 * sphere_count;
  JacobianEntry entries[kMaxJacobianEntries];
  const int count = point_jacobian_entries(k, w, n, j, sphere_count, entries);
  for (std::size_t l = 0; l < m; ++l) {
    const double* column = G + parameters * l;
    double sum = 0;
    // Summing over the entries alone makes the cost per element of the row at most twelve
    // products, whatever the number of spheres.
    for (int e = 0; e < count; ++e) sum += entries[e].value * column[entries[e].column];
    row[stride * l] = sum;
  }
}

}  // namespace

void write_chained_jacobian_rows(const double* k, const double* w, const double* n,
                                 std::size_t sphere_count, const double* G, std::size_t m,
                                 std::size_t begin, std::size_t end, std::size_t n_rows,
                                 double* out) {
  for (std::size_t j = begin; j < end; ++j) {
    chained_jacobian_row(k, w, n, sphere_count, G, m, j, out + j, n_rows);
  }
}

void add_normal_equations(const double* k, const double* w, const double* n,
                          std::size_t sphere_count, const double* G, std::size_t m,
                          const double* d, std::size_t begin, std::size_t end, double* H,
                          double* g, double* row) {
  for (std::size_t j = begin; j < end; ++j) {
    chained_jacobian_row(k, w, n, sphere_count, G, m, j, row, 1);
    for (std::size_t l = 0; l < m; ++l) {
      const double a = row[l];
      // H and g are accumulated into, never cleared, so they must hold their starting values
      // before the first range.
      for (std::size_t i = 0; i <= l; ++i) H[i + m * l] += row[i] * a;
      g[l] += a * d[j];
    }
  }
}

JacobianBlocks::JacobianBlocks(const double* k, const double* w, const double* n,
                               std::size_t point_count, std::size_t sphere_count)
    : k_(k), w_(w), n_(n), points_(point_count), spheres_(sphere_count), columns_(4 * sphere_count) {
  constexpr std::size_t kBlock = 4096;
  // Caps the table of blocks × columns at the larger of 12 entries per point and 65536 counters,
  // unless a single block already exceeds that.
  const std::size_t most_blocks = std::max<std::size_t>(
      1, std::max<std::size_t>(12 * points_, 1 << 16) / std::max<std::size_t>(columns_, 1));
  // At least one block remains even for no points, which keeps the next division valid. For 10000
  // points and 400 columns the cap is 300, so 3 blocks of 3334 rows result, the last holding 3332.
  blocks_ = std::max<std::size_t>(1, std::min((points_ + kBlock - 1) / kBlock, most_blocks));
  block_size_ = (points_ + blocks_ - 1) / blocks_;
  next_.assign(blocks_ * columns_, 0);
}

void JacobianBlocks::rows_of(std::size_t block, std::size_t& begin, std::size_t& end) const {
  begin = std::min(points_, block * block_size_);
  end = std::min(points_, begin + block_size_);
}

void JacobianBlocks::count_block(std::size_t block) {
  std::size_t begin, end;
  rows_of(block, begin, end);
  // Each block has its own run of columns_ counters, so blocks counted at once share no element.
  // Counts add up, so a block must be counted only once.
  count_jacobian_entries(k_, w_, n_, spheres_, begin, end, next_.data() + block * columns_);
}

std::size_t JacobianBlocks::column_starts(std::int64_t* starts) {
  // each block's first position in each column after the columns before
  std::size_t total = 0;
  for (std::size_t c = 0; c < columns_; ++c) {
    starts[c] = static_cast<std::int64_t>(total);
    for (std::size_t b = 0; b < blocks_; ++b) {
      // Blocks are visited in row order within a column, which keeps its rows ascending. If two
      // blocks count 2 and 3 in column 0, then 1 and 0 in column 1, their positions become 0 and
      // 2, then 5 and 6, and the starts are 0, 5, 6.
      const std::size_t count = next_[b * columns_ + c];
      next_[b * columns_ + c] = total;
      total += count;
    }
  }
  starts[columns_] = static_cast<std::int64_t>(total);
  return total;
}

void JacobianBlocks::write_block(std::size_t block, double* values, std::int64_t* row_numbers) {
  std::size_t begin, end;
  rows_of(block, begin, end);
  // Writing advances this block's positions, so a second call would not write to the same places.
  write_jacobian_entries(k_, w_, n_, spheres_, begin, end, next_.data() + block * columns_, values,
                         row_numbers);
}

}  // namespace hullkit
