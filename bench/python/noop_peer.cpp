// The floor of a call into a pybind11 extension: a function that takes
// capsule_snap's arguments (points, c1, c2, r1, r2, threads) and does
// nothing with them. Built by the Python benchmark only.
#include <pybind11/pybind11.h>

namespace py = pybind11;

PYBIND11_MODULE(noop_peer, m) {
  m.def(
      "capsule_snap",
      [](const py::object&, const py::object&, const py::object&, const py::object&,
         const py::object&, const py::object&) {},
      py::arg("points"), py::arg("c1"), py::arg("c2"), py::arg("r1"), py::arg("r2"),
      py::kw_only(), py::arg("threads") = py::none());
}
