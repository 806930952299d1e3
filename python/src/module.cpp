// hullkit._core: the extension behind the package's functions. The
// package's Python files give each function its signature, keywords and
// documentation; the functions here take every argument positionally.

#include <pybind11/pybind11.h>

#include "bindings.h"
#include "errors.h"
#include "results.h"

PYBIND11_MODULE(_core, m) {
  m.doc() = "The compiled kernels of hullkit; use the functions of the hullkit package.";
  hullkit::python::register_error_translator();
  hullkit::python::bind_results(m);
  hullkit::python::bind_capsule(m);
  hullkit::python::bind_slab(m);
  hullkit::python::bind_triangle(m);
  hullkit::python::bind_model(m);
  hullkit::python::bind_transform(m);
}
