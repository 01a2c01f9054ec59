// Python view of the state-vector machine, in double (CPUQVM) and single
// (CPUQVMFloat) precision, and of the simulation seed. Runs keep the
// interpreter lock: the random engines and the noisy rewriter they use are
// process-wide and unlocked.

#include <pybind11/complex.h>
#include <pybind11/stl.h>

#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"
#include "Core/QuantumMachine/RandomSources.h"
#include "vexil3/ArrayConversions.h"
#include "vexil3/Bindings.h"

namespace py = pybind11;
using namespace Vexil3;

namespace vexil3_python {

namespace {

template <typename T>
void bind_machine(py::module_& module, const char* name, const char* doc) {
    using Machine = CPUQVM<T>;
    py::class_<Machine>(module, name, doc)
        .def(py::init<>())
        .def("run", &Machine::run, py::arg("prog"), py::arg("shots"), py::arg("model") = NoiseModel(),
             "Runs a copy of the program for `shots` shots, noisy when the model is enabled.")
        .def("result", &Machine::result, "A copy of the last run's record.")
        .def(
            "init_state",
            [](Machine& machine, const ComplexInput<double>& v) { machine.init_state(amplitudes_from<double>(v)); },
            py::arg("v"), "Holds 2^n amplitudes as the initial state of the following runs.")
        .def(
            "evolve", [](Machine& machine, const QCircuit& circuit) { return to_numpy(machine.evolve(circuit)); },
            py::arg("circuit"), "Applies the circuit to the current state; returns the new state.")
        .def(
            "evolve",
            [](Machine& machine, const QCircuit& circuit, const ComplexInput<T>& state) {
                return to_numpy(machine.evolve(circuit, amplitudes_from<T>(state)));
            },
            py::arg("circuit"), py::arg("state"),
            "Overwrites the leading amplitudes with `state`, then applies the circuit; returns the new state.")
        .def("current_state", [](Machine& machine) { return to_numpy(machine.current_state()); });
}

}  // namespace

void bind_machines(py::module_& module) {
    bind_machine<double>(module, "CPUQVM", "The state-vector virtual machine in double precision.");
    bind_machine<float>(module, "CPUQVMFloat", "The state-vector virtual machine in single precision.");
    module.def("set_simulation_seed", &set_simulation_seed, py::arg("seed"),
               "Makes runs repeatable: reseeds every simulation random engine from the seed, now and later.");
    module.def("clear_simulation_seed", &clear_simulation_seed,
               "Back to seeding every simulation random engine from the clock.");
}

}  // namespace vexil3_python
