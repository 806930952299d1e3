#pragma once
// The functions of hullkit._core, one group a file.

#include <pybind11/pybind11.h>

namespace hullkit::python {

void bind_capsule(pybind11::module_& m);
void bind_slab(pybind11::module_& m);
void bind_triangle(pybind11::module_& m);
void bind_model(pybind11::module_& m);
void bind_transform(pybind11::module_& m);

}  // namespace hullkit::python
