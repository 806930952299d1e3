#include "geometry/internal/cell_order.h"

namespace hullkit {
namespace {

// The bits of c (up to 5 of them) three places apart.
unsigned spread(unsigned c) {
  c = (c | (c << 8)) & 0x00f00fu;
  c = (c | (c << 4)) & 0x0c30c3u;
  c = (c | (c << 2)) & 0x249249u;
  return c;
}

// The Z-order number of the cell of p in a grid of 2^bits cells a side
// over the box: points outside it in its border cells, a NaN coordinate
// in cell 0 along its axis.
struct Grid {
  Vec3 lo;
  double per_unit[3];
  double last;

  Grid(const Box& box, int bits) : lo(box.lo), last((1 << bits) - 1) {
    const double cells = 1 << bits;
    const double w[3] = {box.hi.x - box.lo.x, box.hi.y - box.lo.y, box.hi.z - box.lo.z};
    // an empty or infinite extent puts every point in one layer of cells
    for (int a = 0; a < 3; ++a) per_unit[a] = w[a] > 0 && w[a] < 1e300 ? cells / w[a] : 0.0;
  }

  unsigned along(double x, double from, double per) const {
    const double t = (x - from) * per;
    const double clamped_low = t > 0 ? t : 0.0;  // NaN too
    return static_cast<unsigned>(clamped_low < last ? clamped_low : last);
  }

  unsigned code(const double* p) const {
    return spread(along(p[0], lo.x, per_unit[0])) | spread(along(p[1], lo.y, per_unit[1])) << 1 |
           spread(along(p[2], lo.z, per_unit[2])) << 2;
  }
};

// The counting sort by cell: order[start[c] …] receives the points of cell
// c in their given order.
template <class Index>
void sort_by_cell(const std::uint32_t* cell, std::size_t n, std::uint32_t* start, int cells,
                  Index* order) {
  for (std::size_t i = 0; i < n; ++i) ++start[cell[i] + 1];
  for (int c = 0; c < cells; ++c) start[c + 1] += start[c];
  for (std::size_t i = 0; i < n; ++i) order[start[cell[i]]++] = static_cast<Index>(i);
}

}  // namespace

void cell_order(const double* points, std::size_t n, const Box& box, std::uint16_t* order) {
  constexpr int kBits = 3;  // per axis
  constexpr int kCells = 1 << (3 * kBits);
  const Grid grid(box, kBits);
  std::uint32_t cell[kCellOrderSpan];
  std::uint32_t start[kCells + 1] = {};
  for (std::size_t i = 0; i < n; ++i) cell[i] = grid.code(points + 3 * i);
  sort_by_cell(cell, n, start, kCells, order);
}

void grid_cells(const double* points, std::size_t begin, std::size_t end, const Box& box,
                std::uint32_t* cell) {
  const Grid grid(box, kGridBits);
  for (std::size_t i = begin; i < end; ++i) cell[i] = grid.code(points + 3 * i);
}

std::vector<std::uint32_t> order_by_cells(const std::uint32_t* cell, std::size_t n) {
  constexpr int kCells = 1 << (3 * kGridBits);
  std::vector<std::uint32_t> start(kCells + 1), order(n);
  sort_by_cell(cell, n, start.data(), kCells, order.data());
  return order;
}

std::vector<std::uint32_t> grid_order(const double* points, std::size_t n, const Box& box) {
  std::vector<std::uint32_t> cell(n);
  grid_cells(points, 0, n, box, cell.data());
  return order_by_cells(cell.data(), n);
}

}  // namespace hullkit
