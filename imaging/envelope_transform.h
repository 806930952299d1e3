#pragma once
// Exact Euclidean distance transform of a 2-D image with nearest-feature
// indices, by the separable lower-envelope method.
//
// Pixel (r, c) of an M x N column-major image lies at linear index r + M*c.
// A pixel is a feature pixel when !(threshold > value): values at or above
// the threshold, +Inf and NaN are features; -Inf and values below are not.
//
// Results, when the image holds at least one feature pixel: with D the
// exact minimum of (r - r')^2 + (c - c')^2 over the feature pixels (r', c'),
// distance[p] is sqrt(double(D)), the square root of D rounded to a double
// (D itself is exact in double below 2^53, sides below 2^26 or so), and
// nearest_index[p] is r' + M*c' of the minimising feature pixel with the
// smallest linear index. Every image size is exact: positions, squares and
// the envelope's comparisons are integers and fractions of integers, in 64,
// 128 or 192 bits as the image's sides need.
//
// An image without any feature pixel: every distance is
// 1.3407807929942596e154 (the square root of the largest finite double,
// which stands for "no feature" inside the transform), and pixel (r, c)
// gets the index r' + M*c' with r' = 0 when r = 0 and M - 1 otherwise, and
// c' = 0 when c = 0 and N - 1 otherwise. A column without feature pixels in
// an image that has some changes nothing: its pixels are exact as well.
//
// Both results are bit for bit those of the plain two-pass envelope in
// which the intersection of the parabolas of positions q and v over heights
// h is ((q^2 + h(q)) - (v^2 + h(v))) / (2 (q - v)), squares and differences
// of positions formed in 64-bit integers and everything else in double,
// wherever that envelope is exact (every quantity below 2^53).
//
// Two passes, each a loop over independent ranges: the column pass over
// columns, the row pass over blocks of rows. A caller may split either
// across threads in any way (the row pass with one workspace per thread);
// every split gives the same bits. envelope_transform runs both on the
// calling thread.
//
// Memory: the transform runs in the caller's output arrays; a workspace
// holds scratch for one block of rows (14 doubles per column).

#include <cstdint>
#include <memory>

#include "imaging/exact_fraction.h"

namespace hullkit {

// How the row envelope forms its exact arithmetic (exact_fraction.h):
// chosen by the longest side of the image.
enum class RowArithmetic { kNarrow, kWide, kHuge };

// Envelope of one row: parabola k has its apex at column apex[k], height
// height[k] (a squared column gap), level[k] = apex^2 + height, and serves
// the columns q with num[k] / den[k] < q <= num[k + 1] / den[k + 1].
template <class Level>
struct EnvelopeScratch {
  std::unique_ptr<std::int64_t[]> apex;
  std::unique_ptr<Level[]> height;
  std::unique_ptr<Level[]> level;
  std::unique_ptr<Level[]> num;
  std::unique_ptr<std::int64_t[]> den;
};

// Scratch of the row pass, sized by init_workspace for an M x N image and
// reused for every block of rows; nothing is allocated inside the passes.
// One per thread running row blocks.
struct TransformWorkspace {
  std::int64_t rows = 0;     // M
  std::int64_t cols = 0;     // N
  RowArithmetic arithmetic = RowArithmetic::kNarrow;
  std::int64_t tile_stride = 0;  // distance between the tile's lines

  // Row pass tile, one line of N values per row of a block.
  std::unique_ptr<double[]> tile_height;  // column-pass gaps, then distances
  std::unique_ptr<double[]> tile_index;   // column the row envelope chose, then the index

  // The envelope of one row in 64-bit levels (narrow and wide arithmetic)
  // or in 128-bit ones (huge).
  EnvelopeScratch<std::int64_t> envelope;
  EnvelopeScratch<Int128> huge_envelope;
  // first_owner[q]: the parabola whose first served column is q, 0 for
  // none; all zeros between rows (N + 2 entries).
  std::unique_ptr<std::int64_t[]> first_owner;
};

// Sizes the workspace for an M x N image (rows, cols >= 0). with_index says
// whether the passes will be given a nearest_index array. Throws
// std::bad_alloc when the scratch cannot be allocated or its size in bytes
// cannot be represented; what was allocated is released by the workspace.
void init_workspace(TransformWorkspace& workspace, std::int64_t rows, std::int64_t cols,
                    bool with_index);

// Transforms the M x N image (column-major, only read) on the calling
// thread. distance receives M*N values; nearest_index, when not null, M*N
// whole-numbered doubles holding 0-based linear indices. Requires
// nearest_index == nullptr unless the workspace was made with with_index.
// An image with no rows or no columns writes nothing. Neither output may
// overlap the image.
void envelope_transform(TransformWorkspace& workspace, const double* image, double threshold,
                        double* distance, double* nearest_index);

// The column pass over columns [first_column, last_column) of an image of
// `rows` rows: writes, for every pixel of these columns, the intermediate
// values the row pass reads (the gap to the nearest feature of the column
// into distance, that feature's row into nearest_index when not null).
// Reads only these columns of the image and writes only these columns of
// the outputs.
void envelope_column_pass(const double* image, std::int64_t rows, double threshold,
                          std::int64_t first_column, std::int64_t last_column, double* distance,
                          double* nearest_index);

// Number of row blocks of an image of `rows` rows: the range of the row pass.
std::int64_t envelope_row_blocks(std::int64_t rows);
// Rows of one row block (the last block of an image may have fewer).
std::int64_t envelope_block_rows();

// The row pass over row blocks [first_block, last_block), once the column
// pass has covered every column: the final distances and indices of those
// rows. Reads and writes only those rows of the outputs, and the workspace.
void envelope_row_pass(TransformWorkspace& workspace, std::int64_t first_block,
                       std::int64_t last_block, double* distance, double* nearest_index);

}  // namespace hullkit
