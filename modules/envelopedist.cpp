// D = envelopedist(BW)
// [D, IDX] = envelopedist(BW)
// [D, IDX] = envelopedist(BW, METHOD)
// [D, IDX] = envelopedist(BW, 'euclidean', SPACING)
//
// Distance of every element of an N-D array to the nearest nonzero element
// (single), and the 1-based linear index of that element (uint32, uint64
// for arrays of 2^32 elements or more): exact Euclidean, city-block or
// chessboard distances, the Euclidean one also under a spacing per axis.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/distance_passes.h"
#include "host/module_entry.h"
#include "host/refusal_text.h"
#include "imaging/distance_transform.h"

using namespace hullkit;

namespace {

constexpr const char* kUsage =
    "D = envelopedist(BW), [D, IDX] = envelopedist(BW, METHOD), or "
    "envelopedist(BW, 'euclidean', SPACING)";

// The kernel's element type that reads BW's elements: integers of either
// signedness compare with 0 alike, logical elements are bytes.
bool pixel_type(host::ElementClass element, PixelType& pixel) {
  using host::ElementClass;
  switch (element) {
    case ElementClass::kDouble:
      pixel = PixelType::kDouble;
      return true;
    case ElementClass::kSingle:
      pixel = PixelType::kSingle;
      return true;
    case ElementClass::kInt8:
    case ElementClass::kUInt8:
    case ElementClass::kLogical:
      pixel = PixelType::kUInt8;
      return true;
    case ElementClass::kInt16:
    case ElementClass::kUInt16:
      pixel = PixelType::kUInt16;
      return true;
    case ElementClass::kInt32:
    case ElementClass::kUInt32:
      pixel = PixelType::kUInt32;
      return true;
    case ElementClass::kInt64:
    case ElementClass::kUInt64:
      pixel = PixelType::kUInt64;
      return true;
    default:
      return false;
  }
}

DistanceMetric read_method(host::GatewayCall& call) {
  if (call.input_count() < 2) return DistanceMetric::kEuclidean;
  std::string method = call.text(2, "METHOD");
  for (char& c : method) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (method == "euclidean") return DistanceMetric::kEuclidean;
  if (method == "cityblock") return DistanceMetric::kCityBlock;
  if (method == "chessboard") return DistanceMetric::kChessboard;
  if (method == "quasi-euclidean") {
    call.refuse("unsupportedMethod",
                "the 'quasi-euclidean' method is not implemented; 'euclidean' gives the exact "
                "Euclidean distance, 'cityblock' and 'chessboard' the exact grid distances");
  }
  call.refuse("unknownMethod", "unknown METHOD '" + method +
                                   "'; expected 'euclidean', 'cityblock' or 'chessboard'");
}

// SPACING: one positive length per dimension of BW, or one for all; more
// are lengths along trailing dimensions of size 1 (a 5x4x1 volume is 5x4
// to the host), which change no distance but are checked all the same.
std::vector<double> read_spacing(host::GatewayCall& call, std::size_t axes) {
  if (call.input_count() < 3) return {};
  const host::InputInfo info = call.info(3);
  if (info.elements != 1 && info.elements < axes) {
    call.refuse("wrongSpacing", call.name(3, "SPACING") + " must have one element or one per " +
                                    "dimension of BW (" + std::to_string(axes) + "); got " +
                                    call.describe(3));
  }
  const double* values = call.doubles(3, "SPACING", info.elements);
  std::vector<double> spacing(std::max(axes, info.elements));
  for (std::size_t k = 0; k < spacing.size(); ++k) {
    const double s = values[info.elements == 1 ? 0 : k];
    // the range keeps every squared length a normal double
    if (!(s >= 1e-100 && s <= 1e100)) {
      call.refuse("badSpacing", call.name(3, "SPACING") + " must hold finite lengths from " +
                                    "1e-100 to 1e100; element " +
                                    std::to_string(info.elements == 1 ? 1 : k + 1) + " is " +
                                    host::number_text(s));
    }
    spacing[k] = s;
  }
  return spacing;
}

void envelopedist_body(host::GatewayCall& call) {
  const int inputs = call.input_count();
  if (inputs < 1 || inputs > 3) {
    call.refuse("wrongInputCount", "expected 1 to 3 inputs, got " + std::to_string(inputs) +
                                       "; usage: " + kUsage);
  }
  call.allow_outputs(2);
  const host::InputInfo bw = call.info(1);
  DistanceProblem problem;
  if (!(bw.numeric || bw.logical) || !pixel_type(bw.element, problem.pixel)) {
    call.refuse("notNumeric", call.name(1, "BW") + " must be a numeric or logical array; got " +
                                  call.describe(1));
  }
  if (bw.sparse) call.refuse("notFull", call.name(1, "BW") + " must be a full array; got " +
                                           call.describe(1));
  if (bw.complex) call.refuse("notReal", call.name(1, "BW") + " must be real; got " +
                                            call.describe(1));
  problem.metric = read_method(call);
  const std::vector<std::size_t> dimensions = call.dimensions(1);
  problem.spacing = read_spacing(call, dimensions.size());
  if (!problem.spacing.empty() && problem.metric != DistanceMetric::kEuclidean) {
    call.refuse("spacingNeedsEuclidean", "a SPACING is for the 'euclidean' method only");
  }
  for (std::size_t side : dimensions) problem.sides.push_back(static_cast<std::int64_t>(side));
  problem.sides.resize(std::max(problem.sides.size(), problem.spacing.size()), 1);
  problem.rule = PixelRule::kNonzero;
  problem.distance = DistanceType::kSingle;
  const bool with_index = call.output_count() == 2;
  // 1-based indices up to the element count: uint32 while they fit it.
  const bool wide_index = bw.elements > std::size_t{UINT32_MAX};
  problem.index = !with_index ? IndexType::kNone
                  : wide_index ? IndexType::kUInt64FromOne
                               : IndexType::kUInt32FromOne;
  if (const char* why = distance_problem_refusal(problem)) call.refuse("cannotCompute", why);
  const void* image = call.elements(1, "BW");

  // Scratch before the outputs: a failed allocation leaves no output.
  const DistancePlan plan(problem);
  std::vector<DistanceWorkspace> workspaces =
      host::distance_workspaces(plan, host::distance_threads(plan));
  call.plan_output_writers(static_cast<int>(workspaces.size()));

  void* distance = call.make_array(1, host::ElementClass::kSingle, dimensions);
  void* index = with_index ? call.make_array(2, wide_index ? host::ElementClass::kUInt64
                                                           : host::ElementClass::kUInt32,
                                             dimensions)
                           : nullptr;
  const std::size_t count = bw.elements;
  if (count == 0) return;
  if (!has_feature(problem, image, static_cast<std::int64_t>(count))) {
    // no feature anywhere: Inf and index 0, as the established function
    const float infinity = std::numeric_limits<float>::infinity();
    std::fill_n(static_cast<float*>(distance), count, infinity);
    if (with_index) std::memset(index, 0, count * (wide_index ? 8 : 4));
    return;
  }
  host::run_distance_passes(call, plan, workspaces, DistanceArrays{image, distance, index});
}

}  // namespace

HULLKIT_MODULE(envelopedist, envelopedist_body)
