#include "geometry/internal/cell_order.h"

namespace hullkit {
namespace {

constexpr int kCellBits = 3;  // per axis
constexpr int kCells = 1 << (3 * kCellBits);

// The cell of x along an axis from lo with `per_cell` cells per unit:
// 0 … 15, NaN in 0.
unsigned cell_along(double x, double lo, double per_cell) {
  const double t = (x - lo) * per_cell;
  const double clamped_low = t > 0 ? t : 0.0;  // NaN too
  const double clamped = clamped_low < (1 << kCellBits) - 1 ? clamped_low : (1 << kCellBits) - 1;
  return static_cast<unsigned>(clamped);
}

// The bits of c (4 of them) two places apart.
unsigned spread(unsigned c) {
  c = (c | (c << 4)) & 0x0c3u;
  c = (c | (c << 2)) & 0x249u;
  return c;
}

}  // namespace

void cell_order(const double* points, std::size_t n, const Box& box, std::uint16_t* order) {
  const double cells = 1 << kCellBits;
  const double wx = box.hi.x - box.lo.x, wy = box.hi.y - box.lo.y, wz = box.hi.z - box.lo.z;
  // an empty or infinite extent puts every point in one column of cells
  const double px = wx > 0 && wx < 1e300 ? cells / wx : 0.0;
  const double py = wy > 0 && wy < 1e300 ? cells / wy : 0.0;
  const double pz = wz > 0 && wz < 1e300 ? cells / wz : 0.0;
  std::uint16_t cell[kCellOrderSpan];
  std::uint16_t start[kCells + 1] = {};
  for (std::size_t i = 0; i < n; ++i) {
    const double* p = points + 3 * i;
    const unsigned code = spread(cell_along(p[0], box.lo.x, px)) |
                          spread(cell_along(p[1], box.lo.y, py)) << 1 |
                          spread(cell_along(p[2], box.lo.z, pz)) << 2;
    cell[i] = static_cast<std::uint16_t>(code);
    ++start[code + 1];
  }
  for (int c = 0; c < kCells; ++c) start[c + 1] = static_cast<std::uint16_t>(start[c + 1] + start[c]);
  for (std::size_t i = 0; i < n; ++i) order[start[cell[i]]++] = static_cast<std::uint16_t>(i);
}

}  // namespace hullkit
