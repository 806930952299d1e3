// distance = envelopescan(image)
// [distance, nearest_index] = envelopescan(image)
//
// Exact Euclidean distance of every pixel of a 2-D real double image to the
// nearest pixel of value at least 0.5 (or NaN), and with two outputs the
// 0-based column-major linear index of that pixel.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/module_entry.h"
#include "host/distance_passes.h"
#include "imaging/envelope_transform.h"

using namespace hullkit;

namespace {

// Pixels at or above this value are the features.
constexpr double kFeatureThreshold = 0.5;

void envelopescan_body(host::GatewayCall& call) {
  // The messages are fixed texts users and scripts match on; the class is
  // checked before any access to the data (a function handle has none).
  if (call.input_count() != 1) call.refuse("wrongInputCount", "This function requires 1 arguments\n");
  call.allow_outputs(2);
  const host::InputInfo image = call.info(1);
  if (!image.numeric) call.refuse("notNumeric", "varargin{0} must be a numeric image\n");
  if (image.dimension_count != 2) call.refuse("notImage", "varargin{0} must be an image\n");
  if (!image.double_class) call.refuse("notDouble", "varargin{0} must be a _double_ image\n");
  // A sparse array's data holds only its nonzeros; a complex one has a
  // second part that the transform would silently drop.
  if (image.sparse) call.refuse("notFull", "varargin{0} must be a full image\n");
  if (image.complex) call.refuse("notReal", "varargin{0} must be a real image\n");

  const std::size_t rows = image.rows, columns = image.columns;
  const bool with_index = call.output_count() == 2;
  const double* pixels = call.doubles(1, "image", 0);

  // Scratch first, one workspace per thread: if it cannot be had, no
  // output has been made yet. The workspaces release themselves on every
  // way out of this body.
  const DistancePlan plan(envelope_problem(static_cast<std::int64_t>(rows),
                                           static_cast<std::int64_t>(columns), kFeatureThreshold,
                                           with_index));
  std::vector<DistanceWorkspace> workspaces =
      host::distance_workspaces(plan, host::distance_threads(plan));
  call.plan_output_writers(static_cast<int>(workspaces.size()));

  // Every element is written by the transform (run_distance_passes
  // prepares the outputs' pages first): no zero fill.
  double* distance = call.make_output(1, rows, columns);
  double* nearest_index = with_index ? call.make_output(2, rows, columns) : nullptr;
  if (rows == 0 || columns == 0) return;  // empty outputs of the image's size
  host::run_distance_passes(call, plan, workspaces, DistanceArrays{pixels, distance, nearest_index});
}

}  // namespace

HULLKIT_MODULE(envelopescan, envelopescan_body)
