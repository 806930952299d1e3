#include "geometry/internal/cell_order.h"

#include <algorithm>

#include "geometry/internal/batch_attributes.h"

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

// cell[i] = grid.code(points + 3i) for i in [begin, end): one loop the
// vectoriser takes whole (the clamps are selects, not branches).
HULLKIT_BATCH_CLONES
void grid_codes(const Grid& grid, const double* points, std::size_t begin, std::size_t end,
                std::uint32_t* cell) {
  for (std::size_t i = begin; i < end; ++i) cell[i] = grid.code(points + 3 * i);
}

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
  grid_codes(Grid(box, kGridBits), points, begin, end, cell);
}

std::vector<std::uint32_t> order_by_cells(const std::uint32_t* cell, std::size_t n) {
  constexpr int kCells = 1 << (3 * kGridBits);
  std::vector<std::uint32_t> start(kCells + 1), order(n);
  sort_by_cell(cell, n, start.data(), kCells, order.data());
  return order;
}

namespace {

// A cell's block: the top kBlockBits of each axis are the top bits of its
// Z-order number, so blocks in order visit the cells in order.
constexpr int kCellBitsInBlock = 3 * (kGridBits - GridOrder::kBlockBits);
constexpr std::uint32_t kCellsInBlock = 1u << kCellBitsInBlock;
static_assert(GridOrder::kBlockBits <= kGridBits, "a block holds whole cells");
static_assert(GridOrder::kMostPoints << kCellBitsInBlock == std::uint64_t{1} << 32,
              "a staged point is its number and its cell in the block in 32 bits");

}  // namespace

GridOrder::GridOrder(const Box& box, std::size_t n, std::size_t chunk)
    : box_(box),
      chunk_(chunk),
      staged_(new std::uint32_t[n]),
      order_(new std::uint32_t[n]),
      chunk_start_((n + chunk - 1) / chunk * (kBlocks + 1)) {}

void GridOrder::stage(const double* points, std::size_t begin, std::size_t end) {
  const Grid grid(box_, kGridBits);
  std::uint32_t* start = chunk_start_.data() + begin / chunk_ * (kBlocks + 1);
  // the cells kept meanwhile in the order's places, which step 3 fills
  std::uint32_t* cell = order_.get();
  std::uint32_t* staged = staged_.get();
  // a counting sort by block within the chunk's own places
  std::uint32_t next[kBlocks] = {};
  // (the cells first and then their count: the cells' clamping branches,
  // mispredicted on points outside the box, then hold up no count)
  grid_codes(grid, points, begin, end, cell);
  for (std::size_t i = begin; i < end; ++i) ++next[cell[i] >> kCellBitsInBlock];
  std::uint32_t at = static_cast<std::uint32_t>(begin);
  for (int b = 0; b < kBlocks; ++b) {
    start[b] = at;
    at += next[b];
    next[b] = start[b];
  }
  start[kBlocks] = at;
  for (std::size_t i = begin; i < end; ++i) {
    const std::uint32_t code = cell[i];
    staged[next[code >> kCellBitsInBlock]++] =
        static_cast<std::uint32_t>(i) << kCellBitsInBlock | (code & (kCellsInBlock - 1));
  }
}

void GridOrder::place() {
  const std::size_t chunks = chunk_start_.size() / (kBlocks + 1);
  std::uint32_t next = 0;
  for (int b = 0; b < kBlocks; ++b) {
    block_start_[b] = next;
    for (std::size_t c = 0; c < chunks; ++c) {
      const std::uint32_t* start = chunk_start_.data() + c * (kBlocks + 1);
      next += start[b + 1] - start[b];
    }
  }
  block_start_[kBlocks] = next;
}

void GridOrder::sort_blocks(std::size_t begin, std::size_t end) {
  const std::size_t chunks = chunk_start_.size() / (kBlocks + 1);
  const std::uint32_t* staged = staged_.get();
  std::uint32_t* order = order_.get();
  constexpr std::uint32_t kLow = kCellsInBlock - 1;
  // the blocks b with begin <= start(b) < end, empty ones skipped
  const std::uint32_t* first = std::lower_bound(block_start_, block_start_ + kBlocks, begin);
  for (const std::uint32_t* at = first; at < block_start_ + kBlocks && *at < end; ++at) {
    if (at[1] == at[0]) continue;
    const std::size_t b = static_cast<std::size_t>(at - block_start_);
    // the block's points chunk by chunk (each chunk's in their given
    // order), counted and then placed by their cells
    std::uint32_t start[kCellsInBlock + 1] = {};
    for (std::size_t c = 0; c < chunks; ++c) {
      const std::uint32_t* from = chunk_start_.data() + c * (kBlocks + 1) + b;
      for (std::uint32_t j = from[0]; j < from[1]; ++j) ++start[(staged[j] & kLow) + 1];
    }
    start[0] = at[0];
    for (std::uint32_t c = 0; c < kCellsInBlock; ++c) start[c + 1] += start[c];
    for (std::size_t c = 0; c < chunks; ++c) {
      const std::uint32_t* from = chunk_start_.data() + c * (kBlocks + 1) + b;
      const std::uint32_t to = from[1];
      for (std::uint32_t j = from[0]; j < to; ++j) {
        order[start[staged[j] & kLow]++] = staged[j] >> kCellBitsInBlock;
      }
    }
  }
}

std::vector<std::uint32_t> grid_order(const double* points, std::size_t n, const Box& box) {
  std::vector<std::uint32_t> cell(n);
  grid_cells(points, 0, n, box, cell.data());
  return order_by_cells(cell.data(), n);
}

}  // namespace hullkit
