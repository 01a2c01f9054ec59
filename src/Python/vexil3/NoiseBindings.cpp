// Python view of noise: the Kraus operation Karus, QuantumError with its
// factories, and NoiseModel. Registered before any machine, whose runs take a
// NoiseModel as their default argument.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <pybind11/complex.h>
#include <pybind11/stl.h>

#include "Core/Noise/NoiseModel.h"
#include "Core/Noise/QuantumError.h"
#include "Core/QuantumMachine/Karus.h"
#include "vexil3/ArrayConversions.h"
#include "vexil3/Bindings.h"

namespace py = pybind11;
using namespace Vexil3;

namespace vexil3_python {

namespace {

using Operators = std::vector<ComplexInput<double>>;

// Karus is built from Python matrices through flat_operators, which raises ValueError for any
// non-square matrix. It hands its operators back as new numpy arrays through square_matrices.
void bind_karus(py::module_& module) {
    py::class_<Karus>(module, "Karus", "A Kraus operation of a program: operators acting on a list of qubits.")
        .def(py::init([](const std::vector<size_t>& qubits, const Operators& operators) {
                 // Each matrix arrives already converted to a C-ordered complex array of doubles.
                 // It is checked square and copied row-major before the Karus takes the list of
                 // operators.
                 return Karus(qubits, flat_operators(operators));
             }),
             py::arg("qubits"), py::arg("operators"),
             "Operators as 2^k x 2^k matrices for k qubits; bit j of a matrix index is the j-th listed qubit. "
             "A run applies one operator, chosen with the probability it gives the state.")
        .def("qubits", &Karus::qubits)
        .def("karus_matrices", [](const Karus& k) { return square_matrices(k.karus_matrices()); },
             "The operators as new numpy arrays.")
        .def("__repr__", [](const Karus& k) {
            // Prints the number of operators rather than their entries, keeping the repr short for
            // large matrices.
            return fmt::format("Karus(qubits={}, operators={})", k.qubits(), k.karus_matrices().size());
        });
}

// Each factory is bound as it stands, with one named argument. The chained def calls work because
// module_::def returns the module.
void bind_factories(py::module_& module) {
    module.def("pauli_x_error", &pauli_x_error, py::arg("p"), "X with probability p.")
        .def("pauli_y_error", &pauli_y_error, py::arg("p"), "Y with probability p.")
        .def("pauli_z_error", &pauli_z_error, py::arg("p"), "Z with probability p.")
        .def("depolarizing_error", &depolarizing_error, py::arg("p"), "X, Y and Z each with probability p/4.")
        .def("amplitude_damping_error", &amplitude_damping_error, py::arg("gamma"),
             "Decay of |1> to |0> with probability gamma.")
        .def("phase_damping_error", &phase_damping_error, py::arg("lambda"),
             "Loss of phase with parameter lambda (positional), as a Z flip.")
        .def("decoherence_error", &decoherence_error, py::arg("T1"), py::arg("T2"), py::arg("t"),
             "Amplitude damping over time t with relaxation T1, then dephasing to reach T2.");
}

// The enum is registered before QuantumError, whose noise_type property returns its values, so
// Python sees NoiseOpType members.
void bind_quantum_error(py::module_& module) {
    py::enum_<NoiseOpType>(module, "NoiseOpType", "The form of a quantum error.")
        .value("KARUS_MATRICES", NoiseOpType::KARUS_MATRICES)
        .value("PAULI_STRINGS", NoiseOpType::PAULI_STRINGS);

    // Two constructors. A list of matrices goes through flat_operators; a mapping of Pauli strings
    // to weights goes through PauliMap. The keywords differ (karus, ops), so a call by keyword
    // reaches one directly, while a positional call is matched in registration order.
    py::class_<QuantumError>(module, "QuantumError",
                             "A noise channel that follows a gate: Kraus operators or weighted Pauli strings.")
        .def(py::init([](const Operators& operators) { return QuantumError(flat_operators(operators)); }),
             py::arg("karus"), "From Kraus operators: 2 x 2 matrices for one qubit, 4 x 4 for two.")
        .def(py::init<const QuantumError::PauliMap&>(), py::arg("ops"),
             "From Pauli strings (letters X, Y, Z, I, the first for the first qubit) and their weights.")
        .def_property_readonly("qubit_num", &QuantumError::qubit_num)
        .def_property_readonly("noise_type", &QuantumError::noise_type)
        .def_property_readonly("error_ops", &QuantumError::error_ops)
        .def("set_karus_matrices",
             [](QuantumError& e, const Operators& operators) { e.set_karus_matrices(flat_operators(operators)); },
             py::arg("karus"))
        .def("tensor", &QuantumError::tensor, py::arg("other"),
             "The two-qubit error of this error on the first qubit and other on the second.")
        .def("expand", &QuantumError::expand, py::arg("other"), "This error first, then other.")
        .def("compose", &QuantumError::compose, py::arg("other"), "Other first, then this error.")
        .def("tensor_inplace", &QuantumError::tensor_inplace)
        .def("expand_inplace", &QuantumError::expand_inplace)
        .def("compose_inplace", &QuantumError::compose_inplace)
        .def("error_circuit", &QuantumError::error_circuit, py::arg("qubits"),
             "One circuit of Pauli gates drawn by weight.")
        .def("error_karus", &QuantumError::error_karus, py::arg("qubits"))
        .def("one_qubit_karus_matrices", [](const QuantumError& e) { return square_matrices(e.one_qubit_karus_matrices()); })
        .def("two_qubit_karus_matrices", [](const QuantumError& e) { return square_matrices(e.two_qubit_karus_matrices()); })
        .def("__repr__", [](const QuantumError& e) {
            // Names the form by noise_type: PAULI_STRINGS prints "Pauli strings", and any other
            // value prints "Kraus operators".
            return fmt::format("QuantumError(qubits={}, {})", e.qubit_num(),
                               e.noise_type() == NoiseOpType::PAULI_STRINGS ? "Pauli strings" : "Kraus operators");
        });
    // The factories are registered from here, after the QuantumError class and the NoiseOpType
    // enum.
    bind_factories(module);
}

// overload_cast picks each C++ overload by its parameter list. The two Python overloads under one
// name are tried in the order they are listed.
void bind_noise_model(py::module_& module) {
    using Types = std::vector<GateType>;
    using Qubits = std::vector<size_t>;
    // For add_quantum_error and add_all_qubit_quantum_error, a single GateType matches the first
    // overload and a list of types falls through to the second. update_error_tuple is told apart
    // by its argument count: one qubit or two.
    py::class_<NoiseModel>(module, "NoiseModel",
                           "Which quantum errors follow which gates, and the read-out errors of measured qubits.")
        .def(py::init<>())
        .def("is_enabled", &NoiseModel::is_enabled)
        .def("add_quantum_error", py::overload_cast<const QuantumError&, GateType, Qubits>(&NoiseModel::add_quantum_error),
             py::arg("error"), py::arg("type"), py::arg("qubits"),
             "Registers the error after gates of the type on the qubits (empty: every qubit or pair).")
        .def("add_quantum_error", py::overload_cast<const QuantumError&, Types, Qubits>(&NoiseModel::add_quantum_error),
             py::arg("error"), py::arg("types"), py::arg("qubits"))
        .def("add_all_qubit_quantum_error",
             py::overload_cast<const QuantumError&, GateType>(&NoiseModel::add_all_qubit_quantum_error),
             py::arg("error"), py::arg("type"))
        .def("add_all_qubit_quantum_error",
             py::overload_cast<const QuantumError&, Types>(&NoiseModel::add_all_qubit_quantum_error),
             py::arg("error"), py::arg("types"))
        .def("set_single_gate_error", &NoiseModel::set_single_gate_error, py::arg("type"), py::arg("error"),
             py::arg("qubits"))
        .def("set_double_gate_error", &NoiseModel::set_double_gate_error, py::arg("type"), py::arg("error"),
             py::arg("qubits"))
        .def("update_error_tuple",
             py::overload_cast<GateType, int, const QuantumError&>(&NoiseModel::update_error_tuple), py::arg("type"),
             py::arg("qubit"), py::arg("error"))
        .def("update_error_tuple",
             py::overload_cast<GateType, int, int, const QuantumError&>(&NoiseModel::update_error_tuple),
             py::arg("type"), py::arg("qubit0"), py::arg("qubit1"), py::arg("error"))
        .def("add_read_out_error", &NoiseModel::add_read_out_error, py::arg("probs"), py::arg("qubit"),
             "Row r of probs: the probabilities of reporting 0 and 1 when the outcome is r; qubit -1: every qubit.")
        .def("add_all_qubit_read_out_error", &NoiseModel::add_all_qubit_read_out_error, py::arg("probs"))
        .def("check", &NoiseModel::check, py::arg("type"), py::arg("qubits"),
             "Whether a gate of the type on the qubits (controls, then targets) carries noise.")
        .def("get_quantum_error", &NoiseModel::get_quantum_error, py::arg("type"), py::arg("qubits"),
             "The errors that follow such a gate.");
}

}  // namespace

// Karus first, then QuantumError with NoiseOpType and the factories, then NoiseModel. NoiseModel's
// methods take QuantumError and GateType arguments, and GateType comes from bind_gates.
void bind_noise(py::module_& module) {
    bind_karus(module);
    bind_quantum_error(module);
    bind_noise_model(module);
}

}  // namespace vexil3_python
