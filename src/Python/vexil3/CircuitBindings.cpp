// Python view of circuits, measurements and programs.

#include <sstream>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <pybind11/stl.h>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"
#include "vexil3/Bindings.h"

namespace py = pybind11;
using namespace Vexil3;

namespace vexil3_python {

namespace {

// One keyword name shared by gate_operations, depth and count_ops, so all three spell their filter
// argument alike from Python.
constexpr const char* kOnlyTwoQubit = "only_two_qubit";

// Registers one `append` overload for a single Operation type. Each call adds another overload
// under the same Python name, and pybind11 tries them in the order the def_append calls below
// register them.
template <typename Owner, typename Operation>
void def_append(py::class_<Owner>& cls, const char* doc) {
    cls.def(
        "append",
        [](Owner& owner, const Operation& operation) -> Owner& {
            // Chosen at compile time. A circuit has separate append_gate and append_circuit
            // members, while a program takes every operation through one append, so only the
            // branch naming a member of Owner is instantiated.
            if constexpr (std::is_same_v<Owner, QCircuit> && std::is_same_v<Operation, QGate>)
                owner.append_gate(operation);
            else if constexpr (std::is_same_v<Owner, QCircuit>)
                owner.append_circuit(operation);
            else
                owner.append(operation);
            // Returning the owner under reference_internal hands Python back the object it called
            // on, so appends chain, as in c.append(g1).append(g2).
            return owner;
        },
        py::arg("operation"), py::return_value_policy::reference_internal, doc);
}

// Members that circuits and programs share, under the same Python names.
template <typename Owner>
void def_common(py::class_<Owner>& cls) {
    // Registered by one template for both QCircuit and QProg. The three filtering methods
    // therefore take the same keyword with the same default of false.
    cls.def_readonly("name", &Owner::name)
        .def("qubits", &Owner::qubits, "The qubits in use, in order of first use.")
        .def("gate_operations", &Owner::gate_operations, py::arg(kOnlyTwoQubit) = false,
             "The gates in execution order, nested circuits flattened with their daggers and controls applied.")
        .def("depth", &Owner::depth, py::arg(kOnlyTwoQubit) = false, "Number of as-soon-as-possible gate layers.")
        .def("count_ops", &Owner::count_ops, py::arg(kOnlyTwoQubit) = false,
             "Gate counts by name, one 'C' in front per control qubit.")
        .def("__str__", [](const Owner& owner) {
            // Uses the owner's stream operator, so Python's str() gives the same text the C++ side
            // prints.
            std::ostringstream out;
            out << owner;
            return out.str();
        }, "The text drawing: one wire per qubit and one for the classical bits.")
        .def("tessarir", &Owner::tessarir, py::arg("precision") = 8,
             "The TessarIR text: QINIT and CREG header lines, then the operations; "
             "parameters with `precision` digits after the point.");
}

}  // namespace

// Registers QCircuit, QMeasure and QProg. QGate and Karus, which the append overloads also accept,
// come from bind_gates and bind_noise.
void bind_circuits(py::module_& module) {
    py::class_<QCircuit> circuit(module, "QCircuit", "An ordered circuit of gates and nested circuits.");
    circuit.def(py::init<>())
        .def(py::init<size_t>(), py::arg("qubits_num"), "An empty circuit declared on qubits 0..qubits_num-1.");
    // The gate overload is registered before the circuit overload, so a call is matched against a
    // gate first.
    def_append<QCircuit, QGate>(circuit, "Appends a gate; returns the circuit.");
    def_append<QCircuit, QCircuit>(circuit, "Appends a circuit as one nested operation; returns the circuit.");
    def_common(circuit);
    // The control qubits passed here must be disjoint from the circuit's own. remap is picked by
    // overload_cast as the overload taking one vector of ints, and it returns under
    // reference_internal like append.
    circuit.def("dagger", &QCircuit::dagger, "The adjoint circuit.")
        .def("control", &QCircuit::control, py::arg("controls"),
             "A copy controlled by the given qubits, which the circuit must not use.")
        .def("control_qubits", &QCircuit::control_qubits)
        .def("remap", py::overload_cast<const std::vector<int>&>(&QCircuit::remap), py::arg("new_qubits"),
             py::return_value_policy::reference_internal,
             "Renumbers the qubits in place: the k-th lowest qubit becomes new_qubits[k].")
        .def("fusion", &QCircuit::fusion, "Fuses the circuit in place into fewer, larger gates.")
        .def("__len__", [](const QCircuit& c) { return c.operations.size(); })
        .def("__repr__", [](const QCircuit& c) {
            // Shows the operation count rather than the operations; the qubit list is formatted
            // through fmt/ranges.
            return fmt::format("QCircuit({}, operations={}, qubits={})", c.name, c.operations.size(), c.qubits());
        });

    // The Python constructor wraps the indices in Qubit and CBit, fixing CBit's first field to 0.
    // The cbit property reads back only the index, so a round trip gives the numbers that were
    // passed in.
    py::class_<QMeasure>(module, "QMeasure", "Measurement of one qubit into one classical bit.")
        .def(py::init([](size_t qubit, size_t cbit) { return QMeasure(Qubit{qubit}, CBit{0, cbit}); }),
             py::arg("qubit"), py::arg("cbit"))
        .def_property_readonly("qubit", &QMeasure::get_qubit)
        .def_property_readonly("cbit", [](const QMeasure& m) { return m.get_cbit().index; })
        .def_property("read_out_probs", &QMeasure::get_read_out_probs, &QMeasure::set_read_out_error,
                      "Row r: probabilities of recording 0 and 1 when the outcome is r.")
        .def("__repr__", [](const QMeasure& m) {
            return fmt::format("QMeasure(qubit={}, cbit={})", m.get_qubit(), m.get_cbit().index);
        });

    // QProg adds measurements, Kraus operations and nested programs to what QCircuit offers, and
    // can also be compiled from TessarIR text.
    py::class_<QProg> program(module, "QProg", "A program: gates, circuits, measurements and nested programs.");
    program.def(py::init<>())
        .def(py::init<size_t>(), py::arg("qubits_num"))
        .def(py::init<const QCircuit&>(), py::arg("circuit"))
        .def(py::init([](const std::string& text, bool is_file) {
                 // Compiling reads only the text, so other Python threads run meanwhile.
                 const py::gil_scoped_release release;
                 // The release object lives until the lambda returns, so the interpreter lock is
                 // taken back before pybind11 wraps the returned program.
                 return QProg(text, is_file);
             }),
             py::arg("text"), py::arg("is_file") = false,
             "Compiles TessarIR text, or the TessarIR file at the path `text` when is_file.");
    // Five append overloads, tried in this order: gate, circuit, measurement, Kraus operation,
    // nested program. Unlike QCircuit, each goes through the program's single append member.
    def_append<QProg, QGate>(program, "Appends a gate; returns the program.");
    def_append<QProg, QCircuit>(program, "Appends a circuit; returns the program.");
    def_append<QProg, QMeasure>(program, "Appends a measurement; returns the program.");
    def_append<QProg, Karus>(program, "Appends a Kraus operation; returns the program.");
    def_append<QProg, QProg>(program, "Appends a nested program; returns the program.");
    def_common(program);
    program
        .def(
            "measure",
            [](QProg& prog, size_t qubit, size_t cbit) -> QProg& { return prog.append(QMeasure(Qubit{qubit}, CBit{0, cbit})); },
            py::arg("qubit"), py::arg("cbit"), py::return_value_policy::reference_internal,
            "Appends a measurement of `qubit` into classical bit `cbit`; returns the program.")
        .def("qubits_num", &QProg::qubits_num)
        .def("cbits", &QProg::cbits)
        .def("cbits_num", &QProg::cbits_num)
        .def("measure_qubits", &QProg::measure_qubits)
        .def("measure_cbits", &QProg::measure_cbits)
        .def(
            "get_measure_nodes",
            [](const QProg& p) {
                std::vector<QMeasure> measures;
                // Each QProgOp variant is taken as its QMeasure alternative and copied into a
                // plain vector, which pybind11/stl turns into a Python list.
                for (const QProgOp& operation : p.get_measure_nodes()) measures.push_back(std::get<QMeasure>(operation));
                return measures;
            },
            "The program's own measurements, in order.")
        .def("to_circuit", &QProg::to_circuit, "The program's gates as a circuit.")
        .def("flatten", &QProg::flatten, "An equivalent program without nested circuits or programs.")
        .def("remap", py::overload_cast<const std::vector<int>&, const std::vector<int>&>(&QProg::remap),
             py::arg("new_qubits"), py::arg("new_cbits"), py::return_value_policy::reference_internal)
        .def("fusion", &QProg::fusion, "Fuses the program in place; measurements and Kraus operations stay.")
        .def("collect_nq_blocks", py::overload_cast<int>(&QProg::collect_nq_blocks, py::const_), py::arg("n"),
             "An equivalent program of one gate per block of at most n qubits.")
        .def("__len__", [](const QProg& p) { return p.operation_list.size(); })
        .def("__repr__", [](const QProg& p) {
            // Same layout as QCircuit's repr, with the length of operation_list as the count.
            return fmt::format("QProg({}, operations={}, qubits={})", p.name, p.operation_list.size(), p.qubits());
        });
}

}  // namespace vexil3_python
