#pragma once
// The package's named results (CapsuleSnap, SlabFaces, TriangleClosest),
// made here: each Python class is handed to the extension once, when its
// module is imported, and a call fills an instance the way tuple's own
// constructor does, without calling into Python.

#include <pybind11/pybind11.h>

#include <initializer_list>

namespace hullkit::python {

namespace py = pybind11;

enum class Result { capsule_snap, slab_faces, triangle_closest };

// An instance of the class registered for `kind`, holding `items` in order
// (their count is the class's number of fields); a plain tuple while no
// class is registered.
py::object make_result(Result kind, std::initializer_list<py::handle> items);

// _core.use_result_type(name, cls): registers cls, a tuple class with
// named fields and no instance dictionary, for the function `name`.
void bind_results(py::module_& m);

}  // namespace hullkit::python
