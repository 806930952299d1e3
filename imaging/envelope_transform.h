#pragma once
// Exact Euclidean distance transform of a 2-D image with nearest-feature
// indices, by the separable lower-envelope method on squared distances.
//
// Pixel (r, c) of an M x N column-major image lies at linear index r + M*c.
// A pixel is a feature pixel when !(threshold > value): values at or above
// the threshold, +Inf and NaN are features; -Inf and values below are not.
//
// Results, when the image holds at least one feature pixel: distance[p] is
// the square root of the exact minimum of (r - r')^2 + (c - c')^2 over the
// feature pixels (r', c'), and nearest_index[p] is r' + M*c' of the
// minimising feature pixel with the smallest linear index.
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
// of positions formed in 64-bit integers and everything else in double.
//
// Memory: the transform runs in the caller's output arrays; the workspace
// holds scratch for a block of rows only (a few dozen doubles per column).

#include <cstdint>
#include <memory>

namespace hullkit {

// Scratch of one transform: sized by init_workspace for an M x N image and
// reused for every line; nothing is allocated inside the passes.
struct TransformWorkspace {
  std::int64_t rows = 0;     // M
  std::int64_t cols = 0;     // N
  bool with_index = false;   // whether nearest_index will be asked for
  std::int64_t block_rows = 0;  // rows of the image transformed together in the row pass
  std::int64_t line_capacity = 0;  // longest line the envelope arrays hold
  std::int64_t tile_stride = 0;  // distance between the tile's lines

  // Row pass tile, block_rows lines of N values each, one line per image row.
  std::unique_ptr<double[]> tile_height;  // column-pass squared distances, then F
  std::unique_ptr<double[]> tile_row;     // column-pass feature row of each pixel
  std::unique_ptr<std::int64_t[]> tile_choice;  // column the row envelope chose

  // Lower envelope of one line: parabola k has its apex at position apex[k],
  // height apex_height[k], apex_level[k] = apex^2 + height, and serves the
  // positions q with bound[k] < q <= bound[k + 1].
  std::unique_ptr<std::int64_t[]> apex;
  std::unique_ptr<double[]> apex_height;
  std::unique_ptr<double[]> apex_level;
  std::unique_ptr<double[]> bound;
  // The row pass keeps levels as integers and bound[k] as the exact fraction
  // bound_num[k] / bound_den[k], bound_den[k] > 0.
  std::unique_ptr<std::int64_t[]> exact_level;
  std::unique_ptr<std::int64_t[]> bound_num;
  std::unique_ptr<std::int64_t[]> bound_den;
  // first_owner[q]: the parabola whose first served position is q, 0 for
  // none; all zeros between lines (line_capacity + 2 entries).
  std::unique_ptr<std::int64_t[]> first_owner;
};

// Sizes the workspace for an M x N image (rows, cols >= 0). with_index says
// whether envelope_transform will be given a nearest_index array. Throws
// std::bad_alloc when the scratch cannot be allocated or its size in bytes
// cannot be represented; what was allocated is released by the workspace.
void init_workspace(TransformWorkspace& workspace, std::int64_t rows, std::int64_t cols,
                    bool with_index);

// Transforms the M x N image (column-major, only read). distance receives
// M*N values; nearest_index, when not null, M*N whole-numbered doubles
// holding 0-based linear indices. Requires nearest_index == nullptr unless
// the workspace was made with with_index. An image with no rows or no
// columns writes nothing. Neither output may overlap the image.
void envelope_transform(TransformWorkspace& workspace, const double* image, double threshold,
                        double* distance, double* nearest_index);

}  // namespace hullkit
