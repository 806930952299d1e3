// [distances, parts, surface_points, skeleton_points, features, weights] =
//     modelsnap(C, R, E, T, P)
//
// For each of the 3 × N points P (one per column), the nearest part of the
// model of spheres (C(:, i), R(i)) joined by Capsules (the columns of the
// 2 × M sphere numbers E) and Slabs (the columns of the 3 × K T): the signed
// distance (N × 1), the part number (Capsules 1 … M, then Slabs M + 1 …
// M + K), and when asked for, the closest surface point and its skeleton
// point (3 × N), the 1-based sphere numbers of the feature hit and the
// weights of the skeleton point over those spheres (3 × N each, padded with
// 0). Outputs not asked for are not computed.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "geometry/model_hierarchy.h"
#include "geometry/model_preparation.h"
#include "geometry/model_problem.h"
#include "geometry/model_query.h"
#include "geometry/model_query_threads.h"
#include "geometry/sphere_model.h"
#include "host/fresh_pages.h"
#include "host/module_entry.h"
#include "host/parallel_call.h"
#include "host/refusal_text.h"
#include "host/shape_arguments.h"

using namespace hullkit;

namespace {

constexpr const char* kSyntax = "[d, part, q, s, k, w] = modelsnap(C, R, E, T, P)";

// The number of columns of a `rows` × M matrix of sphere numbers, one
// `part` per column; an empty array of any shape is M = 0. Reads no data.
std::size_t part_columns(const host::GatewayCall& call, int position, const char* role,
                         std::size_t rows, const char* part) {
  call.doubles(position, role, 0);
  if (call.rows(position) * call.columns(position) == 0) return 0;
  call.matrix_with_rows(position, role, rows, "", part);
  return call.columns(position);
}

// The sphere numbers of input `position` (checked by part_columns), 0-based:
// each must be a whole number in 1 … S.
std::vector<std::uint32_t> read_sphere_numbers(const host::GatewayCall& call, int position,
                                               const char* role, std::size_t rows,
                                               std::size_t columns, std::size_t sphere_count) {
  if (columns == 0) return {};
  const double* data = call.doubles(position, role, 0);
  std::vector<std::uint32_t> numbers(rows * columns);
  for (std::size_t i = 0; i < rows * columns; ++i) {
    const double value = data[i];
    if (!(value >= 1 && value <= static_cast<double>(sphere_count) && value == std::floor(value))) {
      call.refuse("badSphereNumber",
                  call.name(position, role) + " holds " + host::number_text(value) + " in column " +
                      std::to_string(i / rows + 1) + ", row " + std::to_string(i % rows + 1) +
                      "; sphere numbers are whole numbers from 1 to " +
                      std::to_string(sphere_count) + ", the columns of C");
    }
    numbers[i] = static_cast<std::uint32_t>(value - 1);
  }
  return numbers;
}

// The model prepared and its hierarchy built on the threads
// (prepare_model_on_threads), the call's interrupt asked between tasks.
ModelCheck prepare_in_parallel(const host::GatewayCall& call, const double* centres,
                               const double* radii, std::size_t sphere_count,
                               const std::vector<std::uint32_t>& capsules,
                               const std::vector<std::uint32_t>& slabs, SphereModel& model,
                               ModelHierarchy& tree) {
  const RunTasks run_tasks = [&call](int threads, std::size_t count,
                                     const std::function<void(std::size_t)>& task) {
    host::parallel_over(call, threads, count, 1,
                        [&task](int, std::size_t k, std::size_t) { task(k); });
  };
  return prepare_model_on_threads(centres, radii, sphere_count, capsules.data(),
                                  capsules.size() / 2, slabs.data(), slabs.size() / 3,
                                  host::thread_count(), run_tasks, model, tree);
}

void modelsnap_body(host::GatewayCall& call) {
  call.require_inputs(5, kSyntax);
  call.allow_outputs(6);

  // The shapes and classes of all five inputs before any of their data.
  const double* centres = call.matrix_with_rows(1, "sphere centres C", 3, "", "centre");
  const std::size_t sphere_count = call.columns(1);
  if (sphere_count > std::numeric_limits<std::uint32_t>::max()) {
    call.refuse("tooManySpheres", "the model has " + std::to_string(sphere_count) +
                                      " spheres; at most 4294967295 are supported");
  }
  const double* radii = call.doubles(2, "sphere radii R", 0);
  if (call.rows(2) * call.columns(2) != sphere_count ||
      (sphere_count > 0 && call.rows(2) != 1 && call.columns(2) != 1) ||
      call.info(2).dimension_count != 2) {
    call.refuse("wrongSize", call.name(2, "sphere radii R") + " must be a vector of " +
                                 std::to_string(sphere_count) +
                                 " radii, one per column of C; got " +
                                 call.describe(2));
  }
  const std::size_t capsule_count = part_columns(call, 3, "capsules E", 2, "Capsule");
  const std::size_t slab_count = part_columns(call, 4, "slabs T", 3, "Slab");
  const double* points = call.matrix_with_rows(5, "query points P", 3, "");
  const std::size_t point_count = call.columns(5);

  for (std::size_t i = 0; i < sphere_count; ++i) {
    const double* c = centres + 3 * i;
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) {
      call.refuse("notFinite", call.name(1, "sphere centres C") + " column " +
                                   std::to_string(i + 1) + " is not finite");
    }
    if (!host::valid_radius(radii[i])) {
      call.refuse("badRadius", call.name(2, "sphere radii R") + " element " +
                                   std::to_string(i + 1) + " is " + host::number_text(radii[i]) +
                                   "; radii are finite and at least 0");
    }
  }
  if (capsule_count + slab_count == 0) {
    call.refuse("noParts", "the model has no parts: give at least one Capsule (a column of "
                           "E) or Slab (a column of T)");
  }
  if (capsule_count + slab_count >= std::numeric_limits<std::uint32_t>::max()) {
    call.refuse("tooManyParts", "the model has " + std::to_string(capsule_count + slab_count) +
                                    " parts; at most 4294967294 are supported");
  }
  const std::vector<std::uint32_t> capsules =
      read_sphere_numbers(call, 3, "capsules E", 2, capsule_count, sphere_count);
  const std::vector<std::uint32_t> slabs =
      read_sphere_numbers(call, 4, "slabs T", 3, slab_count, sphere_count);

