/*
 * Builds the tuples that functions return: instances of a named tuple class once Python has
 * registered one, plain tuples until then. use_result_type checks a class and stores it in a table
 * shared by the whole process, and make_result picks the row by its Result value and fills a new
 * instance directly. Both work on Python objects and need the GIL.
 */
#include "results.h"

#include <cstddef>
#include <string>

#include "errors.h"

namespace hullkit::python {

namespace {

struct ResultType {
  const char* function;
  std::size_t fields;
  PyTypeObject* type;  // a strong reference, kept to the end of the process
};

// make_result uses the Result value as the index, so the rows must stay in the order of that enum.
ResultType registered[] = {
    {"capsule_snap", 4, nullptr},
    {"slab_faces", 2, nullptr},
    {"triangle_closest", 2, nullptr},
};

void use_result_type(const std::string& function, py::handle cls) {
  const Call call{"use_result_type"};
  for (ResultType& entry : registered) {
    if (function != entry.function) continue;
    if (!PyType_Check(cls.ptr()) || !PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(cls.ptr()), &PyTuple_Type)) {
      call.type_error("wrongType", "cls must be a subclass of tuple");
    }
    auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
    // An instance is complete once its items are set: no dictionary, no
    // slots of its own beyond tuple's, and the fields the items fill.
    const bool plain = type->tp_dictoffset == 0 && type->tp_basicsize == PyTuple_Type.tp_basicsize &&
                       type->tp_itemsize == PyTuple_Type.tp_itemsize;
    const py::object fields = py::getattr(cls, "_fields", py::none());
    if (!plain || !PyTuple_Check(fields.ptr()) ||
        static_cast<std::size_t>(PyTuple_GET_SIZE(fields.ptr())) != entry.fields) {
      call.value_error("wrongType", std::string("cls must be a named tuple of ") + std::to_string(entry.fields) +
                                        " fields without instance attributes");
    }
    // The new reference is taken before the old one is dropped, so registering the same class
    // twice cannot free it in between.
    Py_INCREF(type);
    PyTypeObject* previous = entry.type;
    entry.type = type;
    Py_XDECREF(previous);
    return;
  }
  call.value_error("unknownFunction", "no function " + function + " has a named result");
}

}  // namespace

py::object make_result(Result kind, std::initializer_list<py::handle> items) {
  const ResultType& entry = registered[static_cast<std::size_t>(kind)];
  // Without a registered class, or with a number of items other than its fields, the result is a
  // plain tuple.
  PyTypeObject* type = items.size() == entry.fields ? entry.type : nullptr;
  const auto count = static_cast<Py_ssize_t>(items.size());
  // tp_alloc skips the class's own __new__, which is why use_result_type accepts only classes that
  // add nothing to tuple's layout.
  PyObject* result = type != nullptr ? type->tp_alloc(type, count) : PyTuple_New(count);
  if (result == nullptr) throw py::error_already_set();
  Py_ssize_t i = 0;
  // PyTuple_SET_ITEM takes over a reference, so each borrowed handle gets one first.
  for (py::handle item : items) PyTuple_SET_ITEM(result, i++, item.inc_ref().ptr());
  return py::reinterpret_steal<py::object>(result);
}

void bind_results(py::module_& m) {
  m.def("use_result_type", &use_result_type, py::arg("function"), py::arg("cls"));
}

}  // namespace hullkit::python
