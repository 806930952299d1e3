#pragma once
// Exact Euclidean distance transform of a 2-D double image with 0-based
// nearest-feature indices: the two-axis case of the N-D transform of
// imaging/distance_transform.h, for callers that think in rows and columns.
//
// Pixel (r, c) of an M x N column-major image lies at linear index r + M*c.
// A pixel is a feature pixel when !(threshold > value): values at or above
// the threshold, +Inf and NaN are features; -Inf and values below are not.
//
// Results, when the image holds at least one feature pixel: with D the
// exact minimum of (r - r')^2 + (c - c')^2 over the feature pixels (r', c'),
// distance[p] is sqrt(double(D)) and nearest_index[p] is r' + M*c' of the
// minimising feature pixel with the smallest linear index, exact at every
// image size. An image without any feature pixel: every distance is
// 1.3407807929942596e154 (the square root of the largest finite double),
// and pixel (r, c) gets the index r' + M*c' with r' = 0 when r = 0 and
// M - 1 otherwise, and c' = 0 when c = 0 and N - 1 otherwise.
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
// every split gives the same bits. The transform runs in the caller's
// output arrays.

#include <cstdint>
#include <memory>

#include "imaging/distance_transform.h"

namespace hullkit {

// Scratch of the row pass for an M x N image; one per thread running row
// blocks.
struct TransformWorkspace {
  std::int64_t rows = 0;  // M
  std::int64_t cols = 0;  // N
  std::unique_ptr<DistanceWorkspace> rows_scratch;
};

// Sizes the workspace for an M x N image (rows, cols >= 0). with_index says
// whether the passes will be given a nearest_index array. Throws
// std::bad_alloc when the scratch cannot be allocated or its size in bytes
// cannot be represented.
void init_workspace(TransformWorkspace& workspace, std::int64_t rows, std::int64_t cols,
                    bool with_index);

// Transforms the M x N image (column-major, only read) on the calling
// thread. distance receives M*N values; nearest_index, when not null, M*N
// whole-numbered doubles holding 0-based linear indices. An image with no
// rows or no columns writes nothing. Neither output may overlap the image.
void envelope_transform(TransformWorkspace& workspace, const double* image, double threshold,
                        double* distance, double* nearest_index);

// The column pass over columns [first_column, last_column) of an image of
// `rows` rows: writes, for every pixel of these columns, the values the row
// pass reads. Reads only these columns of the image and writes only these
// columns of the outputs.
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

// The N-D problem of an M x N double image with double outputs.
DistanceProblem envelope_problem(std::int64_t rows, std::int64_t cols, double threshold,
                                 bool with_index);

}  // namespace hullkit
