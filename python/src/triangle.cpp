// triangle_closest: the closest points of a filled triangle to many points,
// and the corners of the feature each lies on.

#include <cstdint>
#include <vector>

#include "arrays.h"
#include "bindings.h"
#include "fast_call.h"
#include "geometry/nearest_on_triangle.h"
#include "parallel.h"
#include "results.h"

namespace hullkit::python {

namespace {

// Validates the points, the three corners and the thread count, then splits the points into chunks
// and projects each one onto the triangle. Row i of both output arrays depends only on point i, so
// chunks write disjoint rows and need no locking.
py::object triangle_closest(py::handle points_arg, py::handle a_arg, py::handle b_arg, py::handle c_arg,
                           py::handle threads_arg) {
  const Call call{"triangle_closest"};
  const PointRows points(call, points_arg, "points", 3, "an (n, 3) array");
  const Vec3 va = take_coordinates(call, a_arg, "a");
  const Vec3 vb = take_coordinates(call, b_arg, "b");
  const Vec3 vc = take_coordinates(call, c_arg, "c");
  const int requested = take_threads(call, threads_arg);

  constexpr std::size_t kChunk = 4096;
  const std::size_t n = points.count();
  const int threads = threads_for_loop(requested, n, kChunk);
  py::array_t<double> q = new_doubles({n, 3});
  py::array_t<std::int8_t> feature = new_array_of<std::int8_t>({n, 3});
  double* q_out = q.mutable_data();
  std::int8_t* feature_out = feature.mutable_data();
  // One buffer per worker, indexed by the worker number the loop passes in, so threads never share
  // one; it is used only when the points can't be read in place.
  std::vector<std::vector<double>> scratch = points.scratch(threads, kChunk);
  run_loop(threads, n, kChunk, [&](int worker, std::size_t begin, std::size_t end) {
    const double* rows = points.rows(begin, end, points.in_place() ? nullptr : scratch[worker].data());
    for (std::size_t i = begin; i < end; ++i) {
      // Input rows count from the chunk's start, outputs from the whole array's: with begin =
      // 4096, i = 4097 reads rows + 3 but writes from q_out[12291].
      const double* p = rows + 3 * (i - begin);
      const TrianglePoint nearest = nearest_on_triangle(va, vb, vc, 0, 1, 2, Vec3{p[0], p[1], p[2]});
      q_out[3 * i] = nearest.point.x, q_out[3 * i + 1] = nearest.point.y, q_out[3 * i + 2] = nearest.point.z;
      // Corner numbers are 0, 1, 2 for a, b, c, and unused slots get -1, so a feature list {0, 2}
      // is stored as 0, 2, -1.
      for (std::size_t k = 0; k < 3; ++k) {
        feature_out[3 * i + k] =
            k < nearest.feature.size() ? static_cast<std::int8_t>(nearest.feature[k]) : std::int8_t{-1};
      }
    }
  });
  return make_result(Result::triangle_closest, {q, feature});
}

}  // namespace

void bind_triangle(py::module_& m) {
  // (points, a, b, c, threads)
  def_fast<triangle_closest>(m, "triangle_closest");
}

}  // namespace hullkit::python