  SphereModel model;
  ModelHierarchy tree;
  const ModelCheck check = prepare_in_parallel(call, centres, radii, sphere_count, capsules,
                                               slabs, model, tree);
  // "Capsule 3 (column 3 of E)": the part the check refused.
  const auto refused_part = [&check](const char* kind, const char* input) {
    const std::string column = std::to_string(check.column + 1);
    return std::string(kind) + " " + column + " (column " + column + " of " + input + ")";
  };
  if (check.problem == ModelProblem::degenerate_capsule) {
    call.refuse("degenerateCapsule", refused_part("Capsule", "E") +
                                         degenerate_part_reason(check, capsules.data(), slabs.data(), 1));
  }
  if (check.problem == ModelProblem::degenerate_slab) {
    call.refuse("degenerateSlab", refused_part("Slab", "T") +
                                      degenerate_part_reason(check, capsules.data(), slabs.data(), 1));
  }

  // The outputs asked for, their fresh pages first written by the threads.
  ModelQueryOutputs answers{};
  auto make = [&](int slot, std::size_t rows, std::size_t columns) {
    double* data = call.make_output(slot, rows, columns);
    host::prefer_large_pages(data, rows * columns);
    return data;
  };
  answers.distances = make(1, point_count, 1);
  if (call.output_count() > 1) answers.parts = make(2, point_count, 1);
  if (call.output_count() > 2) answers.surface_points = make(3, 3, point_count);
  if (call.output_count() > 3) answers.skeleton_points = make(4, 3, point_count);
  if (call.output_count() > 4) answers.features = make(5, 3, point_count);
  if (call.output_count() > 5) answers.weights = make(6, 3, point_count);
  const RunChunks run = [&call](std::size_t count, std::size_t chunk,
                                const std::function<void(int, std::size_t, std::size_t)>& body) {
    host::parallel_over(call, count, chunk, body);
  };
  query_model_on_threads(model, tree, points, point_count, host::thread_count(), run, answers);
}

}  // namespace

HULLKIT_MODULE(modelsnap, modelsnap_body)
