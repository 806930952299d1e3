// A sphere model prepared on the pool's threads (prepare_model_on_threads):
// the parts in chunks while other tasks sort for the hierarchy, then its
// subtrees; then the model queried on the threads. Every thread count gives
// the hierarchy and the answers of the model prepared in order on one
// thread. Built again under ThreadSanitizer, which sees every write of the
// preparation and every read of the queries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "geometry/model_hierarchy.h"
#include "geometry/model_preparation.h"
#include "geometry/model_query.h"
#include "geometry/model_query_threads.h"
#include "geometry/sphere_model.h"
#include "host/parallel_for.h"

namespace {

using namespace hullkit;

// A side × side grid of spheres, a little uneven, joined by a Capsule
// along each row and a Slab over each cell's lower triangle: 3081 parts at
// side 40, some 25 chunks of the preparation.
struct GridModel {
  std::vector<double> centres, radii;
  std::vector<std::uint32_t> capsules, slabs;
  std::size_t spheres() const { return radii.size(); }
  std::size_t capsule_count() const { return capsules.size() / 2; }
  std::size_t slab_count() const { return slabs.size() / 3; }
};

GridModel grid_model(std::uint32_t side) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> jitter(-0.1, 0.1), radius(0.3, 0.5);
  GridModel m;
  for (std::uint32_t i = 0; i < side; ++i) {
    for (std::uint32_t j = 0; j < side; ++j) {
      m.centres.insert(m.centres.end(), {i + jitter(rng), j + jitter(rng), jitter(rng)});
      m.radii.push_back(radius(rng));
    }
  }
  for (std::uint32_t i = 0; i < side; ++i) {
    for (std::uint32_t j = 0; j + 1 < side; ++j) m.capsules.insert(m.capsules.end(), {i * side + j, i * side + j + 1});
  }
  for (std::uint32_t i = 0; i + 1 < side; ++i) {
    for (std::uint32_t j = 0; j + 1 < side; ++j) {
      m.slabs.insert(m.slabs.end(), {i * side + j, (i + 1) * side + j, i * side + j + 1});
    }
  }
  return m;
}

// Tasks on the module's pool, as the Octave module runs them.
const RunTasks on_pool = [](int threads, std::size_t count, const std::function<void(std::size_t)>& task) {
  host::parallel_for(threads, static_cast<std::int64_t>(count), 1, nullptr,
                     [&task](int, std::int64_t begin, std::int64_t end) {
                       for (std::int64_t k = begin; k < end; ++k) task(static_cast<std::size_t>(k));
                     });
};

struct Answers {
  explicit Answers(std::size_t n) : d(n), part(n), q(3 * n), s(3 * n), k(3 * n), w(3 * n) {}
  std::vector<double> d, part, q, s, k, w;
  ModelQueryOutputs outputs() { return {d.data(), part.data(), q.data(), s.data(), k.data(), w.data()}; }
};

// Points over and around the grid, answered on `threads` threads.
Answers answers_of(const SphereModel& model, const ModelHierarchy& tree, const std::vector<double>& points,
                   int threads) {
  const std::size_t n = points.size() / 3;
  Answers a(n);
  const ModelQueryOutputs outputs = a.outputs();
  host::parallel_for(threads, static_cast<std::int64_t>(n), 512, nullptr,
                     [&](int, std::int64_t begin, std::int64_t end) {
                       query_model(model, tree, points.data(), static_cast<std::size_t>(begin),
                                   static_cast<std::size_t>(end), outputs);
                     });
  return a;
}

void expect_same_tree(const ModelHierarchy& want, const ModelHierarchy& got) {
  ASSERT_EQ(want.nodes.size(), got.nodes.size());
  EXPECT_EQ(want.order, got.order);
  EXPECT_EQ(want.neighbourhood, got.neighbourhood);
  for (std::size_t i = 0; i < want.nodes.size(); ++i) {
    const HierarchyNode& a = want.nodes[i];
    const HierarchyNode& b = got.nodes[i];
    EXPECT_TRUE(a.first_part == b.first_part && a.part_count == b.part_count &&
                a.second_child == b.second_child && a.max_radius == b.max_radius &&
                std::memcmp(&a.bounds, &b.bounds, sizeof a.bounds) == 0)
        << "node " << i;
  }
}

TEST(ModelPreparation, OnThePoolIsTheModelPreparedInOrder) {
  const GridModel m = grid_model(40);
  SphereModel ordered;
  ASSERT_EQ(ModelProblem::none,
            prepare_sphere_model(m.centres.data(), m.radii.data(), m.spheres(), m.capsules.data(),
                                 m.capsule_count(), m.slabs.data(), m.slab_count(), ordered)
                .problem);
  const std::vector<PartBox> boxes = sphere_part_boxes(m.centres.data(), m.radii.data(), m.capsules.data(),
                                                       m.capsule_count(), m.slabs.data(), m.slab_count());
  const ModelHierarchy ordered_tree = build_model_hierarchy(boxes.data(), static_cast<std::uint32_t>(boxes.size()));
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> across(-2.0, 42.0), depth(-1.5, 1.5);
  std::vector<double> points;
  for (int i = 0; i < 6000; ++i) points.insert(points.end(), {across(rng), across(rng), depth(rng)});
  const Answers want = answers_of(ordered, ordered_tree, points, 1);

  for (int threads : {1, 2, 8, 15}) {
    SCOPED_TRACE(threads);
    SphereModel model;
    ModelHierarchy tree;
    const ModelCheck check = prepare_model_on_threads(
        m.centres.data(), m.radii.data(), m.spheres(), m.capsules.data(), m.capsule_count(), m.slabs.data(),
        m.slab_count(), threads, on_pool, model, tree);
    ASSERT_EQ(ModelProblem::none, check.problem);
    expect_same_tree(ordered_tree, tree);
    const Answers got = answers_of(model, tree, points, threads);
    for (auto [x, y] : {std::pair{&want.d, &got.d}, {&want.part, &got.part}, {&want.q, &got.q},
                        {&want.s, &got.s}, {&want.k, &got.k}, {&want.w, &got.w}}) {
      EXPECT_EQ(0, std::memcmp(x->data(), y->data(), x->size() * sizeof(double)));
    }
  }
}

