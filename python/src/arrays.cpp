/*
 * Turns Python arguments into checked views of real numbers, copies their elements out as doubles
 * and allocates result arrays. Arguments pass through take_array, which leaves an element kind and
 * width that with_element_type can dispatch on; the shaped readers add a shape check, then
 * read_elements or PointRows::rows does the copying. A view borrows its data, extents and strides
 * from the NumPy object it holds, so these last only as long as a view of that object does.
 */
#include "arrays.h"

#include <cstdint>
#include <stdexcept>
#include <utility>

namespace hullkit::python {

// The product starts at 1, so a 0-D array counts as one element, while an extent of 0 on some axis
// makes the whole size 0.
std::size_t Array::size() const {
  std::size_t n = 1;
  for (std::ptrdiff_t e : shape) n *= static_cast<std::size_t>(e);
  return n;
}

// Written as Python prints a tuple: (4, 2) for two axes, (3,) with its trailing comma for one, and
// () for a 0-D array.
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

bool is_real_kind(char kind) { return kind == 'b' || kind == 'i' || kind == 'u' || kind == 'f'; }

// NumPy marks types to which byte order does not apply, such as single bytes, with '|'. An
// explicit '<' or '>' counts as native only when it matches this machine.
bool is_native_order(char order) { return order == '=' || order == '|' || order == (PY_BIG_ENDIAN ? '>' : '<'); }

// An array whose elements are read as they are: real, native byte order,
// and of a width with_element_type knows.
bool readable_as_is(char kind, char order, std::size_t itemsize) {
  // Only floats need the width test: with_element_type reads a float that is not 4 bytes wide as a
  // double, which would misread float16 or long double.
  return is_real_kind(kind) && is_native_order(order) && (kind != 'f' || itemsize == 4 || itemsize == 8);
}

// The extents and strides are not copied but point into the NumPy object, so the view has to own a
// reference to it.
Array view_of(py::array array) {
  const auto* proxy = py::detail::array_proxy(array.ptr());
  const auto* descr = py::detail::array_descriptor_proxy(proxy->descr);
  Array a;
  a.data = proxy->data;
  a.kind = descr->kind;
  a.itemsize = static_cast<std::size_t>(descr->elsize);
  a.shape = Extents{proxy->dimensions, static_cast<std::size_t>(proxy->nd)};
  a.strides = Extents{proxy->strides, static_cast<std::size_t>(proxy->nd)};
  // Moving hands over the reference and leaves the NumPy object where it is, so the pointers taken
  // above stay valid.
  a.array = std::move(array);
  return a;
}

}  // namespace

Array take_array(const Call& call, py::handle value, const char* name) {
  // An array already readable as it is: its fields read where NumPy keeps
  // them, no dtype object made (the common case, and a small call's cost)
  if (py::detail::npy_api::get().PyArray_Check_(value.ptr())) {
    const auto* descr = py::detail::array_descriptor_proxy(py::detail::array_proxy(value.ptr())->descr);
    // What fails this test, such as float16 or swapped bytes, goes on to the slower path below,
    // which converts or refuses it.
    if (readable_as_is(descr->kind, descr->byteorder, static_cast<std::size_t>(descr->elsize))) {
      return view_of(py::reinterpret_borrow<py::array>(value));
    }
  }
  py::array array = py::reinterpret_steal<py::array>(py::handle());
  if (py::isinstance<py::array>(value)) {
    array = py::reinterpret_borrow<py::array>(value);
  } else {
    // On failure ensure gives a null array and clears Python's error, so the caller sees the
    // message built here.
    array = py::array::ensure(value);
    if (!array) {
      call.type_error("wrongType", std::string(name) + " must be a real numeric array; got " +
                                       type_name(value) + ", which NumPy cannot convert to one");
    }
  }
  py::dtype dtype = array.dtype();
  const char kind = dtype.kind();
  if (!is_real_kind(kind)) {
    call.type_error("wrongType", std::string(name) + " must be a real numeric array; got an array of dtype " +
                                     std::string(py::str(dtype)));
  }
  const std::size_t itemsize = static_cast<std::size_t>(dtype.itemsize());
  if (kind == 'f' && itemsize != 4 && itemsize != 8) {
    // The result is in native order too, so a byte-swapped float16 needs no second conversion in
    // the branch below.
    array = array.attr("astype")(py::dtype::of<double>());
  } else if (!is_native_order(dtype.byteorder())) {
    array = array.attr("astype")(dtype.attr("newbyteorder")("="));
  }
  return view_of(std::move(array));
}

