/*
 * Turns an ArgumentError that leaves a bound function into an instance of the matching Python
 * class, built from its message and its identifier.
 */
#include "errors.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace hullkit::python {

void register_error_translator() {
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      // An exception of another type leaves the lambda again, which is how pybind11 passes it on
      // to the next translator.
      if (thrown) std::rethrow_exception(thrown);
    } catch (const ArgumentError& error) {
      const char* name = error.kind() == ArgumentError::Kind::type ? "HullkitTypeError"
                                                                   : "HullkitValueError";
      py::object type = py::module_::import("hullkit._errors").attr(name);
      py::object instance = type(error.what(), error.identifier());
      PyErr_SetObject(type.ptr(), instance.ptr());
    }
  });
}

}  // namespace hullkit::python
