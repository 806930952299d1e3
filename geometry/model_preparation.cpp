#include "geometry/model_preparation.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace hullkit {
namespace {

// The tasks before the parts' chunks: three sorts and the neighbourhood.
constexpr std::size_t kFirstTasks = 4;

}  // namespace

ModelCheck prepare_model_on_threads(const double* centres, const double* radii,
                                    std::size_t sphere_count, const std::uint32_t* capsules,
                                    std::size_t capsule_count, const std::uint32_t* slabs,
                                    std::size_t slab_count, int most_threads,
                                    const RunTasks& run_tasks, SphereModel& model,
                                    ModelHierarchy& tree) {
  // chunks of some 25 us of work; a model of 128 parts or fewer (some
  // 50 us) is prepared on the calling thread alone
  constexpr std::size_t kPartChunk = 64;
  constexpr std::size_t kThreadedParts = 129;
  const auto up_to = [most_threads](std::size_t tasks) {
    return static_cast<int>(std::min<std::size_t>(std::max(most_threads, 1), std::max<std::size_t>(tasks, 1)));
  };
  start_sphere_model(centres, radii, sphere_count, capsule_count, slab_count, model);
  const std::size_t part_count = capsule_count + slab_count;
  // the parts' boxes formed by the sorts (a side each) and the neighbourhood
  HierarchyBuilder builder(
      PartSpheres{centres, radii, capsules, capsule_count, slabs, slab_count});
  const std::size_t chunks = (part_count + kPartChunk - 1) / kPartChunk;
  const int threads = part_count >= kThreadedParts ? up_to(kFirstTasks + chunks) : 1;
  // subtrees of some hundred parts or more (each some 10 us a hundred), a
  // few for every thread
  constexpr std::size_t kSubtreeParts = 128;
  int levels = 0;
  while (threads > 1 && (std::size_t{1} << levels) < 2 * static_cast<std::size_t>(threads) &&
         (part_count >> (levels + 1)) >= kSubtreeParts) {
    ++levels;
  }
  // Tasks 0 to 2 sort the parts along an axis, task 3 makes room for the
  // tree and finds the radii and the neighbourhood, and the one of the four
  // that finishes last splits the hierarchy's top while the others go on
  // preparing parts; task 4 + k prepares chunk k and keeps its first
  // refused part, if any. No task waits for another.
  std::vector<ModelCheck> checks(chunks, ModelCheck{ModelProblem::none, 0});
  std::atomic<int> before_split{4};
  run_tasks(threads, kFirstTasks + chunks, [&](std::size_t task) {
    if (task < kFirstTasks) {
      if (task < 3) {
        builder.sort_axis(static_cast<int>(task));
      } else {
        builder.find_neighbourhood();
      }
      if (before_split.fetch_sub(1, std::memory_order_acq_rel) == 1) builder.split_top(levels);
      return;
    }
    const std::size_t begin = (task - kFirstTasks) * kPartChunk;
    checks[task - kFirstTasks] = prepare_model_parts(
        centres, radii, capsules, capsule_count, slabs, slab_count, begin,
        std::min(part_count, begin + kPartChunk), model);
  });
  const std::size_t subtrees = builder.subtree_count();
  run_tasks(threads > 1 ? up_to(subtrees) : 1, subtrees,
            [&builder](std::size_t k) { builder.build_subtree(k); });
  tree = builder.finish();
  for (const ModelCheck& check : checks) {
    if (check.problem != ModelProblem::none) return check;
  }
  return {ModelProblem::none, 0};
}

}  // namespace hullkit
