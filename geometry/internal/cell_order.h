#pragma once
// An order of points in which neighbours follow each other: by the cells of
// a grid over a box, the cells taken along a Z-order curve.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/model_hierarchy.h"

namespace hullkit {

// The most points cell_order orders at once.
constexpr std::size_t kCellOrderSpan = 1024;

// order[0 … n) becomes a permutation of 0 … n − 1 (n ≤ kCellOrderSpan)
// that visits the points (columns of the 3 × n column-major `points`) cell
// by cell, points outside `box` in its border cells and points with a NaN
// coordinate in cell 0, each cell's points in their given order. A counting
// sort: no comparison, nothing allocated.
void cell_order(const double* points, std::size_t n, const Box& box, std::uint16_t* order);

// The same for any number of points (below 2^32), by the cells of a
// 32 × 32 × 32 grid; allocates the order and a cell number per point.
std::vector<std::uint32_t> grid_order(const double* points, std::size_t n, const Box& box);

// grid_order in two steps, the first of which threads may share:
// grid_cells writes the cell numbers of points begin … end − 1 to
// cell[begin … end), order_by_cells sorts all n points by them.
constexpr int kGridBits = 5;  // per axis
void grid_cells(const double* points, std::size_t begin, std::size_t end, const Box& box,
                std::uint32_t* cell);
std::vector<std::uint32_t> order_by_cells(const std::uint32_t* cell, std::size_t n);

// grid_order's order (the same permutation) in steps that threads may
// share: each chunk [c · chunk, (c + 1) · chunk) of the n points is sorted
// by the grid's blocks (its top kBlockBits bits a side, 512 blocks) within
// its own places, then each block's points are gathered from the chunks
// and sorted by their cells. A step ends before the next begins (stage and
// sort_blocks a call for each of their pieces, on any threads in any
// order; place a single call); no two calls write the same places.
class GridOrder {
 public:
  static constexpr int kBlockBits = 3;  // per axis
  static constexpr int kBlocks = 1 << (3 * kBlockBits);
  static constexpr std::size_t kMostPoints = std::size_t{1} << 26;

  // n ≤ kMostPoints, chunk ≥ 1. Allocates 8 bytes a point and 2 kB a chunk.
  GridOrder(const Box& box, std::size_t n, std::size_t chunk);

  // 1. The chunk's points [begin, end) (3 × n, column-major), in their
  //    given order, sorted by block within the chunk.
  void stage(const double* points, std::size_t begin, std::size_t end);
  // 2. Where each block starts in the order.
  void place();
  // 3. The blocks that start at the places [begin, end) of the order,
  //    each sorted by cell (a cell's points in their given order); any
  //    split of [0, n).
  void sort_blocks(std::size_t begin, std::size_t end);

  // After step 3: the order, n numbers.
  const std::uint32_t* order() const { return order_.get(); }

 private:
  Box box_;
  std::size_t chunk_;
  // by block within each chunk: a point's number above its cell in the block
  std::unique_ptr<std::uint32_t[]> staged_;
  std::unique_ptr<std::uint32_t[]> order_;
  // chunk c's block b at the places [s[b], s[b + 1]) of staged_, where
  // s = chunk_start_ + c · (kBlocks + 1)
  std::vector<std::uint32_t> chunk_start_;
  std::uint32_t block_start_[kBlocks + 1];  // after step 2
};

}  // namespace hullkit
