#pragma once
// Writing the answers of a packet of points (model_packet.h) into a query's
// outputs: the distances and part numbers, and when asked for, each point's
// projection onto its nearest part, finished from the kernel answers the
// search kept.

#include <cstddef>

#include "geometry/internal/model_packet.h"
#include "geometry/model_query.h"
#include "geometry/sphere_model.h"

namespace hullkit {

// Whether any of the projection's outputs (q, s, k, w) is asked for.
inline bool projects(const ModelQueryOutputs& outputs) {
  return outputs.surface_points || outputs.skeleton_points || outputs.features || outputs.weights;
}

// Writes the answers (ModelQueryOutputs) of the n ≤ kPacketSize points p_j
// of a packet (3 × n, column-major) at their places where[j]: nearest[j]
// and, when projects(outputs), project_onto_part(model, nearest[j].part,
// p_j), bit for bit, from hits[j] (nearest_parts' kept answers) where they
// are known. The points of a part finish together, several at a time: a
// Capsule's or a Slab edge's side weights, a Slab face's skeleton point and
// barycentric weights; the rare points those loops do not decide (near the
// skeleton, far, weights on a bound, no kept answer) as project_onto_part
// does. `hits` is not read when no projection is asked for.
void write_packet_answers(const SphereModel& model, const double* points, int n,
                          const NearestPart* nearest, const PartHit* hits,
                          const std::size_t* where, const ModelQueryOutputs& outputs);

}  // namespace hullkit
