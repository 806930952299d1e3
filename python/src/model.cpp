// PreparedModel: a sphere model checked and prepared once (its parts and
// their bounding-volume hierarchy), queried for many points per call.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "arrays.h"
#include "bindings.h"
#include "geometry/model_hierarchy.h"
#include "geometry/model_jacobian.h"
#include "geometry/model_preparation.h"
#include "geometry/model_problem.h"
#include "geometry/model_query.h"
#include "geometry/model_query_threads.h"
#include "geometry/sphere_model.h"
#include "host/parallel_for.h"
#include "parallel.h"

namespace hullkit::python {

namespace {

// Shared by the constructor and take_sphere_numbers, so that refusals of a model carry identifiers
// such as "SphereModel:badRadius".
const Call kModel{"SphereModel"};

// Seventeen significant digits are enough to tell any two doubles apart. NaN, the one value
// unequal to itself, keeps the preset "nan" instead of printf's own spelling. The longest text,
// such as -1.7976931348623157e+308, has 24 characters and fits the buffer.
std::string number_text(double value) {
  char text[32] = "nan";
  if (value == value) std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Sphere numbers of a (count, width) integer array (any empty array is no
// parts), 0-based below `spheres`.
std::vector<std::uint32_t> take_sphere_numbers(py::handle value, const char* name, std::size_t width,
                                               std::size_t spheres, std::size_t& count) {
  const Array a = take_array(kModel, value, name);
  count = 0;
  // Emptiness is tested before dtype and shape: numpy makes an empty list a float64 array of shape
  // (0,), which the two checks below would refuse.
  if (a.size() == 0) return {};
  // Kinds 'i' and 'u' are numpy's signed and unsigned integers. Booleans (kind 'b') and floats are
  // refused, even floats that hold whole values.
  if (a.kind != 'i' && a.kind != 'u') {
    kModel.type_error("wrongType", std::string(name) + " must hold whole sphere numbers of an integer dtype; got dtype " +
                                       std::string(py::str(a.array.dtype())));
  }
  // The number of dimensions is tested first, so that extent(1) is read only from an array that
  // has a second axis.
  if (a.ndim() != 2 || a.extent(1) != width) {
    kModel.value_error("wrongShape", std::string(name) + " must be an (m, " + std::to_string(width) +
                                         ") array, one part a row; got an array of shape " + a.shape_text());
  }
  count = a.extent(0);
  std::vector<std::uint32_t> numbers(count * width);
  with_element_type(a, [&](auto type) {
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t j = 0; j < width; ++j) {
        // Every integer type is compared as a double. A 64-bit number above 2^53 may be rounded,
        // but `spheres` is at most 4294967295, so rounding cannot bring a number that is too large
        // back into range. Negative numbers stay negative here, as they would not after a cast to
        // unsigned.
        const double number = element_at<decltype(type)>(
            a.data, static_cast<std::ptrdiff_t>(i) * a.strides[0] + static_cast<std::ptrdiff_t>(j) * a.strides[1]);
        // With 5 spheres, 0 to 4 pass while -1 and 5 are refused. With none, every number is
        // refused, and the message takes its other branch because `spheres - 1` would wrap around
        // to a huge unsigned value.
        if (!(number >= 0 && number < static_cast<double>(spheres))) {
          kModel.value_error("badSphereNumber", std::string(name) + "[" + std::to_string(i) + ", " +
                                                    std::to_string(j) + "] is " + number_text(number) +
                                                    (spheres == 0 ? std::string("; the model has no spheres (centres has no rows)")
                                                                  : "; sphere numbers run from 0 to " +
                                                                        std::to_string(spheres - 1) +
                                                                        ", the rows of centres"));
        }
        // The range check comes before this cast and `spheres` fits 32 bits, so the number is kept
        // exactly. Rows are packed without gaps: for slabs, row 2 and column 1 land at index 7.
        numbers[i * width + j] = static_cast<std::uint32_t>(number);
      }
    }
  });
  return numbers;
}

// Widens the packed sphere numbers to int64 for Python. The loop runs over the vector and not over
// the shape, so `numbers` must hold exactly rows * width values; no parts give an array of shape
// (0, width).
py::array_t<std::int64_t> int_array(const std::vector<std::uint32_t>& numbers, std::size_t rows,
                                    std::size_t width) {
  py::array_t<std::int64_t> out({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(width)});
  std::int64_t* data = out.mutable_data();
  for (std::size_t i = 0; i < numbers.size(); ++i) data[i] = numbers[i];
  return out;
}

// The constructor copies and checks its arguments, has the kernel fill model_ and tree_, and keeps
// read-only arrays of the inputs for state(). query and jacobian are const: both read their points
// through PointRows, let answer_all fill buffers they own, and then turn the kernel's numbers into
// what Python receives.
class PreparedModel {
 public:
  PreparedModel(py::handle centres_arg, py::handle radii_arg, py::handle capsules_arg, py::handle slabs_arg,
                py::handle threads_arg) {
    const std::vector<double> centres =
        take_matrix(kModel, centres_arg, "centres", -1, 3, "an (s, 3) array, one sphere centre a row");
    // Centres are read first because their count decides the length the radii must have and the
    // range the sphere numbers must lie in.
    const std::size_t spheres = centres.size() / 3;
    // Sphere numbers are stored in 32 bits, so a larger model could not be indexed.
    if (spheres > std::numeric_limits<std::uint32_t>::max()) {
      kModel.value_error("tooManySpheres", "the model has " + std::to_string(spheres) +
                                               " spheres; at most 4294967295 are supported");
    }
    const std::string radii_shape = "a 1-D array of " + std::to_string(spheres) + " radii, one per row of centres";
    const std::vector<double> radii =
        take_vector(kModel, radii_arg, "radii", static_cast<std::ptrdiff_t>(spheres), radii_shape.c_str());
    std::size_t capsule_count = 0, slab_count = 0;
    const std::vector<std::uint32_t> capsules = take_sphere_numbers(capsules_arg, "capsules", 2, spheres, capsule_count);
    const std::vector<std::uint32_t> slabs = take_sphere_numbers(slabs_arg, "slabs", 3, spheres, slab_count);
    for (std::size_t i = 0; i < spheres; ++i) {
      if (!std::isfinite(centres[3 * i]) || !std::isfinite(centres[3 * i + 1]) || !std::isfinite(centres[3 * i + 2])) {
        kModel.value_error("notFinite", "centres row " + std::to_string(i) + " is not finite");
      }
      // The negated comparison refuses NaN along with negative radii, and isfinite then refuses
      // infinity. A radius of 0 is allowed, and jacobian has a case for it.
      if (!(radii[i] >= 0) || !std::isfinite(radii[i])) {
        kModel.value_error("badRadius", "radii[" + std::to_string(i) + "] is " + number_text(radii[i]) +
                                            "; radii are finite and at least 0");
      }
    }
    if (capsule_count + slab_count == 0) {
      kModel.value_error("noParts", "the model has no parts: give at least one Capsule (a row of capsules) "
                                    "or Slab (a row of slabs)");
    }
    // Here `>=` refuses 4294967295 itself, unlike the check on spheres, so 4294967294 parts are
    // the most that pass.
    if (capsule_count + slab_count >= std::numeric_limits<std::uint32_t>::max()) {
      kModel.value_error("tooManyParts", "the model has " + std::to_string(capsule_count + slab_count) +
                                             " parts; at most 4294967294 are supported");
    }
    // None arrives as 0, which the call below replaces by host::thread_count().
    const int requested = take_threads(kModel, threads_arg);
    // The kernel reads column-major 3 × S centres and 2 × M, 3 × K sphere
    // numbers: the same memory as these C-ordered rows. The parts are
    // prepared and the hierarchy built on the threads, the GIL released.
    const RunTasks run_tasks = [](int threads, std::size_t count, const std::function<void(std::size_t)>& task) {
      // Each task is a chunk of its own, so threads take tasks one at a time. A single task runs
      // on the calling thread with the GIL held. If a signal handler raises, the exception leaves
      // the constructor and no model is made.
      run_loop(threads, count, 1, [&task](int, std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) task(k);
      });
    };
    // The kernel reports a degenerate part in its return value instead of throwing. The checks
    // below turn that into an exception, so no Python object comes to hold a model that was
    // refused.
    const ModelCheck check =
        prepare_model_on_threads(centres.data(), radii.data(), spheres, capsules.data(), capsule_count,
                                 slabs.data(), slab_count, requested > 0 ? requested : host::thread_count(),
                                 run_tasks, model_, tree_);
    // "Capsule 3 (row 3 of capsules)": the part the check refused, and why.
    const auto refused_part = [&](const char* kind, const char* input) {
      // A column of the kernel's arrays is a row of the Python ones, so the number is printed as a
      // row without conversion.
      const std::string row = std::to_string(check.column);
      return std::string(kind) + " " + row + " (row " + row + " of " + input + ")" +
             degenerate_part_reason(check, capsules.data(), slabs.data(), 0);
    };
    if (check.problem == ModelProblem::degenerate_capsule) {
      kModel.value_error("degenerateCapsule", refused_part("Capsule", "capsules"));
    }
    if (check.problem == ModelProblem::degenerate_slab) {
      kModel.value_error("degenerateSlab", refused_part("Slab", "slabs"));
    }

