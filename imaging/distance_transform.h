#pragma once
// Exact distance transform of an N-D array with nearest-feature indices, by
// the separable method: one pass per axis, the first along the contiguous
// axis finding the nearest feature of each line, every later one taking the
// lower envelope along its axis over the results of the passes before.
//
// Element (i0, i1, ..., iD-1) of an array of sides n0 x n1 x ... lies at
// linear index i0 + n0 (i1 + n1 (i2 + ...)). Which elements are features
// is the pixel rule's: for kAtLeast, !(threshold > x) (values at or above
// the threshold, +Inf and NaN); for kNonzero, x != 0 (NaN too).
//
// Results, when the array holds at least one feature:
// - kEuclidean without spacing: with D the exact minimum of the squared
//   offsets sum_k (i_k - j_k)^2 over the features j, the distance is
//   sqrt(double(D)), correctly rounded for any size (D is formed in 64-,
//   128- or 192-bit integers as the sides need), rounded once more to
//   single when asked for single (still correctly rounded: a double square
//   root rounded to single is the single square root); the index is the
//   linear index of the minimising feature with the smallest linear index.
// - kEuclidean with spacing s_k > 0 per axis (the length of a step along
//   it): the distance to the chosen feature is sqrt(RN(sum_k (s_k (i_k -
//   j_k))^2)) with the sum formed in long double: correctly rounded from
//   the exact real distance wherever every product and sum is exact in
//   double, otherwise within 2 ulp of it (within one here: the long double
//   sum is rounded once, its root once). The chosen feature is nearest up
//   to the same rounding: the envelopes compare squared lengths in long
//   double, whose rounding may let a feature win whose distance exceeds the
//   minimum by a few units of the last place.
// - kCityBlock and kChessboard: the exact sum and maximum of |i_k - j_k|,
//   and the index of a feature at that distance (ties between features as
//   the envelopes meet them: not always the smallest index).
// An array without any feature: every distance is 1.3407807929942596e154
// (sqrt of the largest double; Inf in single), and element i gets the index
// of the element whose coordinate along each axis is 0 where i's is 0 and
// the last one otherwise.
//
// The passes: pass 0 over the lines of axis 0 (distance_items of them),
// pass k >= 1 over blocks of lines along axis k (but see
// DistancePlan::rows_first). A pass may be split into
// ranges of items run in any order on any threads, each thread with its own
// DistanceWorkspace, once the pass before has ended; every split gives the
// same bits.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/envelope_lines.h"

namespace hullkit {

enum class PixelType { kDouble, kSingle, kUInt8, kUInt16, kUInt32, kUInt64 };
enum class PixelRule { kAtLeast, kNonzero };
enum class DistanceMetric { kEuclidean, kCityBlock, kChessboard };
enum class DistanceType { kDouble, kSingle };
// kNone: no index; kDoubleFromZero: 0-based whole-numbered doubles;
// kUInt32FromOne, kUInt64FromOne: 1-based integers.
enum class IndexType { kNone, kDoubleFromZero, kUInt32FromOne, kUInt64FromOne };

// Bytes of an element of each output.
inline std::size_t distance_bytes(DistanceType distance) {
  return distance == DistanceType::kDouble ? 8 : 4;
}
inline std::size_t index_bytes(IndexType index) {
  return index == IndexType::kNone ? 0 : index == IndexType::kUInt32FromOne ? 4 : 8;
}

struct DistanceProblem {
  std::vector<std::int64_t> sides;  // at least one; sides[0] is contiguous
  std::vector<double> spacing;      // empty (unit steps) or one per side
  DistanceMetric metric = DistanceMetric::kEuclidean;
  PixelType pixel = PixelType::kDouble;  // integer types of any signedness
  PixelRule rule = PixelRule::kAtLeast;  // kAtLeast for floating types only
  double threshold = 0.5;
  DistanceType distance = DistanceType::kDouble;
  IndexType index = IndexType::kNone;
  // Pass k runs along axis k, as the passes section below describes: for a
  // caller that drives the passes itself and relies on what each leaves
  // (imaging/envelope_transform.h). Otherwise a plan whose results cannot
  // depend on the order (see DistancePlan::rows_first) may take the axes in
  // another.
  bool passes_by_axis = false;
};

// The arrays of one transform: the input (only read) and the outputs, one
// element per array element, none overlapping the input.
struct DistanceArrays {
  const void* image;
  void* distance;
  void* index;  // null for IndexType::kNone
};

// Checks of a problem that the transform cannot compute: returns null when
// it can, otherwise why not. Spacing must be finite, between 1e-100 and
// 1e100 (squared lengths then stay normal doubles), and is for kEuclidean
// only; arrays of three or more axes longer than 1 need squared partial
// diagonals below 2^53.
const char* distance_problem_refusal(const DistanceProblem& problem);

// Where the passes keep the squared lengths between them.
enum class HeightSlots { kDistance, kNarrowDistance, kScratch };

// The layout of one transform, and scratch every pass shares. Throws
// std::invalid_argument for a problem distance_problem_refusal refuses and
// std::bad_alloc when sizes cannot be represented or scratch cannot be had.
class DistancePlan {
 public:
  explicit DistancePlan(const DistanceProblem& problem);

