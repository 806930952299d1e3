#pragma once
// The Jacobian of a sphere model's signed distances with respect to its
// spheres, from the features and weights the model query gives
// (ModelQueryOutputs::features and ::weights) and the unit normals n: point
// j's distance has the derivative −w(i) n with respect to the centre of
// sphere k(i) and −w(i) with respect to its radius (the envelope theorem:
// the distance is that of the one interpolated sphere the weights name).
//
// Its layout is that of a parameter vector [C(:); R(:)] of S spheres:
// columns 3m, 3m + 1, 3m + 2 are sphere m's centre (0-based), column 3S + m
// its radius. Stored in compressed columns, rows ascending in each column,
// as sparse matrices of the hosts are.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hullkit {

// One nonzero of the Jacobian.
struct JacobianEntry {
  std::size_t column;
  double value;
};

constexpr int kMaxJacobianEntries = 12;  // three spheres, four parameters each

// The index of the first element of the 3 × n features `k` that is not a
// whole number from 0 to sphere_count, or 3n when all are.
std::size_t first_bad_feature(const double* k, std::size_t n, std::size_t sphere_count);

// Point j's nonzeros, in no particular order, returned as their count: the
// 1-based spheres k[3j + i] > 0 with weights w[3j + i], a sphere named twice
// taking the sum of its weights, and every entry whose value is exactly 0
// left out (a zero weight, a zero component of n). NaN values are kept. The
// features must have passed first_bad_feature.
int point_jacobian_entries(const double* k, const double* w, const double* n, std::size_t j,
                           std::size_t sphere_count, JacobianEntry (&entries)[kMaxJacobianEntries]);

// Adds to counts[c] the nonzeros of column c in the rows begin … end − 1.
void count_jacobian_entries(const double* k, const double* w, const double* n,
                            std::size_t sphere_count, std::size_t begin, std::size_t end,
                            std::size_t* counts);

// Writes the nonzeros of the rows begin … end − 1: those of column c at
// next[c], next[c] + 1, … (advanced past them), into values and row_numbers
// (0-based). Rows are taken in order, so a column's rows ascend when its
// ranges are written in the order of their rows.
void write_jacobian_entries(const double* k, const double* w, const double* n,
                            std::size_t sphere_count, std::size_t begin, std::size_t end,
                            std::size_t* next, double* values, std::int64_t* row_numbers);

// Rows begin … end − 1 of the product J G of the Jacobian with the
// 4S × m column-major matrix G (leading dimension 4S), without forming J:
// out[j + n_rows · l] = Σ_e value_e · G[column_e + 4S · l] over point j's
// entries in point_jacobian_entries' order (0 for a point with none; an
// entry left out as 0 takes no part, also against an Inf or NaN of G).
void write_chained_jacobian_rows(const double* k, const double* w, const double* n,
                                 std::size_t sphere_count, const double* G, std::size_t m,
                                 std::size_t begin, std::size_t end, std::size_t n_rows,
                                 double* out);

// Adds the rows begin … end − 1 of A = J G (as write_chained_jacobian_rows
// forms them) to the normal equations: H[i + m l] += a_i a_l for i ≤ l (the
// upper triangle of the m × m column-major H; the rest is not touched) and
// g[i] += a_i d[j], in the order of the rows. `row` is scratch of m doubles.
void add_normal_equations(const double* k, const double* w, const double* n,
                          std::size_t sphere_count, const double* G, std::size_t m,
                          const double* d, std::size_t begin, std::size_t end, double* H,
                          double* g, double* row);

// The sparse Jacobian of n points in compressed columns, its rows cut into
// blocks whose entries are counted, then written, each block on its own (so
// threads may take blocks in any order): every block counted, then
// column_starts, then every block written. The blocks depend on n and the
// number of columns alone, and the arrays do not depend on them. The counts
// take at most about as much memory as the entries themselves.
class JacobianBlocks {
 public:
  JacobianBlocks(const double* k, const double* w, const double* n, std::size_t point_count,
                 std::size_t sphere_count);

  std::size_t blocks() const { return blocks_; }
  void count_block(std::size_t block);
  // Writes the 4S + 1 column starts; returns the number of entries.
  std::size_t column_starts(std::int64_t* starts);
  void write_block(std::size_t block, double* values, std::int64_t* row_numbers);

 private:
  void rows_of(std::size_t block, std::size_t& begin, std::size_t& end) const;

  const double *k_, *w_, *n_;
  std::size_t points_, spheres_, columns_, blocks_, block_size_;
  std::vector<std::size_t> next_;  // per block and column: its count, then its first position
};

}  // namespace hullkit