    // These are copies of the checked values, so later writes to the caller's arrays do not reach
    // the model or state().
    centres_ = new_doubles({spheres, 3});
    std::copy(centres.begin(), centres.end(), centres_.mutable_data());
    radii_ = new_doubles({spheres});
    std::copy(radii.begin(), radii.end(), radii_.mutable_data());
    capsules_ = int_array(capsules, capsule_count, 2);
    slabs_ = int_array(slabs, slab_count, 3);
    // state() hands out these very arrays, and a write from Python would make them disagree with
    // model_ and tree_. The flag is cleared only after filling, since mutable_data refuses an
    // array that is not writeable.
    for (py::array* a : {static_cast<py::array*>(&centres_), static_cast<py::array*>(&radii_),
                         static_cast<py::array*>(&capsules_), static_cast<py::array*>(&slabs_)}) {
      a->attr("setflags")(py::arg("write") = false);
    }
  }

  // (distance,) or (distance, part, q, s, feature, weights).
  py::tuple query(const char* function, py::handle points_arg, bool everything, py::handle threads_arg) const {
    // The caller's name goes into the errors, so distance and snap each report a bad argument
    // under their own name.
    const Call call{function};
    const PointRows points(call, points_arg, "points", 3, "an (n, 3) array");
    const int requested = take_threads(call, threads_arg);
    const std::size_t n = points.count();
    // This count serves only the index conversion at the end. answer_all gets `requested` instead,
    // because it splits the points by another chunk size and has to work out its own threads.
    const int threads = threads_for_loop(requested, n, kQuerySpan);
    py::array_t<double> distance = new_doubles({n});
    // Every output starts as null, and the pointers set below choose what the kernel is asked for:
    // distances alone, or all six.
    ModelQueryOutputs outputs{};
    outputs.distances = distance.mutable_data();
    if (!everything) {
      answer_all(points, requested, outputs);
      return py::make_tuple(distance);
    }
    py::array_t<std::int64_t> part({static_cast<py::ssize_t>(n)});
    py::array_t<std::int64_t> feature({static_cast<py::ssize_t>(n), py::ssize_t{3}});
    py::array_t<double> q = new_doubles({n, 3}), s = new_doubles({n, 3}), weights = new_doubles({n, 3});
    // The kernel's part and sphere numbers are 1-based doubles: written
    // into the integer arrays' own memory (8 bytes each), then turned into
    // 0-based integers in place.
    static_assert(sizeof(double) == sizeof(std::int64_t), "one number's bytes hold the other");
    outputs.parts = static_cast<double*>(static_cast<void*>(part.mutable_data()));
    outputs.features = static_cast<double*>(static_cast<void*>(feature.mutable_data()));
    outputs.surface_points = q.mutable_data();
    outputs.skeleton_points = s.mutable_data();
    outputs.weights = weights.mutable_data();
    answer_all(points, requested, outputs);
    // memcpy reads the stored bytes as a double without accessing an int64 object through a double
    // pointer. A stored 3.0 becomes 2, and a stored 0.0 would become -1.
    const auto to_index = [](std::int64_t* number) {
      double value;
      std::memcpy(&value, number, sizeof value);
      *number = static_cast<std::int64_t>(value) - 1;
    };
    std::int64_t* part_out = part.mutable_data();
    std::int64_t* feature_out = feature.mutable_data();
    // This must run once, after answer_all has returned: a second pass would read finished
    // integers as doubles. Point i owns part i and features 3i to 3i + 2, so the threads never
    // write the same element.
    run_loop(threads, n, kQuerySpan, [&](int, std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        to_index(part_out + i);
        for (std::size_t k = 0; k < 3; ++k) to_index(feature_out + 3 * i + k);
      }
    });
    return py::make_tuple(distance, part, q, s, feature, weights);
  }

