// Entry of the `vexil3` extension module: the library's circuit types, shared
// with `quantum_info` through pybind11's registry.

#include <pybind11/pybind11.h>

#include "ResourceErrors.h"
#include "vexil3/Bindings.h"

PYBIND11_MODULE(vexil3, module) {
    module.doc() = "Vexil3 gates and circuits for Python.";
    vexil3_python_common::register_resource_errors();
    vexil3_python::bind_gates(module);
    vexil3_python::bind_circuits(module);
}