  const DistanceProblem& problem() const { return problem_; }
  std::int64_t elements() const { return elements_; }
  // Passes to run, in order: one per axis, none for an empty array.
  int passes() const { return elements_ == 0 ? 0 : static_cast<int>(problem_.sides.size()); }
  // Independent items of a pass (0 for every axis of an empty array), and
  // the elements each covers (about).
  std::int64_t items(int pass) const;
  std::int64_t item_elements(int pass) const;
  // Scratch a plan keeps per element beyond the outputs, in bytes: 0, or 8
  // when the squared lengths cannot live in the distance output.
  int scratch_bytes_per_element() const { return slots_ == HeightSlots::kScratch ? 8 : 0; }

  // For the passes.
  std::int64_t stride(int axis) const { return strides_[static_cast<std::size_t>(axis)]; }
  HeightSlots slots() const { return slots_; }
  // Whether pass 0 keeps, in the 8 bytes of each element's double distance,
  // its gap (first 4 bytes) and the position of its feature along axis 0
  // (last 4 bytes), and no index: pass 1 then writes the index output once
  // instead of reading what pass 0 wrote there (pass 0 only writes a zero
  // byte into each page of its lines' index output, so that each thread
  // faults in its own pages).
  bool packed_rows() const { return packed_rows_; }
  // Whether the two axes of an image are taken the other way round: pass 0
  // finds each element's gap along axis 1 (over bands of kBandRows lines
  // of axis 1, written as double gaps into the distance output) and pass 1
  // takes the envelope along the contiguous axis 0, in place, one line of
  // the output at a time, with no tile to gather into and scatter from.
  // Only for the Euclidean distance without spacing, into double distances
  // (or, with an index, single ones too), where the exact minimum, and so
  // every result bit, is the same in either order. With an index (see row_key_bits and key_block_columns) the gap of
  // each element is kept as a key that orders the rows' features as the
  // linear index does.
  bool rows_first() const { return rows_first_; }
  // For rows_first with an index: the key of each element is K g^2 + c, as
  // a double, g its gap along axis 1 and c the column of the nearer feature
  // (the smaller column at a tie), K = 2^row_key_bits() > c, and kNoFeature
  // where its row has no feature; pass 1 takes the envelope of the parabolas K (q - v)^2 + key(v), whose
  // order, (squared distance, column, row), is the order of the linear
  // indices among the nearest features. Only where every level of that
  // envelope stays below 2^51 (sides up to about 65000 when square); 0
  // otherwise.
  int row_key_bits() const { return key_bits_; }
  // For rows_first with an index, pass 1 runs over blocks of
  // key_block_columns() columns and pass 0 over groups of key_group_blocks()
  // blocks (the last of each may be shorter). Pass 0 reads each column once
  // and writes its feature mask into key_mask(): bit i of word b of column c
  // (word c + n b) tells whether element (64 b + i, c) is a feature, with
  // key_mask_words() = ceil(m / 64) words a column. Then come,
  // for each word b, the ORs of the blocks' columns (word k + blocks b for
  // block k: the rows with a feature in the block), then, the same way, the
  // ORs of the groups' blocks. Pass 1 forms the keys of a block's columns
  // from the mask into its workspace, where they stay cached, and takes
  // each column's envelope from there.
  std::int64_t key_block_columns() const { return key_block_; }
  // The block pass 1's item `item` takes. Items run over the blocks
  // key_block_stride() apart, all those of each remainder in turn (0,
  // s, 2 s, ..., then 1, s + 1, ...): threads taking items one after
  // another then first-write outputs some 2 MiB apart, each into a large
  // page of its own, instead of several faulting the same page at once.
  // The blocks and what each computes do not change with the order.
  std::int64_t key_block_of(std::int64_t item) const {
    const std::int64_t s = key_stride_, blocks = (problem_.sides[1] + key_block_ - 1) / key_block_;
    for (std::int64_t r = 0; r < s; ++r) {
      const std::int64_t count = (blocks - r + s - 1) / s;
      if (item < count) return r + s * item;
      item -= count;
    }
    return item;  // not reached for an item below the blocks
  }
  std::int64_t key_block_stride() const { return key_stride_; }
  std::int64_t key_group_blocks() const { return key_group_; }
  std::int64_t key_mask_words() const { return key_words_; }
  std::uint64_t* key_mask() const { return key_mask_.get(); }
  static constexpr std::int64_t kBandRows = 32;
  double* scratch() const { return scratch_.get(); }
  int gap_axis() const { return gap_axis_; }
  bool envelope_before(int pass) const { return pass > first_envelope_; }
  int arithmetic(int pass) const { return arithmetic_[static_cast<std::size_t>(pass)]; }
  std::int64_t longest_line() const { return longest_line_; }