  // The Jacobian of the points' distances with respect to [centres.ravel(),
  // radii] as compressed columns: (values, row numbers, column starts,
  // rows, columns). The normal of a point runs from its skeleton point to its
  // surface point (to the point itself where the two coincide, a sphere of
  // radius 0).
  py::tuple jacobian(py::handle points_arg, py::handle threads_arg) const {
    const Call call{"SphereModel.jacobian"};
    const PointRows points(call, points_arg, "points", 3, "an (n, 3) array");
    const int requested = take_threads(call, threads_arg);
    const std::size_t n = points.count();
    const std::size_t spheres = static_cast<std::size_t>(radii_.size());
    // Three columns per centre come first, then one per radius. With 2 spheres there are 8
    // columns: the z of centre 1 is column 5 and radius 1 is column 7.
    const std::size_t columns = 4 * spheres;

    const int threads = threads_for_loop(requested, n, kQuerySpan);
    // Unlike query, this keeps part and feature numbers as the kernel's 1-based doubles, and
    // JacobianBlocks receives the features in that form. The braces below fill ModelQueryOutputs
    // by position, so the order of the buffers must follow the order of its fields.
    std::vector<double> distance(n), part(n), q(3 * n), s(3 * n), k(3 * n), w(3 * n), normal(3 * n);
    answer_all(points, requested, {distance.data(), part.data(), q.data(), s.data(), k.data(), w.data()});
    // Each worker has its own buffer, one chunk long, to read rows into. `threads` must be the
    // same here and in the loop, since the worker number is the index.
    std::vector<std::vector<double>> scratch = points.scratch(threads, kQuerySpan);
    run_loop(threads, n, kQuerySpan, [&](int worker, std::size_t begin, std::size_t end) {
      const double* rows = points.rows(begin, end, points.in_place() ? nullptr : scratch[worker].data());
      for (std::size_t i = begin; i < end; ++i) {
        const Vec3 qi{q[3 * i], q[3 * i + 1], q[3 * i + 2]}, si{s[3 * i], s[3 * i + 1], s[3 * i + 2]};
        // `rows` starts at the chunk's first point, while q, s and normal cover all points. In a
        // chunk from 128, point 130 is read from offset 6 of `rows`.
        const double* p = rows + 3 * (i - begin);
        // Where q equals s, their difference has length 0 and gives no direction. With s and q
        // both at the origin and the point at (0, 0, 2), the offset comes from the point and the
        // normal is (0, 0, 1).
        const Vec3 offset = point_distance(qi, si) == 0 ? Vec3{p[0], p[1], p[2]} - si : qi - si;
        const Vec3 unit = offset / length(offset);
        normal[3 * i] = unit.x, normal[3 * i + 1] = unit.y, normal[3 * i + 2] = unit.z;
      }
    });

    // Blocks of points, counted, then written (JacobianBlocks).
    JacobianBlocks blocks(k.data(), w.data(), normal.data(), n, spheres);
    const int block_threads = threads_for_loop(requested, blocks.blocks(), 1);
    // Every block has to be counted before column_starts runs, because the total it returns sizes
    // the two arrays allocated after it.
    run_loop(block_threads, blocks.blocks(), 1, [&](int, std::size_t first, std::size_t last) {
      for (std::size_t b = first; b < last; ++b) blocks.count_block(b);
    });
    py::array_t<std::int64_t> starts({static_cast<py::ssize_t>(columns + 1)});
    // In compressed columns, the entries of column c run from starts[c] up to but not including
    // starts[c + 1], hence one start more than there are columns. Starts of 0, 2, 2, 5 mean that
    // column 1 is empty and column 2 holds entries 2 to 4.
    const std::size_t total = blocks.column_starts(starts.mutable_data());
    py::array_t<double> values({static_cast<py::ssize_t>(total)});
    py::array_t<std::int64_t> row_numbers({static_cast<py::ssize_t>(total)});
    double* value_out = values.mutable_data();
    std::int64_t* row_out = row_numbers.mutable_data();
    // The blocks write into the same two arrays from several threads, so the raw pointers are
    // taken beforehand: the loop body must not touch Python objects.
    run_loop(block_threads, blocks.blocks(), 1, [&](int, std::size_t first, std::size_t last) {
      for (std::size_t b = first; b < last; ++b) blocks.write_block(b, value_out, row_out);
    });
    // The shape goes along because the three arrays cannot tell how many rows there are when the
    // last points have no entries.
    return py::make_tuple(values, row_numbers, starts, n, columns);
  }

