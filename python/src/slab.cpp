// slab_faces and slab_distance: the tangent triangles of three spheres and
// the signed distances of many points to their hull.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "arrays.h"
#include "bindings.h"
#include "fast_call.h"
#include "geometry/slab_distance_batch.h"
#include "geometry/slab_faces.h"
#include "geometry/slab_projection.h"
#include "parallel.h"
#include "results.h"

namespace hullkit::python {

namespace {

std::string number_text(double value) {
  char text[32] = "nan";
  if (value == value) std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

struct Spheres {
  Vec3 centre[3];
  double radius[3];
};

// The three spheres: centres as the rows of a (3, 3) array, radii (3,) of at
// least 0 (NaN and negative refused: the tangent planes need radii).
Spheres take_spheres(const Call& call, py::handle centres_arg, py::handle radii_arg) {
  double centres[9];
  double radii[3];
  take_numbers(call, centres_arg, "centres", {3, 3}, centres, "a (3, 3) array, one centre a row");
  take_numbers(call, radii_arg, "radii", {3}, radii, "a 1-D array of 3 radii");
  Spheres spheres;
  for (std::size_t i = 0; i < 3; ++i) {
    spheres.centre[i] = Vec3{centres[3 * i], centres[3 * i + 1], centres[3 * i + 2]};
    if (!(radii[i] >= 0)) {
      call.value_error("negativeRadius", "radii[" + std::to_string(i) + "] must be a radius of at least 0; got " +
                                             number_text(radii[i]));
    }
    spheres.radius[i] = radii[i];
  }
  return spheres;
}

SlabFaces tangent_triangles(const Call& call, const Spheres& s) {
  SlabFaces faces;
  if (!slab_tangent_triangles({s.centre[0], s.radius[0]}, {s.centre[1], s.radius[1]},
                              {s.centre[2], s.radius[2]}, faces)) {
    call.value_error("noTangentPlane",
                     "the three spheres have no two common tangent planes: their centres are "
                     "collinear, or one sphere lies inside the hull of the other two");
  }
  return faces;
}

// Faces as slab_faces returns them, a pair of (3, 3) arrays, read each in
// place: NumPy's stacking of the pair into one array would cost a small
// call several times its work. Anything else is left to the general
// reading (false).
bool take_face_pair(const Call& call, py::handle faces, double* vertices) {
  PyObject* pair = faces.ptr();
  if (!PyTuple_Check(pair) || PyTuple_GET_SIZE(pair) != 2) return false;
  const auto& api = py::detail::npy_api::get();
  for (Py_ssize_t k = 0; k < 2; ++k) {
    PyObject* face = PyTuple_GET_ITEM(pair, k);
    if (!api.PyArray_Check_(face)) return false;
    const auto* proxy = py::detail::array_proxy(face);
    if (proxy->nd != 2 || proxy->dimensions[0] != 3 || proxy->dimensions[1] != 3) return false;
  }
  for (Py_ssize_t k = 0; k < 2; ++k) {
    // a (3, 3) array of a dtype not real is refused here as in one array
    take_numbers(call, PyTuple_GET_ITEM(pair, k), "faces", {3, 3}, vertices + 9 * k, "a (3, 3) array");
  }
  return true;
}

py::array_t<double> triangle_array(const Vec3 vertices[3]) {
  py::array_t<double> matrix = new_doubles({3, 3});
  double* out = matrix.mutable_data();
  for (int i = 0; i < 3; ++i) {
    out[3 * i] = vertices[i].x, out[3 * i + 1] = vertices[i].y, out[3 * i + 2] = vertices[i].z;
  }
  return matrix;
}

py::object slab_faces(py::handle centres_arg, py::handle radii_arg, py::handle threads_arg) {
  const Call call{"slab_faces"};
  const Spheres spheres = take_spheres(call, centres_arg, radii_arg);
  take_threads(call, threads_arg);  // checked like every function's; one Slab is one thread's work
  const SlabFaces faces = tangent_triangles(call, spheres);
  return make_result(Result::slab_faces, {triangle_array(faces.f), triangle_array(faces.g)});
}

py::array_t<double> slab_distance(py::handle centres_arg, py::handle radii_arg, py::handle points_arg,
                                  py::handle faces_arg, py::handle threads_arg) {
  const Call call{"slab_distance"};
  const Spheres spheres = take_spheres(call, centres_arg, radii_arg);
  const PointRows points(call, points_arg, "points", 3, "an (n, 3) array");
  const bool given = !faces_arg.is_none();
  double vertices[18];  // faces f and g, one vertex a row
  if (given && !take_face_pair(call, faces_arg, vertices)) {
    take_numbers(call, faces_arg, "faces", {2, 3, 3}, vertices,
                 "the two tangent triangles, a (2, 3, 3) array (as slab_faces returns them), one vertex a row");
  }
  const int requested = take_threads(call, threads_arg);

  SlabFaces faces{};
  if (!given) {
    faces = tangent_triangles(call, spheres);
  } else {
    for (std::size_t i = 0; i < 6; ++i) {
      const Vec3 vertex{vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]};
      (i < 3 ? faces.f[i] : faces.g[i - 3]) = vertex;
    }
  }
  const Vec3* c = spheres.centre;
  const double* r = spheres.radius;
  const SlabGeometry slab = prepare_slab({c[0], r[0]}, {c[1], r[1]}, {c[2], r[2]}, faces);

  // Chunks of 2048 points (some 130 us of work), as the Octave module takes them.
  constexpr std::size_t kChunk = 2048;
  const std::size_t n = points.count();
  const int threads = threads_for_loop(requested, n, kChunk);
  py::array_t<double> distances = new_doubles({n});
  double* out = distances.mutable_data();
  std::vector<std::vector<double>> scratch = points.scratch(threads, kChunk);
  run_loop(threads, n, kChunk, [&](int worker, std::size_t begin, std::size_t end) {
    const double* rows = points.rows(begin, end, points.in_place() ? nullptr : scratch[worker].data());
    slab_signed_distances(slab, rows, end - begin, out + begin);
  });
  return distances;
}

}  // namespace

void bind_slab(py::module_& m) {
  // (centres, radii, threads)
  def_fast<slab_faces>(m, "slab_faces");
  // (centres, radii, points, faces, threads)
  def_fast<slab_distance>(m, "slab_distance");
}

}  // namespace hullkit::python
