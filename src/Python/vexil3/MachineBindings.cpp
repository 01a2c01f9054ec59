// Python view of the state-vector machine, in double (CPUQVM) and single
// (CPUQVMFloat) precision, and of the simulation seed. Runs and evolutions
// give up the interpreter lock while they compute, so that Python threads
// run several machines at once; each machine serves one call at a time.
// States cross in copies made without the interpreter lock too, on the
// engine's threads: an array handed out is allocated with the lock held and
// filled after it is given up, and an array taken in is read in place
// without it. The seed calls give it up before they wait for the random
// engines, which another thread's run may be drawing from.

#include <pybind11/complex.h>
#include <pybind11/stl.h>

#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"
#include "Core/QuantumMachine/RandomSources.h"
#include "vexil3/ArrayConversions.h"
#include "vexil3/Bindings.h"
#include "vexil3/GuardedMachine.h"
#include "vexil3/HeldRecord.h"

namespace py = pybind11;
using namespace Vexil3;

namespace vexil3_python {

namespace {

// A new array of the amplitudes, copied without the interpreter lock while
// the machine is still held.
template <typename T>
py::array_t<std::complex<T>> state_array(const std::vector<std::complex<T>>& amplitudes) {
    return vexil3_numpy::array_copied_unlocked(amplitudes.data(), amplitudes.size());
}

template <typename T>
void bind_machine(py::module_& module, const char* name, const char* doc) {
    using Machine = CPUQVM<T>;
    using Held = GuardedMachine<Machine>;
    py::class_<Held>(module, name, doc)
        .def(py::init<>())
        .def(
            "run",
            [](Held& held, QProg prog, size_t shots, NoiseModel model) {
                held.released([&](Machine& machine) { machine.run(std::move(prog), shots, std::move(model)); });
            },
            py::arg("prog"), py::arg("shots"), py::arg("model") = NoiseModel(),
            "Runs a copy of the program for `shots` shots, noisy when the model is enabled.")
        .def(
            "result",
            [](Held& held) { return held.released([&](Machine&) { return held_record(held.record()); }); },
            "A copy of the last run's record.")
        .def(
            "init_state",
            [](Held& held, const ComplexInput<double>& v) {
                const auto amplitudes = amplitudes_in<double>(v);
                held.released([&](Machine& machine) { machine.init_state(copied_amplitudes(amplitudes)); });
            },
            py::arg("v"), "Holds 2^n amplitudes as the initial state of the following runs.")
        .def(
            "evolve",
            [](Held& held, QCircuit circuit) {
                return held.released([&](Machine& machine) { return state_array(machine.evolve(circuit)); });
            },
            py::arg("circuit"), "Applies the circuit to the current state; returns the new state.")
        .def(
            "evolve",
            [](Held& held, QCircuit circuit, const ComplexInput<T>& state) {
                const auto amplitudes = amplitudes_in<T>(state);
                return held.released([&](Machine& machine) {
                    return state_array(machine.evolve(circuit, copied_amplitudes(amplitudes)));
                });
            },
            py::arg("circuit"), py::arg("state"),
            "Overwrites the leading amplitudes with `state`, then applies the circuit; returns the new state.")
        .def("current_state", [](Held& held) {
            return held.released([](Machine& machine) { return state_array(machine.current_state()); });
        });
}

}  // namespace

void bind_machines(py::module_& module) {
    bind_machine<double>(module, "CPUQVM", "The state-vector virtual machine in double precision.");
    bind_machine<float>(module, "CPUQVMFloat", "The state-vector virtual machine in single precision.");
    using Unlocked = py::call_guard<py::gil_scoped_release>;
    module.def("set_simulation_seed", &set_simulation_seed, py::arg("seed"), Unlocked(),
               "Makes runs repeatable: reseeds every simulation random engine from the seed, now and later.");
    module.def("clear_simulation_seed", &clear_simulation_seed, Unlocked(),
               "Back to seeding every simulation random engine from the clock.");
}

}  // namespace vexil3_python