  std::size_t part_count() const { return model_.parts.size(); }
  // The order is that of the constructor's first four arguments, and the sphere numbers are
  // 0-based as it takes them, so the arrays can be passed back to build the model again. An empty
  // (0, 3) slabs array is read as no slabs.
  py::tuple state() const { return py::make_tuple(centres_, radii_, capsules_, slabs_); }

 private:
  // Answers every point into the full-size outputs on the threads asked for
  // (`requested`, 0 for the default), split as the Octave module splits
  // them (query_chunk; the answers depend neither on the split nor on the
  // order). A C-ordered float64 cloud is answered in place by
  // query_model_on_threads, in the order it finds for a cloud whose
  // neighbours do not follow each other (shuffled, or merged from several
  // views); a cloud in another layout is read a chunk at a time as it
  // comes, never copied whole.
  void answer_all(const PointRows& points, int requested, const ModelQueryOutputs& outputs) const {
    const std::size_t n = points.count();
    // query_chunk and query_model_on_threads need a real number of threads, so the 0 for "default"
    // is resolved here. threads_for_loop takes `requested` itself and treats 0 by its own rule.
    const int most = requested > 0 ? requested : host::thread_count();
    if (points.in_place()) {
      // The kernel picks the count and chunk of each loop it runs, so the threads are worked out
      // per loop and not once for the whole query.
      const RunChunks run = [requested](std::size_t count, std::size_t chunk,
                                        const std::function<void(int, std::size_t, std::size_t)>& body) {
        run_loop(threads_for_loop(requested, count, chunk), count, chunk, body);
      };
      query_model_on_threads(model_, tree_, points.rows(0, n, nullptr), n, most, run, outputs);
      return;
    }
    const std::size_t chunk = query_chunk(n, most);
    const int threads = threads_for_loop(requested, n, chunk);
    std::vector<std::vector<double>> scratch = points.scratch(threads, chunk);
    run_loop(threads, n, chunk, [&](int worker, std::size_t begin, std::size_t end) {
      // Moves an output to the chunk's first point and leaves an output that was not asked for
      // null. For a chunk from 256, distances move by 256 numbers and surface points by 768.
      const auto from = [begin](double* output, std::size_t width) {
        return output ? output + width * begin : nullptr;
      };
      const ModelQueryOutputs part{from(outputs.distances, 1),       from(outputs.parts, 1),
                                   from(outputs.surface_points, 3),  from(outputs.skeleton_points, 3),
                                   from(outputs.features, 3),        from(outputs.weights, 3)};
      // The range starts at 0 because both the rows read into scratch and the shifted outputs
      // begin at this chunk. Chunks do not overlap, so the workers write to separate stretches of
      // the outputs.
      query_model(model_, tree_, points.rows(begin, end, scratch[worker].data()), 0, end - begin, part);
    });
  }

