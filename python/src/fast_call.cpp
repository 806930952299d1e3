#include "fast_call.h"

namespace hullkit::python::detail {

PyObject* raise_current_exception() {
  namespace pd = pybind11::detail;
  if (pd::apply_exception_translators(pd::get_local_internals().registered_exception_translators)) return nullptr;
  if (pd::apply_exception_translators(pd::get_internals().registered_exception_translators)) return nullptr;
  PyErr_SetString(PyExc_SystemError, "an exception escaped every exception translator");
  return nullptr;
}

PyObject* raise_wrong_count(const char* name, std::size_t expected, Py_ssize_t given) {
  PyErr_Format(PyExc_TypeError, "%s() takes %zu positional arguments, %zd given", name != nullptr ? name : "function",
               expected, given);
  return nullptr;
}

void add_fast_function(py::module_& m, const char* name, PyObject* (*call)(PyObject*, PyObject* const*, Py_ssize_t)) {
  // The definition outlives the function object: it is kept, like the
  // module, to the end of the process.
  auto* definition = new PyMethodDef{name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(call)),
                                     METH_FASTCALL, nullptr};
  // The function's `self` is its own name, for the messages.
  py::str self(name);
  py::object function = py::reinterpret_steal<py::object>(
      PyCFunction_NewEx(definition, self.ptr(), py::str(m.attr("__name__")).ptr()));
  if (!function) throw py::error_already_set();
  m.add_object(name, function);
}

}  // namespace hullkit::python::detail