double take_scalar(const Call& call, py::handle value, const char* name) {
  // Python's own float and int, without an array
  // (and float's subclasses, NumPy's float64 among them)
  if (PyFloat_Check(value.ptr())) return PyFloat_AS_DOUBLE(value.ptr());
  // The exact check leaves out subclasses of int. A bool is one, so True goes through take_array
  // and comes back as 1.0.
  if (PyLong_CheckExact(value.ptr())) {
    const double number = PyLong_AsDouble(value.ptr());
    // PyLong_AsDouble returns -1.0 both for the integer -1 and on failure; only a pending Python
    // error tells them apart.
    if (!(number == -1.0 && PyErr_Occurred())) return number;
    PyErr_Clear();  // too large for a double: refused below as NumPy sees it
  }
  const Array a = take_array(call, value, name);
  // The count matters and not the number of axes: shapes (), (1,) and (1, 1) pass, an empty array
  // does not.
  if (a.size() != 1) {
    call.value_error("wrongShape", std::string(name) + " must be a single number; got an array of shape " +
                                       a.shape_text());
  }
  return with_element_type(a, [&](auto type) { return element_at<decltype(type)>(a.data, 0); });
}

namespace {

// Walks the axes from the outermost in and returns the next free place in out, which is how each
// row continues where the last one ended. For doubles of shape (2, 3) with strides (8, 16), row 0
// reads offsets 0, 16, 32 and row 1 reads 8, 24, 40. Offsets are signed because a reversed view
// has negative strides.
template <class T>
double* read_axis(const Array& a, std::size_t axis, std::ptrdiff_t offset, double* out) {
  const std::size_t extent = a.extent(axis);
  const std::ptrdiff_t stride = a.strides[axis];
  for (std::size_t i = 0; i < extent; ++i) {
    const std::ptrdiff_t at = offset + static_cast<std::ptrdiff_t>(i) * stride;
    if (axis + 1 == a.ndim()) {
      *out++ = element_at<T>(a.data, at);
    } else {
      out = read_axis<T>(a, axis + 1, at, out);
    }
  }
  return out;
}

}  // namespace

void read_elements(const Array& a, double* out) {
  const std::size_t count = a.size();
  if (count == 0) return;
  if (a.is_float64()) {
    // C-ordered doubles are copied as they lie (alignment does not matter
    // to memcpy)
    std::ptrdiff_t expected = 8;
    bool c_order = true;
    // From the last axis back, expected is the stride a gapless block would have: 8, then 24 for
    // shape (4, 3). An axis of extent 1 is never stepped along, so its stride may be anything.
    for (std::size_t axis = a.ndim(); axis-- > 0 && c_order;) {
      c_order = a.shape[axis] == 1 || a.strides[axis] == expected;
      expected *= a.shape[axis];
    }
    if (c_order) {
      std::memcpy(out, a.data, count * sizeof(double));
      return;
    }
  }
  with_element_type(a, [&](auto type) {
    using T = decltype(type);
    // A 0-D array has no axis for read_axis to walk, and its recursion would not find a last one.
    if (a.ndim() == 0) {
      *out = element_at<T>(a.data, 0);
    } else {
      read_axis<T>(a, 0, 0, out);
    }
  });
}

Array take_shaped(const Call& call, py::handle value, const char* name,
                  std::initializer_list<std::ptrdiff_t> shape, const char* expected) {
  Array a = take_array(call, value, name);
  // The axis count is compared first, and a mismatch keeps the loop from indexing extents the
  // array does not have.
  bool fits = a.ndim() == shape.size();
  for (std::size_t axis = 0; fits && axis < shape.size(); ++axis) {
    const std::ptrdiff_t extent = shape.begin()[axis];
    fits = extent < 0 || a.shape[axis] == extent;
  }
  if (!fits) {
    call.value_error("wrongShape", std::string(name) + " must be " + expected + "; got an array of shape " +
                                       a.shape_text());
  }
  return a;
}

void take_numbers(const Call& call, py::handle value, const char* name, std::initializer_list<std::ptrdiff_t> shape,
                  double* out, const char* expected) {
  // The temporary view lives until the end of this statement, which keeps the data alive while it
  // is copied.
  read_elements(take_shaped(call, value, name, shape, expected), out);
}