  // Only the constructor writes these two. Longer loops release the GIL, so several Python threads
  // may query one model at once, which relies on the const methods leaving both unchanged.
  SphereModel model_;
  ModelHierarchy tree_;
  // What state() returns. The length of radii_ also gives jacobian its number of spheres.
  py::array_t<double> centres_, radii_;
  py::array_t<std::int64_t> capsules_, slabs_;
};

}  // namespace

// `threads` has no default in these bindings, so callers pass None to get the default number.
void bind_model(py::module_& m) {
  py::class_<PreparedModel>(m, "PreparedModel")
      .def(py::init<py::handle, py::handle, py::handle, py::handle, py::handle>(), py::arg("centres"),
           py::arg("radii"), py::arg("capsules"), py::arg("slabs"), py::arg("threads"))
      .def("distance",
           [](const PreparedModel& model, py::handle points, py::handle threads) {
             // With `everything` false the tuple holds one item. The py::object returned takes its
             // own reference, which keeps the array alive once the tuple is gone.
             const py::tuple answers = model.query("SphereModel.distance", points, false, threads);
             return py::object(answers[0]);
           },
           py::arg("points"), py::arg("threads"))
      .def("snap",
           [](const PreparedModel& model, py::handle points, py::handle threads) {
             return model.query("SphereModel.snap", points, true, threads);
           },
           py::arg("points"), py::arg("threads"))
      .def("jacobian", &PreparedModel::jacobian, py::arg("points"), py::arg("threads"))
      .def_property_readonly("part_count", &PreparedModel::part_count)
      .def("state", &PreparedModel::state);
}

}  // namespace hullkit::python
