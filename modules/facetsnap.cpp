// [point, indices] = facetsnap(A, B, C, p, iA, iB, iC)
//
// The point of the filled triangle (A, B, C) closest to the 3-D point p, and
// the model vertex indices of the feature it lies on: iA, iB, iC for the
// face, the two ends of an edge, or one corner.

#include <cstdint>

#include "geometry/nearest_on_triangle.h"
#include "host/labels.h"
#include "host/module_entry.h"
#include "host/shape_arguments.h"

using namespace hullkit;

namespace {

void facetsnap_body(host::GatewayCall& call) {
  call.require_inputs(7, "[point, indices] = facetsnap(A, B, C, p, iA, iB, iC)");
  call.allow_outputs(2);
  const Vec3 a = host::read_point(call, 1, "corner A");
  const Vec3 b = host::read_point(call, 2, "corner B");
  const Vec3 c = host::read_point(call, 3, "corner C");
  const Vec3 p = host::read_point(call, 4, "query point p");
  const std::int32_t ia = host::read_label32(call, 5, "vertex index iA");
  const std::int32_t ib = host::read_label32(call, 6, "vertex index iB");
  const std::int32_t ic = host::read_label32(call, 7, "vertex index iC");

  const TrianglePoint nearest = nearest_on_triangle(a, b, c, ia, ib, ic, p);
  const Vec3& point = nearest.point;
  const IndexList<std::int32_t>& feature = nearest.feature;

  // Output 1 always exists; the index column only when asked for.
  host::write_point(call, 1, point);
  if (call.output_count() > 1) {
    double* indices = call.make_column(2, feature.size());
    for (std::size_t j = 0; j < feature.size(); ++j) indices[j] = feature[j];
  }
}

}  // namespace

HULLKIT_MODULE(facetsnap, facetsnap_body)
