// The passes of a rows_first plan (DistancePlan::rows_first): an image of
// m x n, m, n >= 2, Euclidean without spacing.

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "imaging/distance_passes_internal.h"
#include "imaging/envelope_lines.h"

namespace hullkit {
namespace distance_detail {

namespace {

// Pass 0: bands [first, last) of kBandRows rows. A forward sweep over the
// columns keeps, per row, the last feature's column at or before c in the
// band scratch (-n for none); a backward one, stepping on from that, keeps
// the next feature's column at or after c (2n for none) and writes the
// smaller gap as a double, kNoFeature where the row has no feature (a gap
// of n or more). All of it fits 32 bits (n < 2^30). The rows of a band are
// independent, so each step is one loop over them, of a fixed length for
// a whole band.
// The band scratch holds min(kBandRows, m) positions a column.
template <std::int64_t Rows, class Pixel, bool AtLeast>
void rows_first_band(std::int64_t rows, std::int64_t m, std::int64_t n, double threshold,
                     const Pixel* image, std::int32_t* band, double* gaps) {
  constexpr std::int64_t R = DistancePlan::kBandRows;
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
      const std::int32_t gap = std::min(c32 - up, below[i] - c32);
      g[i] = gap < n32 ? static_cast<double>(gap) : kNoFeature;
    }
  }
}

template <class Pixel, bool AtLeast>
void rows_first_gaps(const DistancePlan& plan, DistanceWorkspace& w, std::int64_t first,
                     std::int64_t last, const Pixel* image, double* gaps) {
  constexpr std::int64_t R = DistancePlan::kBandRows;
  const DistanceProblem& problem = plan.problem();
  const std::int64_t m = problem.sides[0], n = problem.sides[1];
  for (std::int64_t item = first; item < last; ++item) {
    const std::int64_t r0 = item * R;
    const std::int64_t rows = std::min(R, m - r0);
    if (rows == R) {
      rows_first_band<R, Pixel, AtLeast>(R, m, n, problem.threshold, image + r0, w.band.get(),
                                         gaps + r0);
    } else {
      rows_first_band<0, Pixel, AtLeast>(rows, m, n, problem.threshold, image + r0, w.band.get(),
                                         gaps + r0);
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

}  // namespace

void rows_first_pass(const DistancePlan& plan, DistanceWorkspace& w, int pass, std::int64_t first,
                     std::int64_t last, const DistanceArrays& arrays) {
  auto* const distance = static_cast<double*>(arrays.distance);
  const std::int64_t m = plan.problem().sides[0];
  if (pass == 0) {
    with_pixels(plan.problem(), arrays.image, [&](const auto* pixels, auto at_least) {
      using Pixel = std::remove_const_t<std::remove_pointer_t<decltype(pixels)>>;
      rows_first_gaps<Pixel, decltype(at_least)::value>(plan, w, first, last, pixels, distance);
    });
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
