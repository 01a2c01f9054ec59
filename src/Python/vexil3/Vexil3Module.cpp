// Entry of the `vexil3` extension module: the library's circuit, noise and
// machine types, shared with `quantum_info` through pybind11's registry.
// Noise and results come before the machines that take and return them.

#include <pybind11/pybind11.h>

#include "LibraryErrors.h"
#include "vexil3/Bindings.h"

PYBIND11_MODULE(vexil3, module) {
    module.doc() = "Vexil3 gates, circuits, noise and the state-vector and MPS machines for Python.";
    vexil3_python_common::register_library_errors();
    vexil3_python::bind_gates(module);
    vexil3_python::bind_circuits(module);
    vexil3_python::bind_noise(module);
    vexil3_python::bind_results(module);
    vexil3_python::bind_machines(module);
    vexil3_python::bind_mps_machine(module);
    vexil3_python::bind_transpiler(module);
}
