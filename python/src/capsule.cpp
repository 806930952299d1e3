// capsule_distance and capsule_snap: signed distances to, and projections
// onto, one Capsule for many points.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "arrays.h"
#include "bindings.h"
#include "fast_call.h"
#include "geometry/capsule_distance_batch.h"
#include "geometry/capsule_projection.h"
#include "parallel.h"
#include "results.h"

namespace hullkit::python {

namespace {

// Chunks of about 12288 coordinates (4096 points in 3-D, some 70 us of
// work), as the Octave module takes them.
std::size_t distance_chunk(std::size_t d) { return std::max<std::size_t>(1, 12288 / std::max<std::size_t>(d, 1)); }

// The length of c1 sets the dimension d, against which c2 and the columns of points are checked.
// The arguments are all converted before the loop, whose body then works on plain doubles and raw
// pointers.
py::array_t<double> capsule_distance(py::handle c1_arg, py::handle c2_arg, py::handle r1_arg,
                                     py::handle r2_arg, py::handle points_arg, py::handle threads_arg) {
  const Call call{"capsule_distance"};
  const Array c1_array = take_shaped(call, c1_arg, "c1", {-1}, "a 1-D array of d coordinates");
  const std::size_t d = c1_array.extent(0);
  // Taken without a shape so that the refusal below can name the length c1 has.
  const Array c2_array = take_array(call, c2_arg, "c2");
  if (c2_array.ndim() != 1 || c2_array.extent(0) != d) {
    call.value_error("wrongShape", "c2 must be a 1-D array of " + std::to_string(d) +
                                       " coordinates, as many as c1 has; got an array of shape " +
                                       c2_array.shape_text());
  }
  // One buffer holds both centres, so the kernel gets c2 as the address d doubles further on.
  std::vector<double> centres(2 * d);  // c1, then c2
  read_elements(c1_array, centres.data());
  read_elements(c2_array, centres.data() + d);
  const double r1 = take_scalar(call, r1_arg, "r1");
  const double r2 = take_scalar(call, r2_arg, "r2");
  // A function rather than a string, so the text is put together only if the shape is refused.
  const PointRows points(call, points_arg, "points", d, [d] {
    return "an (n, " + std::to_string(d) + ") array (d = " + std::to_string(d) + ", the length of c1)";
  });
  const int requested = take_threads(call, threads_arg);

  const std::size_t n = points.count();
  const std::size_t chunk = distance_chunk(d);
  // Settled before the scratch is made, since that holds one buffer per thread.
  const int threads = threads_for_loop(requested, n, chunk);
  py::array_t<double> distances = new_doubles({n});
  double* out = distances.mutable_data();
  std::vector<std::vector<double>> scratch = points.scratch(threads, chunk);
  run_loop(threads, n, chunk, [&](int worker, std::size_t begin, std::size_t end) {
    // When the points are read in place scratch has no entries at all, so indexing it by worker
    // would run past its end.
    const double* rows = points.rows(begin, end, points.in_place() ? nullptr : scratch[worker].data());
    // The rows start at point begin, and so does the output: points 4096 to 8191 fill out[4096] to
    // out[8191], which lets chunks write side by side without overlapping.
    capsule_signed_distances(centres.data(), centres.data() + d, r1, r2, rows, d, end - begin, out + begin);
  });
  return distances;
}

// Which part of the Capsule a projection landed on.
// 0 and 1 name the cap of sphere 1 or 2 (the kernel's index), 2 the side.
constexpr std::int8_t kSide = 2;

// Projects each point separately and spreads the result over four arrays that share the row index
// i. Unlike capsule_distance it takes points first and works in 3-D only.
py::object capsule_snap(py::handle points_arg, py::handle c1_arg, py::handle c2_arg, py::handle r1_arg,
                       py::handle r2_arg, py::handle threads_arg) {
  const Call call{"capsule_snap"};
  const PointRows points(call, points_arg, "points", 3, "an (n, 3) array");
  const Vec3 a = take_coordinates(call, c1_arg, "c1");
  const Vec3 b = take_coordinates(call, c2_arg, "c2");
  const double r1 = take_scalar(call, r1_arg, "r1");
  const double r2 = take_scalar(call, r2_arg, "r2");
  const int requested = take_threads(call, threads_arg);

  const std::size_t n = points.count();
  // The same size distance_chunk gives for d = 3, 12288 / 3 = 4096.
  const std::size_t chunk = 4096;
  const int threads = threads_for_loop(requested, n, chunk);
  py::array_t<double> q = new_doubles({n, 3});
  py::array_t<double> s = new_doubles({n, 3});
  py::array_t<std::int8_t> feature = new_array_of<std::int8_t>({n});
  py::array_t<bool> inside = new_array_of<bool>({n});
  double* q_out = q.mutable_data();
  double* s_out = s.mutable_data();
  std::int8_t* feature_out = feature.mutable_data();
  bool* inside_out = inside.mutable_data();
  std::vector<std::vector<double>> scratch = points.scratch(threads, chunk);
  run_loop(threads, n, chunk, [&](int worker, std::size_t begin, std::size_t end) {
    const double* rows = points.rows(begin, end, points.in_place() ? nullptr : scratch[worker].data());
    for (std::size_t i = begin; i < end; ++i) {
      // Input is indexed from the start of the chunk, output from the start of the array. With
      // begin = 4096 and i = 4097, the point is read at rows + 3 and its projection written from
      // q_out[12291].
      const double* p = rows + 3 * (i - begin);
      // The 0 and 1 are the indices given to the two spheres, and the ones a cap is reported by in
      // snap.feature.
      const CapsuleSnap snap = project_onto_capsule(a, b, r1, r2, 0, 1, Vec3{p[0], p[1], p[2]});
      const Vec3& sq = snap.surface_point;
      const Vec3& ss = snap.skeleton_point;
      q_out[3 * i] = sq.x, q_out[3 * i + 1] = sq.y, q_out[3 * i + 2] = sq.z;
      s_out[3 * i] = ss.x, s_out[3 * i + 1] = ss.y, s_out[3 * i + 2] = ss.z;
      // Two entries in the feature mean the side between both spheres; otherwise its first entry
      // is the index of the cap's sphere, 0 or 1, stored as it is.
      feature_out[i] = snap.feature.size() == 2 ? kSide : static_cast<std::int8_t>(snap.feature[0]);
      inside_out[i] = snap.inside;
    }
  });
  return make_result(Result::capsule_snap, {q, s, feature, inside});
}

}  // namespace

// The order noted above each entry is that of the function's C++ parameters, and the two differ:
// points comes fifth in the first and first in the second.
void bind_capsule(py::module_& m) {
  // (c1, c2, r1, r2, points, threads)
  def_fast<capsule_distance>(m, "capsule_distance");
  // (points, c1, c2, r1, r2, threads)
  def_fast<capsule_snap>(m, "capsule_snap");
}

}  // namespace hullkit::python
