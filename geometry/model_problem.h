#pragma once
// Why prepare_sphere_model refused a part, in words, for every face's
// message: the same reasons whether sphere numbers count from 0 or from 1.

#include <cstdint>
#include <string>

#include "geometry/sphere_model.h"

namespace hullkit {

// The reason the refused part of `check` (degenerate_capsule or
// degenerate_slab) has, as the end of a sentence that names the part: " names
// sphere 3 twice: ...", " is a single sphere: ...". Sphere numbers are
// written from `first` (0 or 1). `capsules` and `slabs` are the 0-based
// sphere numbers the model was prepared from.
inline std::string degenerate_part_reason(const ModelCheck& check, const std::uint32_t* capsules,
                                          const std::uint32_t* slabs, std::uint32_t first) {
  const auto sphere = [first](std::uint32_t number) {
    return "sphere " + std::to_string(static_cast<std::uint64_t>(number) + first);
  };
  if (check.problem == ModelProblem::degenerate_capsule) {
    const std::uint32_t* pair = &capsules[2 * check.column];
    return pair[0] == pair[1] ? " names " + sphere(pair[0]) + " twice: a Capsule joins two spheres"
                              : " is a single sphere: its centres coincide or one sphere lies inside "
                                "the other";
  }
  // a Slab naming a sphere twice is the Capsule of its two spheres, unless
  // that is a single sphere
  const std::uint32_t* t = &slabs[3 * check.column];
  const bool once[3] = {t[0] != t[1] && t[0] != t[2], t[1] != t[0] && t[1] != t[2],
                        t[2] != t[0] && t[2] != t[1]};
  if (t[0] == t[1] && t[1] == t[2]) {
    return " names " + sphere(t[0]) + " three times: a Slab joins three spheres";
  }
  if (!once[0] || !once[1] || !once[2]) {
    const std::uint32_t twice = once[0] ? t[1] : t[0];
    const std::uint32_t other = once[0] ? t[0] : once[1] ? t[1] : t[2];
    return " names " + sphere(twice) + " twice, and the Capsule of it and " + sphere(other) +
           " is a single sphere: their centres coincide or one lies inside the other";
  }
  return " has no two tangent planes and none of its spheres lies inside the Capsule of the "
         "other two";
}

}  // namespace hullkit