Vec3 take_coordinates(const Call& call, py::handle value, const char* name) {
  double xyz[3];
  take_numbers(call, value, name, {3}, xyz, "a 1-D array of 3 coordinates");
  return Vec3{xyz[0], xyz[1], xyz[2]};
}

std::vector<double> take_vector(const Call& call, py::handle value, const char* name,
                                std::ptrdiff_t length, const char* expected) {
  const Array a = take_shaped(call, value, name, {length}, expected);
  // Sized from the array and not from length, which may be negative to accept any length.
  std::vector<double> values(a.size());
  read_elements(a, values.data());
  return values;
}

std::vector<double> take_matrix(const Call& call, py::handle value, const char* name,
                                std::ptrdiff_t rows, std::size_t cols, const char* expected) {
  const Array a = take_shaped(call, value, name, {rows, static_cast<std::ptrdiff_t>(cols)}, expected);
  std::vector<double> values(a.size());
  read_elements(a, values.data());
  return values;
}

PointRows::PointRows(const Call& call, py::handle value, const char* name, std::size_t d,
                     const char* expected)
    : PointRows(call, value, name, d, [expected] { return std::string(expected); }) {}

PointRows::PointRows(const Call& call, py::handle value, const char* name, std::size_t d,
                     const std::function<std::string()>& expected)
    : array_(take_array(call, value, name)), d_(d) {
  // The axis count is tested first because extent(1) exists only with two axes or more.
  if (array_.ndim() != 2 || array_.extent(1) != d) {
    call.value_error("wrongShape", std::string(name) + " must be " + expected() +
                                       " (one point a row); got an array of shape " +
                                       array_.shape_text());
  }
  count_ = array_.extent(0);
  const auto row = static_cast<std::ptrdiff_t>(8 * d);
  // rows() hands out a plain double pointer when it reads in place, so the data must be aligned
  // here, unlike for the memcpy in read_elements.
  const bool aligned = reinterpret_cast<std::uintptr_t>(array_.data) % alignof(double) == 0;
  // With d = 3 the strides must be 24 and 8; taking every second row gives 48 and so a copy. The
  // stride of an axis with at most one entry is ignored.
  in_place_ = array_.is_float64() && aligned && (count_ <= 1 || array_.strides[0] == row) &&
              (d <= 1 || array_.strides[1] == 8);
}

const double* PointRows::rows(std::size_t begin, std::size_t end, double* scratch) const {
  // The offset is in doubles, not bytes, and scratch is left untouched, so it may be null here.
  if (in_place_) return reinterpret_cast<const double*>(array_.data) + begin * d_;
  const std::ptrdiff_t s0 = array_.strides[0], s1 = d_ > 0 ? array_.strides[1] : 0;
  with_element_type(array_, [&](auto type) {
    double* out = scratch;
    // Point i lands in row i - begin of scratch: for begin = 4096, point 4096 fills the first row.
    for (std::size_t i = begin; i < end; ++i) {
      const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(i) * s0;
      for (std::size_t j = 0; j < d_; ++j) {
        *out++ = element_at<decltype(type)>(array_.data, row + static_cast<std::ptrdiff_t>(j) * s1);
      }
    }
  });
  return scratch;
}

py::array new_array(int type_number, std::initializer_list<std::size_t> shape) {
  // Checked before the loop below, which would otherwise write past the end of extents.
  if (shape.size() > kMostOutputAxes) throw std::length_error("new_array: too many axes");
  const auto& api = py::detail::npy_api::get();
  py::ssize_t extents[kMostOutputAxes];
  std::size_t axes = 0;
  for (std::size_t extent : shape) extents[axes++] = static_cast<py::ssize_t>(extent);
  // NumPy computes the C-order strides, allocates the data and refuses a
  // size beyond its limits (ValueError); the descriptor reference is its
  // to keep.
  PyObject* descr = api.PyArray_DescrFromType_(type_number);
  if (descr == nullptr) throw py::error_already_set();
  PyObject* array = api.PyArray_NewFromDescr_(api.PyArray_Type_, descr, static_cast<int>(axes), extents,
                                              nullptr, nullptr, 0, nullptr);
  if (array == nullptr) throw py::error_already_set();
  // The call above returned a new reference, so it is taken over without raising the count.
  return py::reinterpret_steal<py::array>(array);
}

}  // namespace hullkit::python
