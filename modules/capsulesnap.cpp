// [indices, surface_point, skeleton_point, inside] = capsulesnap(p, c1, c2, r1, r2, i1, i2)
//
// Projects the 3-D point p onto the Capsule of the spheres (c1, r1) and
// (c2, r2), whose model vertices are i1 and i2.

#include <cstdint>

#include "geometry/capsule_projection.h"
#include "host/labels.h"
#include "host/module_entry.h"
#include "host/shape_arguments.h"

using namespace hullkit;

namespace {

void capsulesnap_body(host::GatewayCall& call) {
  call.require_inputs(7, "[indices, surface, skeleton, inside] = capsulesnap(p, c1, c2, r1, r2, i1, i2)");
  call.allow_outputs(4);
  const Vec3 p = host::read_point(call, 1, "query point p");
  const Vec3 c1 = host::read_point(call, 2, "centre c1");
  const Vec3 c2 = host::read_point(call, 3, "centre c2");
  const double r1 = call.scalar(4, "radius r1");
  const double r2 = call.scalar(5, "radius r2");
  const std::uint64_t i1 = host::read_label64(call, 6, "vertex index i1");
  const std::uint64_t i2 = host::read_label64(call, 7, "vertex index i2");

  const CapsuleSnap snap = project_onto_capsule(c1, c2, r1, r2, i1, i2, p);
  const Vec3& skeleton_point = snap.skeleton_point;
  const Vec3& surface_point = snap.surface_point;
  const IndexList<std::uint64_t>& feature = snap.feature;
  const bool inside = snap.inside;

  // Output 1 always exists; the others only when the caller asks for them.
  double* indices = call.make_column(1, feature.size());
  for (std::size_t j = 0; j < feature.size(); ++j) indices[j] = host::index_to_double(feature[j]);
  if (call.output_count() > 1) host::write_point(call, 2, surface_point);
  if (call.output_count() > 2) host::write_point(call, 3, skeleton_point);
  if (call.output_count() > 3) *call.make_column(4, 1) = inside ? 1.0 : 0.0;
}

}  // namespace

HULLKIT_MODULE(capsulesnap, capsulesnap_body)