// Refused parts in several chunks: the lowest-numbered is named, Capsules
// before Slabs, however the chunks finish.
TEST(ModelPreparation, NamesTheLowestNumberedRefusedPart) {
  GridModel m = grid_model(40);
  const std::size_t capsules = m.capsule_count();
  auto refused = [&](int threads) {
    SphereModel model;
    ModelHierarchy tree;
    return prepare_model_on_threads(m.centres.data(), m.radii.data(), m.spheres(), m.capsules.data(), capsules,
                                    m.slabs.data(), m.slab_count(), threads, on_pool, model, tree);
  };
  // Slabs 300 and 1400 (parts 1860 and 2960) name one sphere three times
  for (std::size_t j : {1400u, 300u}) m.slabs[3 * j + 1] = m.slabs[3 * j + 2] = m.slabs[3 * j];
  for (int threads : {1, 8}) {
    const ModelCheck check = refused(threads);
    EXPECT_EQ(ModelProblem::degenerate_slab, check.problem);
    EXPECT_EQ(300u, check.column);
  }
  // and Capsules 1000 and 130 name one sphere twice: Capsule 130 is part 130
  for (std::size_t j : {1000u, 130u}) m.capsules[2 * j + 1] = m.capsules[2 * j];
  for (int threads : {1, 8}) {
    const ModelCheck check = refused(threads);
    EXPECT_EQ(ModelProblem::degenerate_capsule, check.problem);
    EXPECT_EQ(130u, check.column);
  }
}

// The query as modelsnap and SphereModel split it (query_model_on_threads:
// chunks of query_chunk points, a shuffled cloud's cells found on the
// threads and its points answered in their order, each at its own place)
// gives every thread count the answers of one query_model call over all
// the points, for a cloud in scan order and for the same cloud shuffled.
TEST(ModelPreparation, QueriedOnThePoolAsTheHostsSplitItGivesOneCallsAnswers) {
  const GridModel m = grid_model(40);
  SphereModel model;
  ModelHierarchy tree;
  ASSERT_EQ(ModelProblem::none,
            prepare_model_on_threads(m.centres.data(), m.radii.data(), m.spheres(), m.capsules.data(),
                                     m.capsule_count(), m.slabs.data(), m.slab_count(), 8, on_pool, model, tree)
                .problem);
  // a frame over the grid, row by row, and the same points shuffled (more
  // points than one chunk of the cells)
  std::mt19937_64 rng(5);
  std::vector<double> scan;
  for (int i = 0; i < 140; ++i) {
    for (int j = 0; j < 140; ++j) scan.insert(scan.end(), {-2 + 0.1 * i, -2 + 0.1 * j, 0.6 * std::sin(0.05 * (i + j))});
  }
  std::vector<std::size_t> shuffle(scan.size() / 3);
  for (std::size_t i = 0; i < shuffle.size(); ++i) shuffle[i] = i;
  std::shuffle(shuffle.begin(), shuffle.end(), rng);
  std::vector<double> shuffled;
  for (std::size_t i : shuffle) shuffled.insert(shuffled.end(), {scan[3 * i], scan[3 * i + 1], scan[3 * i + 2]});
  ASSERT_FALSE(orders(tree, scan.data(), scan.size() / 3));
  ASSERT_TRUE(orders(tree, shuffled.data(), shuffled.size() / 3));

  for (const std::vector<double>* points : {&scan, &shuffled}) {
    const std::size_t n = points->size() / 3;
    Answers want(n);
    query_model(model, tree, points->data(), 0, n, want.outputs());
    for (int threads : {1, 2, 8, 15}) {
      SCOPED_TRACE(threads);
      const RunChunks run = [threads](std::size_t count, std::size_t chunk,
                                      const std::function<void(int, std::size_t, std::size_t)>& body) {
        host::parallel_for(threads, static_cast<std::int64_t>(count), static_cast<std::int64_t>(chunk), nullptr,
                           [&body](int worker, std::int64_t begin, std::int64_t end) {
                             body(worker, static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
                           });
      };
      Answers got(n);
      query_model_on_threads(model, tree, points->data(), n, threads, run, got.outputs());
      for (auto [x, y] : {std::pair{&want.d, &got.d}, {&want.part, &got.part}, {&want.q, &got.q},
                          {&want.s, &got.s}, {&want.k, &got.k}, {&want.w, &got.w}}) {
        EXPECT_EQ(0, std::memcmp(x->data(), y->data(), x->size() * sizeof(double)));
      }
    }
  }
}

}  // namespace
