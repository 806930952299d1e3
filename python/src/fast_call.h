#pragma once
// Module functions called the vectorcall way: CPython hands over its
// argument array as it is, with no tuple, no keyword dictionary and none of
// pybind11's per-call argument records. For the small calls whose fixed
// cost is the call itself. Each function takes exactly its parameters, all
// positional, as py::handle; a C++ exception leaving it is raised in Python
// as pybind11's own functions raise it (the module's translators, then
// pybind11's).

#include <pybind11/pybind11.h>

#include <cxxabi.h>

#include <cstddef>
#include <utility>

namespace hullkit::python {

namespace py = pybind11;

namespace detail {

// The Python error of the exception being handled; returns nullptr.
PyObject* raise_current_exception();

// The TypeError of a call with the wrong number of arguments.
PyObject* raise_wrong_count(const char* name, std::size_t expected, Py_ssize_t given);

template <auto F>
struct FastFunction;

template <class R, class... Args, R (*F)(Args...)>
struct FastFunction<F> {
  static constexpr std::size_t arity = sizeof...(Args);

  template <std::size_t... I>
  static PyObject* invoke(PyObject* const* args, std::index_sequence<I...>) {
    py::object result = F(py::handle(args[I])...);
    return result.release().ptr();
  }

  static PyObject* call(PyObject* self, PyObject* const* args, Py_ssize_t count) {
    if (count != static_cast<Py_ssize_t>(arity)) {
      return raise_wrong_count(PyUnicode_AsUTF8(self), arity, count);
    }
    try {
      return invoke(args, std::make_index_sequence<arity>{});
    } catch (py::error_already_set& error) {
      error.restore();
      return nullptr;
    } catch (abi::__forced_unwind&) {
      throw;  // the thread is being ended: let it go
    } catch (...) {
      return raise_current_exception();
    }
  }
};

// Adds the function `call` under `name` to `m`.
void add_fast_function(py::module_& m, const char* name, PyObject* (*call)(PyObject*, PyObject* const*, Py_ssize_t));

}  // namespace detail

// Adds F, a function of py::handle parameters returning a py::object (or
// an array), to `m` as `name`.
template <auto F>
void def_fast(py::module_& m, const char* name) {
  detail::add_fast_function(m, name, &detail::FastFunction<F>::call);
}

}  // namespace hullkit::python
