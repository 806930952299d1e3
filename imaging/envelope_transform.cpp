/*
 * Runs a distance transform by describing the image as a DistanceProblem, turning that into a
 * DistancePlan and handing ranges of the plan's items to distance_pass. A caller either runs every
 * pass at once through envelope_transform, or splits the work into column ranges and row blocks.
 * Both the whole transform and the row pass take the image size from the workspace, so
 * init_workspace has to come first.
 */
#include "imaging/envelope_transform.h"

#include <memory>

namespace hullkit {

DistanceProblem envelope_problem(std::int64_t rows, std::int64_t cols, double threshold,
                                 bool with_index) {
  DistanceProblem problem;
  problem.sides = {rows, cols};
  problem.threshold = threshold;
  problem.index = with_index ? IndexType::kDoubleFromZero : IndexType::kNone;
  return problem;
}

namespace {
// The same with passes 0 and 1 along the columns and the rows: the column
// pass and the row pass below.
DistanceProblem by_axis(std::int64_t rows, std::int64_t cols, double threshold, bool with_index) {
  DistanceProblem problem = envelope_problem(rows, cols, threshold, with_index);
  problem.passes_by_axis = true;
  return problem;
}
}  // namespace

void init_workspace(TransformWorkspace& workspace, std::int64_t rows, std::int64_t cols,
                    bool with_index) {
  // The 0.5 only completes the problem; the threshold is not stored, and envelope_transform plans
  // again with its caller's.
  const DistancePlan plan(by_axis(rows, cols, 0.5, with_index));
  workspace.rows_scratch = std::make_unique<DistanceWorkspace>(plan);
  workspace.rows = rows;
  workspace.cols = cols;
}

void envelope_transform(TransformWorkspace& workspace, const double* image, double threshold,
                        double* distance, double* nearest_index) {
  const DistancePlan plan(
      by_axis(workspace.rows, workspace.cols, threshold, nearest_index != nullptr));
  const DistanceArrays arrays{image, distance, nearest_index};
  // Passes run in order, each over its full item range, because a later pass works on what the
  // earlier one left in distance.
  for (int pass = 0; pass < plan.passes(); ++pass) {
    distance_pass(plan, *workspace.rows_scratch, pass, 0, plan.items(pass), arrays);
  }
}

void envelope_column_pass(const double* image, std::int64_t rows, double threshold,
                          std::int64_t first_column, std::int64_t last_column, double* distance,
                          double* nearest_index) {
  // The column pass reads only the number of rows: the plan of an image of
  // last_column columns serves for any image of at least as many.
  const DistancePlan plan(by_axis(rows, std::max<std::int64_t>(last_column, 2), threshold,
                                           nearest_index != nullptr));
  // A one-by-one workspace fills the parameter, so callers need none for this pass.
  DistanceWorkspace none(DistancePlan(by_axis(1, 1, threshold, false)));
  distance_pass(plan, none, 0, first_column, last_column,
                DistanceArrays{image, distance, nearest_index});
}

std::int64_t envelope_row_blocks(std::int64_t rows) {
  return DistancePlan(by_axis(rows, 2, 0.5, false)).items(1);
}

std::int64_t envelope_block_rows() {
  // The plan has 2 columns, so halving an item's element count gives its rows.
  return DistancePlan(by_axis(1000, 2, 0.5, false)).item_elements(1) / 2;
}

void envelope_row_pass(TransformWorkspace& workspace, std::int64_t first_block,
                       std::int64_t last_block, double* distance, double* nearest_index) {
  // An empty image returns before any plan is built.
  if (workspace.rows == 0 || workspace.cols == 0) return;
  const DistancePlan plan(
      by_axis(workspace.rows, workspace.cols, 0.5, nearest_index != nullptr));
  // With a null image the input is distance itself, so the column pass must have covered every
  // column first.
  distance_pass(plan, *workspace.rows_scratch, 1, first_block, last_block,
                DistanceArrays{nullptr, distance, nearest_index});
}

}  // namespace hullkit
