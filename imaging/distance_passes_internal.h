#pragma once
// What the sources of the distance transform share among themselves
// (imaging/distance_transform.cpp, imaging/rows_first_pass.cpp); not for
// callers.

#include <cstdint>
#include <type_traits>

#include "imaging/distance_transform.h"

namespace hullkit {
namespace distance_detail {

// The arithmetic of a later pass's envelopes (DistancePlan::arithmetic).
enum Arithmetic { kNarrow, kWide, kHuge, kSpaced, kCones };

// f(pixels, at_least) with the image as an array of its pixel type and the
// pixel rule as std::true_type (kAtLeast) or std::false_type (kNonzero).
template <class F>
void with_pixels(const DistanceProblem& problem, const void* image, F f) {
  const bool at_least = problem.rule == PixelRule::kAtLeast;
  switch (problem.pixel) {
    case PixelType::kDouble:
      if (at_least) {
        f(static_cast<const double*>(image), std::true_type{});
      } else {
        f(static_cast<const double*>(image), std::false_type{});
      }
      break;
    case PixelType::kSingle:
      if (at_least) {
        f(static_cast<const float*>(image), std::true_type{});
      } else {
        f(static_cast<const float*>(image), std::false_type{});
      }
      break;
    case PixelType::kUInt8:
      f(static_cast<const std::uint8_t*>(image), std::false_type{});
      break;
    case PixelType::kUInt16:
      f(static_cast<const std::uint16_t*>(image), std::false_type{});
      break;
    case PixelType::kUInt32:
      f(static_cast<const std::uint32_t*>(image), std::false_type{});
      break;
    case PixelType::kUInt64:
      f(static_cast<const std::uint64_t*>(image), std::false_type{});
      break;
  }
}

// The outward search of a narrow envelope line of squared lengths whose
// results are the distances (see local_line in distance_transform.cpp):
// true when it decided the line and replaced its samples by the results.
bool narrow_local_line(DistanceWorkspace& w, double* line, std::int64_t n);

// Items [first, last) of pass 0 or 1 of a rows_first plan.
void rows_first_pass(const DistancePlan& plan, DistanceWorkspace& w, int pass, std::int64_t first,
                     std::int64_t last, const DistanceArrays& arrays);

}  // namespace distance_detail
}  // namespace hullkit
