// capsule_distance and capsule_snap: signed distances to, and projections
// onto, one Capsule for many points.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "arrays.h"
#include "bindings.h"
#include "geometry/capsule_distance_batch.h"
#include "geometry/capsule_projection.h"
#include "parallel.h"

namespace hullkit::python {

namespace {

// Chunks of about 12288 coordinates (4096 points in 3-D, some 70 us of
// work), as the Octave module takes them.
std::size_t distance_chunk(std::size_t d) { return std::max<std::size_t>(1, 12288 / std::max<std::size_t>(d, 1)); }

py::array_t<double> capsule_distance(py::handle c1_arg, py::handle c2_arg, py::handle r1_arg,
                                     py::handle r2_arg, py::handle points_arg, py::handle threads_arg) {
  const Call call{"capsule_distance"};
  const std::vector<double> c1 = take_vector(call, c1_arg, "c1", -1, "a 1-D array of d coordinates");
  const std::vector<double> c2 = take_vector(call, c2_arg, "c2", static_cast<std::ptrdiff_t>(c1.size()),
                                             ("a 1-D array of " + std::to_string(c1.size()) +
                                              " coordinates, as many as c1 has").c_str());
  const double r1 = take_scalar(call, r1_arg, "r1");
  const double r2 = take_scalar(call, r2_arg, "r2");
  const std::size_t d = c1.size();
  const std::string expected =
      "an (n, " + std::to_string(d) + ") array (d = " + std::to_string(d) + ", the length of c1)";
  const PointRows points(call, points_arg, "points", d, expected.c_str());
  const int requested = take_threads(call, threads_arg);

  const std::size_t n = points.count();
  const std::size_t chunk = distance_chunk(d);
  const int threads = threads_for_loop(requested, n, chunk);
  py::array_t<double> distances = new_doubles({n});
  double* out = distances.mutable_data();
  std::vector<std::vector<double>> scratch = points.scratch(threads, chunk);
  run_loop(threads, n, chunk, [&](int worker, std::size_t begin, std::size_t end) {
    const double* rows = points.rows(begin, end, points.in_place() ? nullptr : scratch[worker].data());
    capsule_signed_distances(c1.data(), c2.data(), r1, r2, rows, d, end - begin, out + begin);
  });
  return distances;
}

// Which part of the Capsule a projection landed on.
// 0 and 1 name the cap of sphere 1 or 2 (the kernel's index), 2 the side.
constexpr std::int8_t kSide = 2;

py::tuple capsule_snap(py::handle points_arg, py::handle c1_arg, py::handle c2_arg, py::handle r1_arg,
                       py::handle r2_arg, py::handle threads_arg) {
  const Call call{"capsule_snap"};
  const PointRows points(call, points_arg, "points", 3, "an (n, 3) array");
  const std::vector<double> c1 = take_vector(call, c1_arg, "c1", 3, "a 1-D array of 3 coordinates");
  const std::vector<double> c2 = take_vector(call, c2_arg, "c2", 3, "a 1-D array of 3 coordinates");
  const double r1 = take_scalar(call, r1_arg, "r1");
  const double r2 = take_scalar(call, r2_arg, "r2");
  const int requested = take_threads(call, threads_arg);

  const std::size_t n = points.count();
  const std::size_t chunk = 4096;
  const int threads = threads_for_loop(requested, n, chunk);
  py::array_t<double> q = new_doubles({n, 3});
  py::array_t<double> s = new_doubles({n, 3});
  py::array_t<std::int8_t> feature({static_cast<py::ssize_t>(n)});
  py::array_t<bool> inside({static_cast<py::ssize_t>(n)});
  double* q_out = q.mutable_data();
  double* s_out = s.mutable_data();
  std::int8_t* feature_out = feature.mutable_data();
  bool* inside_out = inside.mutable_data();
  const Vec3 a{c1[0], c1[1], c1[2]};
  const Vec3 b{c2[0], c2[1], c2[2]};
  std::vector<std::vector<double>> scratch = points.scratch(threads, chunk);
  run_loop(threads, n, chunk, [&](int worker, std::size_t begin, std::size_t end) {
    const double* rows = points.rows(begin, end, points.in_place() ? nullptr : scratch[worker].data());
    for (std::size_t i = begin; i < end; ++i) {
      const double* p = rows + 3 * (i - begin);
      const CapsuleSnap snap = project_onto_capsule(a, b, r1, r2, 0, 1, Vec3{p[0], p[1], p[2]});
      const Vec3& sq = snap.surface_point;
      const Vec3& ss = snap.skeleton_point;
      q_out[3 * i] = sq.x, q_out[3 * i + 1] = sq.y, q_out[3 * i + 2] = sq.z;
      s_out[3 * i] = ss.x, s_out[3 * i + 1] = ss.y, s_out[3 * i + 2] = ss.z;
      feature_out[i] = snap.feature.size() == 2 ? kSide : static_cast<std::int8_t>(snap.feature[0]);
      inside_out[i] = snap.inside;
    }
  });
  return py::make_tuple(q, s, feature, inside);
}

}  // namespace

void bind_capsule(py::module_& m) {
  m.def("capsule_distance", &capsule_distance, py::arg("c1"), py::arg("c2"), py::arg("r1"),
        py::arg("r2"), py::arg("points"), py::arg("threads"));
  m.def("capsule_snap", &capsule_snap, py::arg("points"), py::arg("c1"), py::arg("c2"),
        py::arg("r1"), py::arg("r2"), py::arg("threads"));
}

}  // namespace hullkit::python
