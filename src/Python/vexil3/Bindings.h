#pragma once

#include <pybind11/pybind11.h>

namespace vexil3_python {

void bind_gates(pybind11::module_& module);
void bind_circuits(pybind11::module_& module);
void bind_noise(pybind11::module_& module);     // Karus, NoiseOpType, QuantumError and its factories, NoiseModel
void bind_results(pybind11::module_& module);   // QResult
void bind_machines(pybind11::module_& module);  // CPUQVM, CPUQVMFloat, the simulation seed; after noise and results
void bind_mps_machine(pybind11::module_& module);  // MPSQVM; after noise and results

}  // namespace vexil3_python
