// distance = envelopescan(image)
// [distance, nearest_index] = envelopescan(image)
//
// Exact Euclidean distance of every pixel of a 2-D real double image to the
// nearest pixel of value at least 0.5 (or NaN), and with two outputs the
// 0-based column-major linear index of that pixel.

#include <cstdint>

#include "host/arguments.h"
#include "host/gateway.h"
#include "imaging/envelope_transform.h"
#include "mex.h"

using namespace hullkit;

namespace {
// Pixels at or above this value are the features.
constexpr double kFeatureThreshold = 0.5;
}  // namespace

void mexFunction(int output_count, mxArray* outputs[], int input_count, const mxArray* inputs[]) {
  host::run_gateway("envelopescan", [&] {
    const host::GatewayCall call("envelopescan", output_count, input_count, inputs);
    // The messages are fixed texts users and scripts match on; the class is
    // checked before any access to the data (a function handle has none).
    if (input_count != 1) call.refuse("wrongInputCount", "This function requires 1 arguments\n");
    const mxArray* image = inputs[0];
    if (!mxIsNumeric(image)) call.refuse("notNumeric", "varargin{0} must be a numeric image\n");
    if (mxGetNumberOfDimensions(image) != 2) call.refuse("notImage", "varargin{0} must be an image\n");
    if (!mxIsDouble(image)) call.refuse("notDouble", "varargin{0} must be a _double_ image\n");
    // A sparse array's data holds only its nonzeros; a complex one has a
    // second part that the transform would silently drop.
    if (mxIsSparse(image)) call.refuse("notFull", "varargin{0} must be a full image\n");
    if (mxIsComplex(image)) call.refuse("notReal", "varargin{0} must be a real image\n");

    const mwSize rows = mxGetM(image), columns = mxGetN(image);
    const bool with_index = output_count == 2;

    // Scratch first: if it cannot be had, no output has been made yet. The
    // workspace releases itself on every way out of this body.
    TransformWorkspace workspace;
    init_workspace(workspace, static_cast<std::int64_t>(rows), static_cast<std::int64_t>(columns),
                   with_index);

    // Every element is written by the transform: no zero fill needed.
    outputs[0] = mxCreateUninitNumericMatrix(rows, columns, mxDOUBLE_CLASS, mxREAL);
    double* nearest_index = nullptr;
    if (with_index) {
      outputs[1] = mxCreateUninitNumericMatrix(rows, columns, mxDOUBLE_CLASS, mxREAL);
      nearest_index = mxGetPr(outputs[1]);
    }
    envelope_transform(workspace, mxGetPr(image), kFeatureThreshold, mxGetPr(outputs[0]),
                       nearest_index);
  });
}
