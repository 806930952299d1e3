// The floor of a call into a pybind11 extension: functions that take the
// arguments of hullkit's small calls (capsule_snap's points, c1, c2, r1,
// r2, threads, and so on) and do nothing with them. Built by the Python
// benchmark only.
#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace {

void six_arguments(const py::object&, const py::object&, const py::object&, const py::object&,
              const py::object&, const py::object&) {}

void five_arguments(const py::object&, const py::object&, const py::object&, const py::object&,
              const py::object&) {}

}  // namespace

PYBIND11_MODULE(noop_peer, m) {
  m.def("capsule_snap", &six_arguments, py::arg("points"), py::arg("c1"), py::arg("c2"), py::arg("r1"),
        py::arg("r2"), py::kw_only(), py::arg("threads") = py::none());
  m.def("capsule_distance", &six_arguments, py::arg("c1"), py::arg("c2"), py::arg("r1"), py::arg("r2"),
        py::arg("points"), py::kw_only(), py::arg("threads") = py::none());
  m.def("slab_distance", &five_arguments, py::arg("centres"), py::arg("radii"), py::arg("points"),
        py::arg("faces") = py::none(), py::kw_only(), py::arg("threads") = py::none());
  m.def("triangle_closest", &five_arguments, py::arg("points"), py::arg("a"), py::arg("b"), py::arg("c"),
        py::kw_only(), py::arg("threads") = py::none());
}
