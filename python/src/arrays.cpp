#include "arrays.h"

#include <cstdint>

namespace hullkit::python {

std::size_t Array::size() const {
  std::size_t n = 1;
  for (std::ptrdiff_t e : shape) n *= static_cast<std::size_t>(e);
  return n;
}

std::string Array::shape_text() const {
  std::string text = "(";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(shape[i]);
  }
  if (shape.size() == 1) text += ",";
  return text + ")";
}

namespace {

std::string type_name(py::handle value) {
  return py::str(py::type::handle_of(value).attr("__name__"));
}

}  // namespace

Array take_array(const Call& call, py::handle value, const char* name) {
  py::array array;
  if (py::isinstance<py::array>(value)) {
    array = py::reinterpret_borrow<py::array>(value);
  } else {
    array = py::array::ensure(value);
    if (!array) {
      call.type_error("wrongType", std::string(name) + " must be a real numeric array; got " +
                                       type_name(value) + ", which NumPy cannot convert to one");
    }
  }
  py::dtype dtype = array.dtype();
  const char kind = dtype.kind();
  if (kind != 'b' && kind != 'i' && kind != 'u' && kind != 'f') {
    call.type_error("wrongType", std::string(name) + " must be a real numeric array; got an array of dtype " +
                                     std::string(py::str(dtype)));
  }
  const char order = dtype.byteorder();
  const bool native = order == '=' || order == '|' || order == (PY_BIG_ENDIAN ? '>' : '<');
  const std::size_t itemsize = static_cast<std::size_t>(dtype.itemsize());
  const bool direct_float = kind != 'f' || itemsize == 4 || itemsize == 8;
  if (!direct_float) {
    array = array.attr("astype")(py::dtype::of<double>());
  } else if (!native) {
    array = array.attr("astype")(dtype.attr("newbyteorder")("="));
  }
  Array a;
  a.array = array;
  a.data = static_cast<const char*>(array.data());
  a.kind = array.dtype().kind();
  a.itemsize = static_cast<std::size_t>(array.itemsize());
  a.shape = Extents{array.shape(), static_cast<std::size_t>(array.ndim())};
  a.strides = Extents{array.strides(), static_cast<std::size_t>(array.ndim())};
  return a;
}

double take_scalar(const Call& call, py::handle value, const char* name) {
  // Python's own float and int, without an array
  if (PyFloat_CheckExact(value.ptr())) return PyFloat_AS_DOUBLE(value.ptr());
  if (PyLong_CheckExact(value.ptr())) {
    const double number = PyLong_AsDouble(value.ptr());
    if (!(number == -1.0 && PyErr_Occurred())) return number;
    PyErr_Clear();  // too large for a double: refused below as NumPy sees it
  }
  const Array a = take_array(call, value, name);
  if (a.size() != 1) {
    call.value_error("wrongShape", std::string(name) + " must be a single number; got an array of shape " +
                                       a.shape_text());
  }
  return with_element_type(a, [&](auto type) { return element_at<decltype(type)>(a.data, 0); });
}

std::vector<double> take_vector(const Call& call, py::handle value, const char* name,
                                std::ptrdiff_t length, const char* expected) {
  const Array a = take_array(call, value, name);
  if (a.ndim() != 1 || (length >= 0 && a.shape[0] != length)) {
    call.value_error("wrongShape", std::string(name) + " must be " + expected + "; got an array of shape " +
                                       a.shape_text());
  }
  std::vector<double> values(a.extent(0));
  with_element_type(a, [&](auto type) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      values[i] = element_at<decltype(type)>(a.data, static_cast<std::ptrdiff_t>(i) * a.strides[0]);
    }
  });
  return values;
}

std::vector<double> take_matrix(const Call& call, py::handle value, const char* name,
                                std::ptrdiff_t rows, std::size_t cols, const char* expected) {
  const Array a = take_array(call, value, name);
  if (a.ndim() != 2 || (rows >= 0 && a.shape[0] != rows) || a.extent(1) != cols) {
    call.value_error("wrongShape", std::string(name) + " must be " + expected + "; got an array of shape " +
                                       a.shape_text());
  }
  std::vector<double> values(a.extent(0) * cols);
  with_element_type(a, [&](auto type) {
    for (std::size_t i = 0; i < a.extent(0); ++i) {
      for (std::size_t j = 0; j < cols; ++j) {
        values[i * cols + j] = element_at<decltype(type)>(
            a.data, static_cast<std::ptrdiff_t>(i) * a.strides[0] + static_cast<std::ptrdiff_t>(j) * a.strides[1]);
      }
    }
  });
  return values;
}

PointRows::PointRows(const Call& call, py::handle value, const char* name, std::size_t d,
                     const char* expected)
    : array_(take_array(call, value, name)), d_(d) {
  if (array_.ndim() != 2 || array_.extent(1) != d) {
    call.value_error("wrongShape", std::string(name) + " must be " + expected +
                                       " (one point a row); got an array of shape " +
                                       array_.shape_text());
  }
  count_ = array_.extent(0);
  const auto row = static_cast<std::ptrdiff_t>(8 * d);
  const bool aligned = reinterpret_cast<std::uintptr_t>(array_.data) % alignof(double) == 0;
  in_place_ = array_.is_float64() && aligned && (count_ <= 1 || array_.strides[0] == row) &&
              (d <= 1 || array_.strides[1] == 8);
}

const double* PointRows::rows(std::size_t begin, std::size_t end, double* scratch) const {
  if (in_place_) return reinterpret_cast<const double*>(array_.data) + begin * d_;
  const std::ptrdiff_t s0 = array_.strides[0], s1 = d_ > 0 ? array_.strides[1] : 0;
  with_element_type(array_, [&](auto type) {
    double* out = scratch;
    for (std::size_t i = begin; i < end; ++i) {
      const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(i) * s0;
      for (std::size_t j = 0; j < d_; ++j) {
        *out++ = element_at<decltype(type)>(array_.data, row + static_cast<std::ptrdiff_t>(j) * s1);
      }
    }
  });
  return scratch;
}

py::array_t<double> new_doubles(std::initializer_list<std::size_t> shape) {
  std::vector<py::ssize_t> extents(shape.begin(), shape.end());
  return py::array_t<double>(extents);
}

}  // namespace hullkit::python