 private:
  DistanceProblem problem_;
  std::int64_t elements_ = 0;
  std::vector<std::int64_t> strides_;
  HeightSlots slots_ = HeightSlots::kDistance;
  bool packed_rows_ = false;
  bool rows_first_ = false;
  int key_bits_ = 0;
  std::int64_t key_block_ = 0;
  std::int64_t key_group_ = 0;
  std::int64_t key_stride_ = 1;
  std::int64_t key_words_ = 0;
  std::unique_ptr<std::uint64_t[]> key_mask_;
  std::unique_ptr<double[]> scratch_;
  int gap_axis_ = 0;         // the first axis longer than 1 (or 0)
  int first_envelope_ = 0;   // the first pass whose lines mix two axes
  std::vector<int> arithmetic_;
  std::int64_t longest_line_ = 0;
};

// The passes a workspace serves: every one, the first alone (a thread the
// later passes leave idle), or the later ones alone. Each has scratch of
// its own, so a thread that runs only some gets only theirs.
enum class WorkspacePasses { kAll, kFirst, kLater };

// Scratch of one thread running passes.
class DistanceWorkspace {
 public:
  explicit DistanceWorkspace(const DistancePlan& plan,
                             WorkspacePasses passes = WorkspacePasses::kAll);
  // Whether distance_pass may run `pass` with this workspace.
  bool serves(int pass) const {
    return passes_ == WorkspacePasses::kAll || (pass == 0) == (passes_ == WorkspacePasses::kFirst);
  }

  std::int64_t tile_stride = 0;
  std::unique_ptr<double[]> tile_height;
  std::unique_ptr<double[]> tile_index;
  std::unique_ptr<std::uint32_t[]> tile_row;  // for packed_rows: each tile element's feature row
  std::unique_ptr<std::int32_t[]> band;       // for rows_first: kBandRows positions per column
  // for rows_first with an index, pass 1: the keys of a block's columns
  // (64 key_mask_words() a column) and, for one word of rows, the feature
  // at or before each of its columns (64 a column)
  std::unique_ptr<double[]> block_keys;
  std::unique_ptr<std::int32_t[]> block_above;
  // the narrow and wide envelopes: one per line of a block of a later pass
  std::vector<EnvelopeScratch<std::int64_t, std::int64_t>> envelopes;
  std::unique_ptr<double[]> local_value;  // a line's values from the outward search
  std::int64_t local_rest = 0;            // blocks left that skip the outward search
  EnvelopeScratch<Int128, std::int64_t> huge_envelope;
  EnvelopeScratch<long double, long double> spaced_envelope;
  std::unique_ptr<std::int64_t[]> cone;  // 3 n entries: apex, start, height

 private:
  WorkspacePasses passes_ = WorkspacePasses::kAll;
};

// Items [first, last) of a pass (see DistancePlan::items).
void distance_pass(const DistancePlan& plan, DistanceWorkspace& workspace, int pass,
                   std::int64_t first, std::int64_t last, const DistanceArrays& arrays);

// Whether any of the `count` elements of image is a feature under the
// problem's pixel type and rule; stops at the first.
bool has_feature(const DistanceProblem& problem, const void* image, std::int64_t count);

// Every pass on the calling thread.
void distance_transform(const DistancePlan& plan, const DistanceArrays& arrays);

}  // namespace hullkit
