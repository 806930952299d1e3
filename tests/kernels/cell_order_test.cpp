// The grid orders of points: the cells' Z-order numbers, and the order by
// cell found in steps (GridOrder) against a stable sort by those numbers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "geometry/internal/cell_order.h"

namespace hullkit {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The Z-order number of cell (x, y, z), bit by bit: bit b of x at 3b,
// of y at 3b + 1, of z at 3b + 2.
std::uint32_t z_number(unsigned x, unsigned y, unsigned z) {
  std::uint32_t number = 0;
  for (int b = 0; b < kGridBits; ++b) {
    number |= ((x >> b & 1u) << (3 * b)) | ((y >> b & 1u) << (3 * b + 1)) | ((z >> b & 1u) << (3 * b + 2));
  }
  return number;
}

TEST(CellOrder, CellsAreTheZOrderOfTheGridOverTheBox) {
  // 32 cells a side: 1 unit each along x, 2 along y, 0.5 along z
  const Box box{{0, -32, 10}, {32, 32, 26}};
  struct Case {
    const char* why;
    double p[3];
    unsigned x, y, z;
  } cases[] = {
      {"the lowest corner", {0, -32, 10}, 0, 0, 0},
      {"inside, one cell a side", {5.5, -32 + 2 * 9.5, 10 + 0.5 * 17.5}, 5, 9, 17},
      {"every bit set", {31.5, 31, 25.9}, 31, 31, 31},
      {"a cell's lower face is its own", {3, -32 + 2 * 7, 10 + 0.5 * 30}, 3, 7, 30},
      {"the upper faces are the last cells", {32, 32, 26}, 31, 31, 31},
      {"below and above the box: its border cells", {-1e300, 1e300, -kInf}, 0, 31, 0},
      {"NaN: the first cell along its axis", {kNaN, 4, kNaN}, 0, 18, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::uint32_t cell = 0;
    grid_cells(c.p, 0, 1, box, &cell);
    EXPECT_EQ(z_number(c.x, c.y, c.z), cell);
  }
  // an empty or infinite extent puts every point in the first layer along it
  const double p[3] = {7, 7, 7};
  for (const Box& flat : {Box{{7, 0, 0}, {7, 32, 32}}, Box{{-kInf, 0, 0}, {kInf, 32, 32}}}) {
    std::uint32_t cell = 0;
    grid_cells(p, 0, 1, flat, &cell);
    EXPECT_EQ(z_number(0, 7, 7), cell);
  }
}

// Runs the steps over chunks of `chunk` points, the chunks of step 1 in
// reverse (any order must do), step 3 over the places in pieces of `piece`.
std::vector<std::uint32_t> in_steps(const std::vector<double>& points, const Box& box, std::size_t chunk,
                                    std::size_t piece) {
  const std::size_t n = points.size() / 3;
  GridOrder grid(box, n, chunk);
  for (std::size_t c = (n + chunk - 1) / chunk; c-- > 0;) {
    grid.stage(points.data(), c * chunk, std::min(n, (c + 1) * chunk));
  }
  grid.place();
  for (std::size_t begin = 0; begin < n; begin += piece) grid.sort_blocks(begin, std::min(n, begin + piece));
  return std::vector<std::uint32_t>(grid.order(), grid.order() + n);
}

// Clouds whose blocks and cells hold many points each (a few clusters,
// points repeated, outside the box, NaN) or few (spread over the box), of
// sizes around the chunks; the order in steps, whatever the chunks and
// pieces, is grid_order's and that of a stable sort of the points by cell.
TEST(CellOrder, InStepsIsTheStableSortByCell) {
  const Box box{{-1, -1, -1}, {1, 1, 1}};
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> in_box(-1.2, 1.2);
  std::normal_distribution<double> near(0, 0.01);
  struct Cloud {
    const char* why;
    std::size_t n;
    bool clustered;
  } clouds[] = {
      {"none", 0, false},  {"one point", 1, false},       {"spread", 3000, false},
      {"clustered", 5000, true}, {"clustered, one chunk and one more", 4097, true},
  };
  for (const Cloud& cloud : clouds) {
    SCOPED_TRACE(cloud.why);
    std::vector<double> points;
    for (std::size_t i = 0; i < cloud.n; ++i) {
      if (cloud.clustered) {
        const double centre = 0.5 * static_cast<double>(i % 3) - 0.5;
        points.insert(points.end(), {centre + near(rng), centre + near(rng), near(rng)});
      } else {
        points.insert(points.end(), {in_box(rng), in_box(rng), in_box(rng)});
      }
      if (i % 97 == 5) points[3 * i + i % 3] = kNaN;
      if (i % 89 == 7 && i > 0) std::copy_n(&points[3 * (i - 1)], 3, &points[3 * i]);  // a repeat
    }
    const std::size_t n = cloud.n;
    std::vector<std::uint32_t> cell(n), want(n);
    grid_cells(points.data(), 0, n, box, cell.data());
    std::iota(want.begin(), want.end(), 0u);
    std::stable_sort(want.begin(), want.end(), [&](std::uint32_t a, std::uint32_t b) { return cell[a] < cell[b]; });
    EXPECT_EQ(want, grid_order(points.data(), n, box));
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::max<std::size_t>(n, 1)}) {
      for (std::size_t piece : {std::size_t{1}, std::size_t{333}, std::max<std::size_t>(n, 1)}) {
        SCOPED_TRACE(testing::Message() << "chunk " << chunk << ", piece " << piece);
        EXPECT_EQ(want, in_steps(points, box, chunk, piece));
      }
    }
  }
}

}  // namespace
}  // namespace hullkit
