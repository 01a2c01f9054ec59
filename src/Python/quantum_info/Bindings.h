#pragma once
// The groups of the module body, registered in this order.

#include <pybind11/pybind11.h>

namespace quantum_info_python {

void bind_states(pybind11::module_& module);  // StateSystemType, Unitary, DensityMatrix, StateVector

}  // namespace quantum_info_python
