#pragma once
// Arguments as NumPy arrays: taken as they come (float64 of any order and
// strides is read in place), their dtype and shape checked with the
// package's errors, and their elements read as doubles.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "errors.h"
#include "geometry/vec3.h"

namespace hullkit::python {

namespace py = pybind11;

// The extents or strides of an array, read where NumPy keeps them.
struct Extents {
  const py::ssize_t* values = nullptr;
  std::size_t count = 0;
  std::size_t size() const { return count; }
  std::ptrdiff_t operator[](std::size_t i) const { return values[i]; }
  const py::ssize_t* begin() const { return values; }
  const py::ssize_t* end() const { return values + count; }
};

// A real numeric array (bool, signed or unsigned integers, float32, float64)
// viewed in place.
struct Array {
  // keeps the data alive (null until set: py::array's own default makes an
  // empty array, a small call's cost)
  py::array array = py::reinterpret_steal<py::array>(py::handle());
  const char* data = nullptr;
  char kind = 'f';  // NumPy's dtype kind: 'b', 'i', 'u' or 'f'
  std::size_t itemsize = 8;
  Extents shape;
  Extents strides;  // in bytes

  std::size_t ndim() const { return shape.size(); }
  std::size_t size() const;
  std::size_t extent(std::size_t axis) const { return static_cast<std::size_t>(shape[axis]); }
  // float64 in native byte order
  bool is_float64() const { return kind == 'f' && itemsize == 8; }
  // "(4, 2)"
  std::string shape_text() const;
};

// `value` as an array: any array-like NumPy accepts. Other float widths
// (float16, long double) are converted to float64; complex, string and
// object arrays, and what NumPy cannot convert, are refused with a
// TypeError naming `name`. Byte-swapped arrays are converted to native
// order.
Array take_array(const Call& call, py::handle value, const char* name);

// Calls f(T{}) with T the C++ type of the array's elements.
template <class F>
decltype(auto) with_element_type(const Array& a, F&& f) {
  if (a.kind == 'f') {
    if (a.itemsize == 4) return f(float{});
    return f(double{});
  }
  if (a.kind == 'b') return f(bool{});
  if (a.kind == 'i') {
    switch (a.itemsize) {
      case 1: return f(std::int8_t{});
      case 2: return f(std::int16_t{});
      case 4: return f(std::int32_t{});
      default: return f(std::int64_t{});
    }
  }
  switch (a.itemsize) {
    case 1: return f(std::uint8_t{});
    case 2: return f(std::uint16_t{});
    case 4: return f(std::uint32_t{});
    default: return f(std::uint64_t{});
  }
}

// The element at byte offset `offset` from the array's data, as a double.
template <class T>
double element_at(const char* data, std::ptrdiff_t offset) {
  T value;
  std::memcpy(&value, data + offset, sizeof value);
  return static_cast<double>(value);
}

// A single number: an array of exactly one element, as a double.
double take_scalar(const Call& call, py::handle value, const char* name);

// Every element of `a` as a double, in C order, to out[0, a.size()).
void read_elements(const Array& a, double* out);

// `value` as an array of the given shape (an extent < 0 takes any extent);
// `expected` describes it in the message ("a 1-D array of 3 radii").
Array take_shaped(const Call& call, py::handle value, const char* name,
                  std::initializer_list<std::ptrdiff_t> shape, const char* expected);

// An array of exactly the given shape, its elements written in C order to
// `out`, which holds them all.
void take_numbers(const Call& call, py::handle value, const char* name, std::initializer_list<std::ptrdiff_t> shape,
                  double* out, const char* expected);

// A point of 3-D space: a 1-D array of 3 coordinates.
Vec3 take_coordinates(const Call& call, py::handle value, const char* name);

// A vector of `length` numbers (a 1-D array), as doubles; `length` < 0
// takes any length.
std::vector<double> take_vector(const Call& call, py::handle value, const char* name,
                                std::ptrdiff_t length, const char* expected);

// A (rows, cols) matrix as C-ordered doubles; `rows` < 0 takes any number
// of rows.
std::vector<double> take_matrix(const Call& call, py::handle value, const char* name,
                                std::ptrdiff_t rows, std::size_t cols, const char* expected);

// Row i of a C-ordered matrix of 3 columns.
inline Vec3 row_of(const std::vector<double>& matrix, std::size_t i) {
  return Vec3{matrix[3 * i], matrix[3 * i + 1], matrix[3 * i + 2]};
}

// Points as the rows of an (n, d) array.
class PointRows {
 public:
  // Refuses anything but a 2-D array of d columns. `expected` describes the
  // shape in the message ("an (n, 3) array").
  PointRows(const Call& call, py::handle value, const char* name, std::size_t d,
            const char* expected);
  // The same, the description made only for the message.
  PointRows(const Call& call, py::handle value, const char* name, std::size_t d,
            const std::function<std::string()>& expected);

  std::size_t count() const { return count_; }
  std::size_t dimension() const { return d_; }
  // The points [begin, end) as the rows of a C-ordered block of doubles:
  // the array itself when it is a C-ordered float64 block, otherwise
  // copied into `scratch`, which must hold (end - begin) · d doubles.
  const double* rows(std::size_t begin, std::size_t end, double* scratch) const;
  // Whether rows() reads the array in place (needs no scratch).
  bool in_place() const { return in_place_; }
  // The scratch rows() needs for chunks of `chunk` points, one per thread:
  // none when it reads in place.
  std::vector<std::vector<double>> scratch(int threads, std::size_t chunk) const {
    if (in_place_) return {};
    return std::vector<std::vector<double>>(threads, std::vector<double>(std::min(chunk, count_) * d_));
  }

 private:
  Array array_;
  std::size_t count_ = 0;
  std::size_t d_ = 0;
  bool in_place_ = false;
};

// The most axes an output array of new_array has.
constexpr std::size_t kMostOutputAxes = 4;

// A new C-ordered array of the given shape (at most kMostOutputAxes axes)
// and NumPy type number, from NumPy's allocator; its elements are not set.
py::array new_array(int type_number, std::initializer_list<std::size_t> shape);

// The same, with the element type T's NumPy type.
template <class T>
py::array_t<T> new_array_of(std::initializer_list<std::size_t> shape) {
  return py::reinterpret_steal<py::array_t<T>>(
      new_array(py::detail::npy_format_descriptor<T>::value, shape).release());
}

// A new C-ordered float64 array of the given shape.
inline py::array_t<double> new_doubles(std::initializer_list<std::size_t> shape) {
  return new_array_of<double>(shape);
}

}  // namespace hullkit::python
