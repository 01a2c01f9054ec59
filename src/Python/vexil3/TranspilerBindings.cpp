// Python view of the transpiler: chip backends, their JSON instruction
// export, the transpile pipelines, decompose and the standard topologies.
// Transpiling and decomposing give up the interpreter lock while they work on
// copies of their inputs, so Python threads run several at once.

#include <pybind11/eigen.h>
#include <pybind11/stl.h>

#include "Core/QuantumCircuit/QProg.h"
#include "Transpiler/ChipBackend.h"
#include "Transpiler/DAG.h"
#include "Transpiler/Decompose.h"
#include "Transpiler/Transpiler.h"
#include "vexil3/Bindings.h"

namespace py = pybind11;
using namespace Vexil3;

namespace vexil3_python {

namespace {

using Topology = std::vector<std::vector<int>>;
using Mapping = std::unordered_map<int, int>;

// The program of a circuit argument; a circuit comes back as a circuit.
QProg program_of(const QProg& prog) { return prog; }
// Each overload returns a QProg by value, so the transpile lambdas hold a program of their own
// before they give up the lock.
QProg program_of(const QCircuit& circuit) { return QProg(circuit); }
// The second parameter only picks the overload by its static type and is never read. A program
// input gets the transpiled program back unchanged, while a circuit input gets it turned back into
// a circuit by to_circuit.
QProg same_kind(QProg result, const QProg&) { return result; }
QCircuit same_kind(const QProg& result, const QCircuit&) { return result.to_circuit(); }

// Registers two transpile overloads for one input type: one takes a raw topology and gate list,
// the other a ChipBackend. Instantiated for QProg and for QCircuit, it gives the module four
// overloads of one name, which pybind11 tries in the order they were registered.
template <typename Input>
void def_transpile(py::module_& module) {
    module.def(
        "transpile",
        [](const Input& input, const Topology& chip_topology, const Mapping& init_mapping, int optimization_level,
           const std::vector<std::string>& basic_gates) {
            QProg prog = program_of(input);  // copied while Python cannot change the input
            // While the lock is released, the body touches only C++ values; input is named below,
            // but same_kind never reads it. The lock is taken back when release is destroyed,
            // before pybind11 turns the result into a Python object.
            py::gil_scoped_release release;
            return same_kind(
                Transpiler().transpile(prog, chip_topology, init_mapping, optimization_level, basic_gates),
                input);
        },
        py::arg("program"), py::arg("chip_topology") = Topology{}, py::arg("init_mapping") = Mapping{},
        py::arg("optimization_level") = 2, py::arg("basic_gates") = std::vector<std::string>{},
        "Transpiles onto the coupling edges of chip_topology (none: no routing) at optimization_level 0 to 2 and "
        "translates into basic_gates (none: no translation).");
    module.def(
        "transpile",
        [](const Input& input, ChipBackend backend, const Mapping& init_mapping, int optimization_level) {
            // The backend parameter is a by-value ChipBackend, so the transpiler reads a copy that
            // Python code running in the meantime cannot alter.
            QProg prog = program_of(input);
            py::gil_scoped_release release;
            return same_kind(Transpiler().transpile(prog, backend, init_mapping, optimization_level),
                             input);
        },
        py::arg("program"), py::arg("backend"), py::arg("init_mapping") = Mapping{},
        py::arg("optimization_level") = 2, "Transpiles onto a chip backend's topology and basic gates.");
}

}  // namespace

void bind_transpiler(py::module_& module) {
    py::class_<ChipBackend>(module, "ChipBackend",
                            "A chip: its coupling edges, basic gates, CZ compensation angles, coupler groups and "
                            "gate durations.")
        .def(py::init([](Topology chip_topology, std::vector<std::string> basic_gates) {
                 // Only the topology and basic gates are set here; the other fields keep their
                 // default-constructed values until set through the read-write properties.
                 ChipBackend backend;
                 backend.chip_topology = std::move(chip_topology);
                 backend.basic_gates = std::move(basic_gates);
                 return backend;
             }),
             py::arg("chip_topology") = Topology{}, py::arg("basic_gates") = std::vector<std::string>{})
        .def_readwrite("chip_topology", &ChipBackend::chip_topology)
        .def_readwrite("basic_gates", &ChipBackend::basic_gates)
        .def_readwrite("compensate_angles", &ChipBackend::compensate_angles)
        .def_readwrite("double_gate_groups", &ChipBackend::double_gate_groups)
        .def_readwrite("echo_gate_time", &ChipBackend::echo_gate_time)
        .def_readwrite("single_gate_time", &ChipBackend::single_gate_time)
        .def_readwrite("double_gate_time", &ChipBackend::double_gate_time);

    // Adds a method to the QProg class already registered on this module, so bind_circuits must
    // run first; the attribute lookup raises if QProg is missing.
    auto program = py::reinterpret_borrow<py::class_<QProg>>(module.attr("QProg"));
    program.def(
        "to_instruction",
        [](QProg& prog, const ChipBackend& backend, int offset, bool separate_kinds) {
            return prog.to_instruction(backend, offset, separate_kinds);
        },
        py::arg("backend"), py::arg("offset") = 0, py::arg("separate_kinds") = false,
        "The JSON instruction list of a program of RPHI, CZ, ECHO, IDLE, BARRIER and measurements.");

    // The QProg overloads are registered before the QCircuit ones, so pybind11 tries them first.
    def_transpile<QProg>(module);
    def_transpile<QCircuit>(module);
    module.def(
        "decompose",
        [](QProg prog, const std::vector<std::string>& basic_gates) {
            // The program parameter is a by-value copy, so decomposing it without the lock cannot
            // see changes that Python makes to the original.
            py::gil_scoped_release release;
            return decompose(prog, basic_gates);
        },
        py::arg("program"), py::arg("basic_gates"), "The program unrolled and translated into basic_gates.");
    module.def(
        "decompose",
        [](QCircuit circuit, const std::vector<std::string>& basic_gates) {
            py::gil_scoped_release release;
            return decompose(circuit, basic_gates);
        },
        py::arg("circuit"), py::arg("basic_gates"), "The circuit unrolled, optimised and translated into basic_gates.");
    module.def(
        "decompose",
        [](const Eigen::MatrixXcd& matrix, const std::vector<size_t>& qubits,
           const std::vector<std::string>& basic_gates) {
            // The matrix and qubit list are C++ values converted from the Python arguments before
            // the lock is given up.
            py::gil_scoped_release release;
            return decompose(matrix, qubits, basic_gates);
        },
        py::arg("matrix"), py::arg("qubits"), py::arg("basic_gates"),
        "A circuit in basic_gates for the unitary on the sorted qubits (0 .. n-1 when empty).");
    // Bound without a wrapper, so it runs with the lock held.
    module.def("generate_topology", &generate_topology, py::arg("n"), py::arg("type"),
               "Coupling edges of a standard topology: \"linear\", \"all-to-all\" or \"square\".");
}

}  // namespace vexil3_python
