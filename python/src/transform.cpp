// distance_transform and the SciPy drop-in's core: the exact Euclidean
// distance of every element of an N-D array to the nearest feature element,
// and that element's index.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "arrays.h"
#include "bindings.h"
#include "fast_call.h"
#include "host/distance_passes.h"
#include "imaging/distance_transform.h"
#include "parallel.h"

namespace hullkit::python {

namespace {

// Feature elements: the nonzero ones (NaN included), or the zeros.
enum class FeatureRule { nonzero, zero };

// How the nearest features are returned: not at all, as C-order linear
// int64 indices of the array's shape, or as SciPy's (ndim, ...) int32
// coordinates.
enum class IndexForm { none, linear, coordinates };

bool c_contiguous(const Array& a) {
  std::ptrdiff_t expected = static_cast<std::ptrdiff_t>(a.itemsize);
  for (std::size_t axis = a.ndim(); axis-- > 0;) {
    if (a.shape[axis] != 1 && a.strides[axis] != expected) return false;
    expected *= a.shape[axis];
  }
  return reinterpret_cast<std::uintptr_t>(a.data) % a.itemsize == 0;
}

// The kernel's pixel type for an array it can read in place, or false.
bool pixel_type(const Array& a, PixelType& type) {
  if (a.kind == 'f') {
    if (a.itemsize != 8 && a.itemsize != 4) return false;
    type = a.itemsize == 8 ? PixelType::kDouble : PixelType::kSingle;
    return true;
  }
  switch (a.itemsize) {  // integers of either signedness, bool
    case 1: type = PixelType::kUInt8; return true;
    case 2: type = PixelType::kUInt16; return true;
    case 4: type = PixelType::kUInt32; return true;
    case 8: type = PixelType::kUInt64; return true;
    default: return false;
  }
}

// mask[p] = 1 for the feature elements p in [begin, end) of the C order, 0
// for the others, from an array of any strides.
void feature_mask(const Array& a, FeatureRule rule, std::size_t begin, std::size_t end, std::uint8_t* mask) {
  const std::size_t ndim = a.ndim();
  std::vector<std::size_t> index(ndim);
  std::ptrdiff_t offset = 0;
  for (std::size_t axis = ndim, rest = begin; axis-- > 0;) {
    index[axis] = rest % a.extent(axis);
    rest /= a.extent(axis);
    offset += static_cast<std::ptrdiff_t>(index[axis]) * a.strides[axis];
  }
  with_element_type(a, [&](auto type) {
    for (std::size_t p = begin; p < end; ++p) {
      const double value = element_at<decltype(type)>(a.data, offset);
      mask[p] = (rule == FeatureRule::nonzero ? value != 0 : value == 0) ? 1 : 0;
      for (std::size_t axis = ndim; axis-- > 0;) {  // the next element in C order
        offset += a.strides[axis];
        if (++index[axis] < a.extent(axis)) break;
        offset -= static_cast<std::ptrdiff_t>(index[axis]) * a.strides[axis];
        index[axis] = 0;
      }
    }
  });
}

constexpr std::size_t kElementChunk = 1 << 16;

// (distances, indices or None, whether any element is a feature). `spacing`
// is per axis of the array (empty: unit steps).
py::tuple transform(const char* function, py::handle input, FeatureRule rule, IndexForm form,
                    const std::vector<double>& spacing, py::handle threads_arg) {
  const Call call{function};
  const Array a = take_array(call, input, "input");
  const int requested = take_threads(call, threads_arg);
  const std::size_t count = a.size();
  const std::size_t ndim = a.ndim();
  std::vector<py::ssize_t> shape(a.shape.begin(), a.shape.end());
  std::vector<py::ssize_t> index_shape = shape;
  if (form == IndexForm::coordinates) index_shape.insert(index_shape.begin(), static_cast<py::ssize_t>(ndim));

  // The kernel's axes are the array's in reverse: its contiguous first.
  DistanceProblem problem;
  for (std::size_t axis = ndim; axis-- > 0;) problem.sides.push_back(a.shape[axis]);
  if (problem.sides.empty()) problem.sides.push_back(1);
  for (std::size_t axis = spacing.size(); axis-- > 0;) problem.spacing.push_back(spacing[axis]);
  problem.rule = PixelRule::kNonzero;
  const bool in_place = rule == FeatureRule::nonzero && c_contiguous(a) && pixel_type(a, problem.pixel);
  if (!in_place) problem.pixel = PixelType::kUInt8;  // a mask of the features, one byte an element
  const bool narrow = count < (std::size_t{1} << 32);
  problem.index = form == IndexForm::none ? IndexType::kNone
                  : form == IndexForm::coordinates && narrow ? IndexType::kUInt32FromOne
                                                             : IndexType::kUInt64FromOne;
  if (const char* refusal = distance_problem_refusal(problem)) {
    call.value_error("notSupported", std::string("this transform is not supported: ") + refusal);
  }

  // Scratch and workspaces before the outputs.
  const DistancePlan plan(problem);
  auto pass_threads = [&](int pass) {
    return threads_for_loop(requested, static_cast<std::size_t>(plan.items(pass)), host::distance_chunk(plan, pass));
  };
  std::vector<DistanceWorkspace> workspaces = host::workspaces_for_passes(plan, pass_threads);
  const int threads = static_cast<int>(workspaces.size());
  std::vector<std::uint8_t> mask(in_place ? 0 : count);
  // SciPy's coordinates when the 1-based linear indices do not fit the
  // last plane's 32 bits: 8 bytes an element more.
  std::vector<std::uint64_t> wide_index(form == IndexForm::coordinates && !narrow ? count : 0);

  py::array distances(py::dtype::of<double>(), shape);
  py::object indices = py::none();
  void* index_data = nullptr;
  if (form == IndexForm::linear) {
    py::array out(py::dtype::of<std::int64_t>(), index_shape);
    index_data = out.mutable_data();
    indices = out;
  } else if (form == IndexForm::coordinates) {
    py::array out(py::dtype::of<std::int32_t>(), index_shape);
    index_data = out.mutable_data();
    indices = out;
  }
  if (count == 0) return py::make_tuple(distances, indices, false);

  const void* image = a.data;
  if (!in_place) {
    run_loop(threads_for_loop(requested, count, kElementChunk), count, kElementChunk,
             [&](int, std::size_t begin, std::size_t end) { feature_mask(a, rule, begin, end, mask.data()); });
    image = mask.data();
  }
  if (!has_feature(problem, image, static_cast<std::int64_t>(count))) {
    return py::make_tuple(distances, indices, false);
  }
  // The kernel's 1-based indices: int64 in place for the linear form, and
  // for the coordinates in the last plane (whose element p the conversion
  // below reads before it writes any plane's element p).
  void* kernel_index = index_data;
  if (form == IndexForm::coordinates) {
    kernel_index = narrow ? static_cast<void*>(static_cast<std::int32_t*>(index_data) + (ndim - 1) * count)
                          : static_cast<void*>(wide_index.data());
  }
  const DistanceArrays arrays{image, distances.mutable_data(), kernel_index};
  // NumPy's fresh outputs get their pages prepared as a module's do.
  host::prepare_distance_pages(threads, plan, arrays, [&](std::size_t items, std::size_t chunk_items, auto body) {
    run_loop(std::min(threads, threads_for_loop(requested, items, chunk_items)), items, chunk_items, body);
  });
  for (int pass = 0; pass < plan.passes(); ++pass) {
    const auto items = static_cast<std::size_t>(plan.items(pass));
    const std::size_t chunk = host::distance_chunk(plan, pass);
    const int serving = std::max(1, host::serving_workspaces(workspaces, pass));
    run_loop(std::min(serving, pass_threads(pass)), items, chunk,
             [&](int worker, std::size_t first, std::size_t last) {
               distance_pass(plan, workspaces[worker], pass, static_cast<std::int64_t>(first),
                             static_cast<std::int64_t>(last), arrays);
             });
  }

  const int convert_threads = threads_for_loop(requested, count, kElementChunk);
  if (form == IndexForm::linear) {
    auto* linear = static_cast<std::int64_t*>(index_data);
    run_loop(convert_threads, count, kElementChunk, [&](int, std::size_t begin, std::size_t end) {
      for (std::size_t p = begin; p < end; ++p) linear[p] -= 1;  // the kernel's uint64 from 1
    });
  } else if (form == IndexForm::coordinates) {
    auto* planes = static_cast<std::int32_t*>(index_data);
    const auto* narrow_index = reinterpret_cast<const std::uint32_t*>(planes + (ndim - 1) * count);
    run_loop(convert_threads, count, kElementChunk, [&](int, std::size_t begin, std::size_t end) {
      for (std::size_t p = begin; p < end; ++p) {
        std::uint64_t rest = (narrow ? narrow_index[p] : wide_index[p]) - 1;
        for (std::size_t axis = ndim; axis-- > 0;) {
          planes[axis * count + p] = static_cast<std::int32_t>(rest % a.extent(axis));
          rest /= a.extent(axis);
        }
      }
    });
  }
  return py::make_tuple(distances, indices, true);
}

std::vector<double> take_spacing(py::handle sampling) {
  if (sampling.is_none()) return {};
  return take_vector(Call{"distance_transform_edt"}, sampling, "sampling", -1, "one step a dimension");
}

bool truth(py::handle value) {
  const int truth = PyObject_IsTrue(value.ptr());
  if (truth < 0) throw py::error_already_set();
  return truth != 0;
}

py::object distance_transform(py::handle features, py::handle indices, py::handle threads) {
  return transform("distance_transform", features, FeatureRule::nonzero,
                   truth(indices) ? IndexForm::linear : IndexForm::none, {}, threads);
}

py::object distance_transform_edt(py::handle input, py::handle indices, py::handle sampling, py::handle threads) {
  return transform("distance_transform_edt", input, FeatureRule::zero,
                   truth(indices) ? IndexForm::coordinates : IndexForm::none, take_spacing(sampling), threads);
}

}  // namespace

void bind_transform(py::module_& m) {
  // (features, indices, threads)
  def_fast<distance_transform>(m, "distance_transform");
  // (input, indices, sampling, threads)
  def_fast<distance_transform_edt>(m, "distance_transform_edt");
}

}  // namespace hullkit::python
