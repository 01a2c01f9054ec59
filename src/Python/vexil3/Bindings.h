#pragma once

#include <pybind11/pybind11.h>

namespace vexil3_python {

void bind_gates(pybind11::module_& module);
void bind_circuits(pybind11::module_& module);

}  // namespace vexil3_python
