#pragma once
// The nearest part of a sphere model for a packet of neighbouring points at
// once: they traverse the hierarchy together, and each part that may be
// nearest for any of them is evaluated for all those points in one call of
// the batch kernels.

#include <cstddef>
#include <cstdint>

#include "geometry/model_hierarchy.h"
#include "geometry/model_query.h"
#include "geometry/sphere_model.h"

namespace hullkit {

// The most points a packet holds.
constexpr int kPacketSize = 32;

// The parts to try first for a packet: the answers of a neighbouring one.
struct PacketGuesses {
  static constexpr int kCount = 2;
  std::uint32_t parts[kCount];
  PacketGuesses() { for (std::uint32_t& part : parts) part = kNoPart; }
};

// nearest[i] = nearest_part(model, tree, p_i) for the n ≤ kPacketSize
// points p_i (columns of the 3 × n column-major `points`), bit for bit,
// whatever the guesses; `guesses` is then set to this packet's answers for
// the next packet. Points the search treats apart (not finite, or near tiny
// coordinates, or of a magnitude the kernels scale) are answered one by one.
// With `hits`, hits[i] is the kernel's answer for the nearest part where the
// batch kernels gave one (PartHit), unknown elsewhere.
void nearest_parts(const SphereModel& model, const ModelHierarchy& tree, const double* points,
                   int n, PacketGuesses& guesses, NearestPart* nearest,
                   PartHit* hits = nullptr);

}  // namespace hullkit
