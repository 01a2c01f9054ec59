// Python view of the matrix-product-state machine. Its runs take the same
// steps as CPUQVM's; no member hands out the 2^n amplitudes, so programs on
// hundreds of weakly entangled qubits run and sample from Python.

#include <pybind11/complex.h>
#include <pybind11/stl.h>

#include "Core/QuantumMachine/MPSQVM/MPSQVM.h"
#include "vexil3/ArrayConversions.h"
#include "vexil3/Bindings.h"

namespace py = pybind11;
using namespace Vexil3;

namespace vexil3_python {

void bind_mps_machine(py::module_& module) {
    py::class_<MPSQVM>(module, "MPSQVM", "The matrix-product-state virtual machine.")
        .def(py::init<>())
        .def("run", &MPSQVM::run, py::arg("prog"), py::arg("shots"), py::arg("model") = NoiseModel(),
             "Runs a copy of the program for `shots` shots, noisy when the model is enabled. The record's final "
             "state stays empty.")
        .def("result", &MPSQVM::result, "A copy of the last run's record.")
        .def(
            "init_state",
            [](MPSQVM& machine, const ComplexInput<double>& v) { machine.init_state(amplitudes_from<double>(v)); },
            py::arg("v"), "Holds 2^n amplitudes as the initial state of the following runs on n qubits.");
}

}  // namespace vexil3_python
