// The passes of a rows_first plan (DistancePlan::rows_first): an image of
// m x n, m, n >= 2, Euclidean without spacing, double distances.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "imaging/distance_passes_internal.h"
#include "imaging/envelope_lines.h"
#include "imaging/key_lines.h"

namespace hullkit {
namespace distance_detail {

namespace {

// Pass 0: bands [first, last) of kBandRows rows. A forward sweep over the
// columns keeps, per row, the last feature's column at or before c in the
// band scratch (-n for none); a backward one, stepping on from that, keeps
// the next feature's column at or after c (2n for none) and writes the
// smaller gap g as a double, kNoFeature where the row has no feature (a gap
// of n or more). With key bits b > 0 it writes the key g^2 2^b + (the
// column of the nearer feature, the smaller at a tie) instead. All of it
// but the key fits 32 bits (n < 2^30). The rows of a band are independent,
// so each step is one loop over them, of a fixed length for a whole band.
// The band scratch holds min(kBandRows, m) positions a column.
template <std::int64_t Rows, bool Keys, class Pixel, bool AtLeast>
void rows_first_band(std::int64_t rows, std::int64_t m, std::int64_t n, int key_bits,
                     double threshold, const Pixel* image, std::int32_t* band, double* gaps) {
  constexpr std::int64_t R = DistancePlan::kBandRows;
  const auto key_step = static_cast<double>(std::int64_t{1} << key_bits);
  if (Rows != 0) rows = Rows;
  const std::int64_t stride = Rows != 0 ? R : std::min(R, m);
  const auto n32 = static_cast<std::int32_t>(n);
  std::int32_t above[R];
  for (std::int64_t i = 0; i < R; ++i) above[i] = -n32;
  for (std::int64_t c = 0; c < n; ++c) {
    const Pixel* const x = image + m * c;
    std::int32_t* const kept = band + stride * c;
    const auto c32 = static_cast<std::int32_t>(c);
    for (std::int64_t i = 0; i < rows; ++i) {
      const bool feature = AtLeast ? !(threshold > static_cast<double>(x[i])) : x[i] != Pixel(0);
      above[i] = feature ? c32 : above[i];
      kept[i] = above[i];
    }
  }
  std::int32_t below[R];
  for (std::int64_t i = 0; i < R; ++i) below[i] = 2 * n32;
  for (std::int64_t c = n - 1; c >= 0; --c) {
    const std::int32_t* const kept = band + stride * c;
    double* const g = gaps + m * c;
    const auto c32 = static_cast<std::int32_t>(c);
    for (std::int64_t i = 0; i < rows; ++i) {
      const std::int32_t up = kept[i];
      below[i] = up == c32 ? c32 : below[i];
      if (Keys) {
        // selections by mask and the key in doubles (exact below 2^53),
        // so that the loop stays in vector instructions
        const std::int32_t up_gap = c32 - up, down_gap = below[i] - c32;
        const std::int32_t take_down = -static_cast<std::int32_t>(down_gap < up_gap);
        const std::int32_t gap = up_gap ^ ((up_gap ^ down_gap) & take_down);
        const std::int32_t column = up ^ ((up ^ below[i]) & take_down);
        const auto gap_d = static_cast<double>(gap);
        const double key = gap_d * gap_d * key_step + static_cast<double>(column);
        g[i] = gap < n32 ? key : kNoFeature;
      } else {
        const std::int32_t gap = std::min(c32 - up, below[i] - c32);
        g[i] = gap < n32 ? static_cast<double>(gap) : kNoFeature;
      }
    }
  }
}

template <bool Keys, class Pixel, bool AtLeast>
void rows_first_gaps(const DistancePlan& plan, DistanceWorkspace& w, std::int64_t first,
                     std::int64_t last, const Pixel* image, double* gaps) {
  constexpr std::int64_t R = DistancePlan::kBandRows;
  const DistanceProblem& problem = plan.problem();
  const std::int64_t m = problem.sides[0], n = problem.sides[1];
  const int bits = plan.row_key_bits();
  for (std::int64_t item = first; item < last; ++item) {
    const std::int64_t r0 = item * R;
    const std::int64_t rows = std::min(R, m - r0);
    if (rows == R) {
      rows_first_band<R, Keys, Pixel, AtLeast>(R, m, n, bits, problem.threshold, image + r0,
                                               w.band.get(), gaps + r0);
    } else {
      rows_first_band<0, Keys, Pixel, AtLeast>(rows, m, n, bits, problem.threshold, image + r0,
                                               w.band.get(), gaps + r0);
    }
  }
}

// Pass 1: columns [first, last), each a contiguous line of the distance
// output holding pass 0's gaps, replaced by the final distances.
template <class Arith>
void rows_first_envelopes(const Arith& arith, EnvelopeScratch<typename Arith::Level,
                                                              typename Arith::Den>& envelope,
                          DistanceWorkspace& w, bool local, std::int64_t m, std::int64_t first,
                          std::int64_t last, double* distance) {
  for (std::int64_t c = first; c < last; ++c) {
    double* const line = distance + m * c;
    if (local && narrow_local_line(w, line, m)) continue;
    if (parabola_envelope_line<false>(arith, line, m, envelope, nullptr)) continue;
    for (std::int64_t q = 0; q < m; ++q) line[q] = kRootOfNoFeature;  // no feature anywhere
  }
}

// ---- Pass 1 with an index: the envelope over pass 0's keys
// (imaging/key_lines.h).

// Columns [first, last): each line of keys becomes the distances, and the
// column of the index output beside it the indices.
template <bool Narrow, class Index>
void rows_first_keyed(const DistancePlan& plan, DistanceWorkspace& w, std::int64_t first,
                      std::int64_t last, double* distance, Index index_output) {
  const std::int64_t m = plan.problem().sides[0], n = plan.problem().sides[1];
  const KeyArithmetic<Narrow> arith{plan.row_key_bits()};
  for (std::int64_t c = first; c < last; ++c) {
    key_line(arith, distance + m * c, Index{index_output.p + m * c}, m, c == 0 ? 0 : n - 1,
             w.envelopes[0], w.local_value.get(), w.local_rest);
  }
}

}  // namespace

void rows_first_pass(const DistancePlan& plan, DistanceWorkspace& w, int pass, std::int64_t first,
                     std::int64_t last, const DistanceArrays& arrays) {
  auto* const distance = static_cast<double*>(arrays.distance);
  const std::int64_t m = plan.problem().sides[0];
  const bool keys = plan.row_key_bits() > 0;
  if (pass == 0) {
    with_pixels(plan.problem(), arrays.image, [&](const auto* pixels, auto at_least) {
      using Pixel = std::remove_const_t<std::remove_pointer_t<decltype(pixels)>>;
      if (keys) {
        rows_first_gaps<true, Pixel, decltype(at_least)::value>(plan, w, first, last, pixels,
                                                                distance);
      } else {
        rows_first_gaps<false, Pixel, decltype(at_least)::value>(plan, w, first, last, pixels,
                                                                 distance);
      }
    });
    return;
  }
  if (keys) {
    // 64-bit cross products where the largest level, K ((m - 1)^2 + (n -
    // 1)^2) + n - 1, times m stays below 2^63 (and a test build may ask for
    // 128 bits with the narrow arithmetic switched off)
    const std::int64_t n = plan.problem().sides[1];
    const auto level = static_cast<UInt128>((m - 1) * (m - 1) + (n - 1) * (n - 1))
                           << plan.row_key_bits();
    const bool narrow = plan.arithmetic(1) == kNarrow &&
                        (level + static_cast<UInt128>(n)) * static_cast<UInt128>(m) <
                            (UInt128{1} << 63);
    auto run = [&](auto index) {
      if (narrow) {
        rows_first_keyed<true>(plan, w, first, last, distance, index);
      } else {
        rows_first_keyed<false>(plan, w, first, last, distance, index);
      }
    };
    switch (plan.problem().index) {
      case IndexType::kDoubleFromZero:
        run(IndexLine<double, 0>{static_cast<double*>(arrays.index)});
        break;
      case IndexType::kUInt32FromOne:
        run(IndexLine<std::uint32_t, 1>{static_cast<std::uint32_t*>(arrays.index)});
        break;
      case IndexType::kUInt64FromOne:
        run(IndexLine<std::uint64_t, 1>{static_cast<std::uint64_t*>(arrays.index)});
        break;
      case IndexType::kNone:
        break;
    }
    return;
  }
  switch (plan.arithmetic(1)) {
    case kNarrow:
      rows_first_envelopes(WholeArithmetic<NarrowFraction>{true, true}, w.envelopes[0], w, true,
                           m, first, last, distance);
      break;
    case kWide:
      rows_first_envelopes(WholeArithmetic<WideFraction>{true, true}, w.envelopes[0], w, false,
                           m, first, last, distance);
      break;
    default:
      rows_first_envelopes(WholeArithmetic<HugeFraction>{true, true}, w.huge_envelope, w, false,
                           m, first, last, distance);
      break;
  }
}

}  // namespace distance_detail
}  // namespace hullkit
