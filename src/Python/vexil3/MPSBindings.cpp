// Python view of the matrix-product-state machine. Its runs take the same
// steps as CPUQVM's; no member hands out the 2^n amplitudes, so programs on
// hundreds of weakly entangled qubits run and sample from Python. Runs give
// up the interpreter lock while they compute; each machine serves one call at
// a time.

#include <pybind11/complex.h>
#include <pybind11/stl.h>

#include "Core/QuantumMachine/MPSQVM/MPSQVM.h"
#include "vexil3/ArrayConversions.h"
#include "vexil3/Bindings.h"
#include "vexil3/GuardedMachine.h"
#include "vexil3/HeldRecord.h"

namespace py = pybind11;
using namespace Vexil3;

namespace vexil3_python {

void bind_mps_machine(py::module_& module) {
    using Held = GuardedMachine<MPSQVM>;
    py::class_<Held>(module, "MPSQVM", "The matrix-product-state virtual machine.")
        .def(py::init<>())
        .def(
            "run",
            [](Held& held, QProg prog, size_t shots, NoiseModel model) {
                held.released([&](MPSQVM& machine) { machine.run(std::move(prog), shots, std::move(model)); });
            },
            py::arg("prog"), py::arg("shots"), py::arg("model") = NoiseModel(),
            "Runs a copy of the program for `shots` shots, noisy when the model is enabled. The record's final "
            "state stays empty.")
        .def(
            "result",
            [](Held& held) { return held.released([&](MPSQVM&) { return held_record(held.record()); }); },
            "A copy of the last run's record.")
        .def(
            "init_state",
            [](Held& held, const ComplexInput<double>& v) {
                const auto amplitudes = amplitudes_in<double>(v);
                held.released([&](MPSQVM& machine) { machine.init_state(copied_amplitudes(amplitudes)); });
            },
            py::arg("v"), "Holds 2^n amplitudes as the initial state of the following runs on n qubits.");
}

}  // namespace vexil3_python
