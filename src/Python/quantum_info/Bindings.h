#pragma once
// The groups of the module body, registered in this order.

#include <pybind11/pybind11.h>

namespace quantum_info_python {

void bind_functions(pybind11::module_& module);  // hellinger_distance, hellinger_fidelity, KL_divergence
void bind_matrix(pybind11::module_& module);     // Matrix
void bind_channels(pybind11::module_& module);   // QuantumChannel, Chi, Choi, SuperOp, PTM, Kraus
void bind_states(pybind11::module_& module);     // StateSystemType, Unitary, DensityMatrix, StateVector

}  // namespace quantum_info_python
