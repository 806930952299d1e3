#pragma once
// An order of points in which neighbours follow each other: by the cells of
// a grid over a box, the cells taken along a Z-order curve.

#include <cstddef>
#include <cstdint>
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

}  // namespace hullkit
