#pragma once
// A sphere model's preparation on threads: the parts prepared in chunks
// (some 0.4 us a part) while the hierarchy sorts the parts' box centres and
// splits its top, then the hierarchy's subtrees as tasks. A host hands in its own loop of tasks; whatever the threads, the
// model, the hierarchy and the refused part are those of prepare_sphere_model
// followed by build_model_hierarchy(sphere_part_boxes(...)).

#include <cstddef>
#include <cstdint>
#include <functional>

#include "geometry/model_hierarchy.h"
#include "geometry/sphere_model.h"

namespace hullkit {

// Runs task(0) … task(count − 1), each once, on at most `threads` threads
// (the calling thread among them), and returns when all have run. It may
// stop early by throwing (an interrupt, a failure): the model and the tree
// are then incomplete.
using RunTasks =
    std::function<void(int threads, std::size_t count, const std::function<void(std::size_t)>& task)>;

// prepare_sphere_model and the hierarchy at once, on up to `most_threads`
// threads (≥ 1) through run_tasks; a model of 128 parts or fewer is
// prepared on the calling thread alone. The arguments are
// prepare_sphere_model's; returns the lowest-numbered refused part
// (Capsules before Slabs), the model complete only when there is none.
ModelCheck prepare_model_on_threads(const double* centres, const double* radii,
                                    std::size_t sphere_count, const std::uint32_t* capsules,
                                    std::size_t capsule_count, const std::uint32_t* slabs,
                                    std::size_t slab_count, int most_threads,
                                    const RunTasks& run_tasks, SphereModel& model,
                                    ModelHierarchy& tree);

}  // namespace hullkit
