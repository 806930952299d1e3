// distance_transform: the exact Euclidean distance of every element of an
// array to the nearest feature element, and that element's index.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "arrays.h"
#include "bindings.h"
#include "imaging/envelope_transform.h"
#include "parallel.h"

namespace hullkit::python {

namespace {

// Feature elements: the nonzero ones (NaN included), or the zeros.
enum class FeatureRule { nonzero, zero };

// The array as the kernel's column-major M x N image: a C-ordered (H, W)
// array is the W x H column-major matrix, so its C-order linear index is
// the kernel's linear index r + M c (r = j, c = i). A 1-D array is one
// column; a 0-D one a single element.
struct ImageShape {
  std::size_t rows = 1;     // M = W, along the last axis
  std::size_t columns = 1;  // N = H
  std::ptrdiff_t row_stride = 0;     // bytes between (i, j) and (i, j + 1)
  std::ptrdiff_t column_stride = 0;  // bytes between (i, j) and (i + 1, j)
};

ImageShape image_shape(const Array& a) {
  ImageShape shape;
  if (a.ndim() == 1) {
    shape.rows = a.extent(0);
    shape.row_stride = a.strides[0];
  } else if (a.ndim() == 2) {
    shape.rows = a.extent(1);
    shape.columns = a.extent(0);
    shape.row_stride = a.strides[1];
    shape.column_stride = a.strides[0];
  }
  return shape;
}

// Writes 1.0 for every feature element of the kernel's columns [first,
// last) into `out` (0.0 elsewhere), column after column; returns whether
// there was any.
bool feature_columns(const Array& a, const ImageShape& shape, FeatureRule rule, std::size_t first,
                     std::size_t last, double* out) {
  bool any = false;
  with_element_type(a, [&](auto type) {
    for (std::size_t c = first; c < last; ++c) {
      const std::ptrdiff_t column = static_cast<std::ptrdiff_t>(c) * shape.column_stride;
      for (std::size_t r = 0; r < shape.rows; ++r) {
        const double value =
            element_at<decltype(type)>(a.data, column + static_cast<std::ptrdiff_t>(r) * shape.row_stride);
        const bool feature = rule == FeatureRule::nonzero ? value != 0 : value == 0;
        any |= feature;
        *out++ = feature ? 1.0 : 0.0;
      }
    }
  });
  return any;
}

py::array new_like(const Array& a, py::dtype dtype) {
  std::vector<py::ssize_t> extents(a.shape.begin(), a.shape.end());
  return py::array(dtype, extents);
}

// (distances, linear indices or None, whether any element is a feature).
py::tuple transform(const char* function, py::handle features_arg, bool with_index, FeatureRule rule,
                    py::handle threads_arg) {
  const Call call{function};
  const Array a = take_array(call, features_arg, "input");
  if (a.ndim() > 2) {
    call.value_error("notSupported", "input has " + std::to_string(a.ndim()) +
                                         " dimensions; arrays of 0, 1 and 2 dimensions are supported");
  }
  const int requested = take_threads(call, threads_arg);
  const ImageShape shape = image_shape(a);
  const std::size_t m = shape.rows, n = shape.columns, count = m * n;
  if (count == 0) {
    // nothing to transform (and no row blocks to plan)
    py::array distances = new_like(a, py::dtype::of<double>());
    py::object indices = with_index ? py::object(new_like(a, py::dtype::of<std::int64_t>())) : py::none();
    return py::make_tuple(distances, indices, false);
  }

  // Column pass in chunks of about 16384 elements of whole columns, row
  // pass in chunks of about 32768 elements of whole row blocks, as the
  // Octave module takes them.
  const std::size_t column_chunk = std::max<std::size_t>(1, 16384 / std::max<std::size_t>(m, 1));
  const auto blocks = static_cast<std::size_t>(envelope_row_blocks(static_cast<std::int64_t>(m)));
  const std::size_t block_pixels = static_cast<std::size_t>(envelope_block_rows()) * n;
  const std::size_t block_chunk = std::max<std::size_t>(1, 32768 / std::max<std::size_t>(block_pixels, 1));
  const int column_threads = threads_for_loop(requested, n, column_chunk);
  const int row_threads = threads_for_loop(requested, blocks, block_chunk);

  // Scratch first: the features of one chunk of columns per thread, one
  // workspace per thread of the row pass.
  std::vector<std::vector<double>> columns(column_threads, std::vector<double>(column_chunk * m));
  std::vector<TransformWorkspace> workspaces(static_cast<std::size_t>(row_threads));
  for (TransformWorkspace& workspace : workspaces) {
    init_workspace(workspace, static_cast<std::int64_t>(m), static_cast<std::int64_t>(n), with_index);
  }
  py::array distances = new_like(a, py::dtype::of<double>());
  py::object indices = py::none();
  double* distance = static_cast<double*>(distances.mutable_data());
  // The kernel writes whole-numbered doubles where the int64 indices go;
  // they are turned into integers in place afterwards.
  double* index = nullptr;
  if (with_index) {
    py::array index_array = new_like(a, py::dtype::of<std::int64_t>());
    index = static_cast<double*>(index_array.mutable_data());
    indices = index_array;
  }
  std::vector<char> found(column_threads, 0);
  run_loop(column_threads, n, column_chunk, [&](int worker, std::size_t first, std::size_t last) {
    double* image = columns[worker].data();
    if (feature_columns(a, shape, rule, first, last, image)) found[worker] = 1;
    envelope_column_pass(image, static_cast<std::int64_t>(m), 0.5, 0, static_cast<std::int64_t>(last - first),
                         distance + m * first, index ? index + m * first : nullptr);
  });
  run_loop(row_threads, blocks, block_chunk, [&](int worker, std::size_t first, std::size_t last) {
    envelope_row_pass(workspaces[worker], static_cast<std::int64_t>(first), static_cast<std::int64_t>(last),
                      distance, index);
  });
  if (index) {
    constexpr std::size_t kChunk = 1 << 16;
    run_loop(threads_for_loop(requested, count, kChunk), count, kChunk, [&](int, std::size_t first, std::size_t last) {
      for (std::size_t k = first; k < last; ++k) {
        double value;
        std::memcpy(&value, index + k, sizeof value);
        const auto whole = static_cast<std::int64_t>(value);
        std::memcpy(index + k, &whole, sizeof whole);
      }
    });
  }
  const bool any = std::find(found.begin(), found.end(), 1) != found.end();
  return py::make_tuple(distances, indices, any);
}

}  // namespace

void bind_transform(py::module_& m) {
  m.def("distance_transform",
        [](py::handle features, bool indices, py::handle threads) {
          return transform("distance_transform", features, indices, FeatureRule::nonzero, threads);
        },
        py::arg("features"), py::arg("indices"), py::arg("threads"));
  m.def("distance_transform_edt",
        [](py::handle input, bool indices, py::handle threads) {
          return transform("distance_transform_edt", input, indices, FeatureRule::zero, threads);
        },
        py::arg("input"), py::arg("indices"), py::arg("threads"));
}

}  // namespace hullkit::python
