// Python view of gates: GateType, QGate and the gate factories.

#include <sstream>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <pybind11/complex.h>
#include <pybind11/eigen.h>
#include <pybind11/stl.h>

#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "vexil3/Bindings.h"

namespace py = pybind11;
using namespace Vexil3;

namespace vexil3_python {

namespace {

// Builds the repr piece by piece: controls, parameters and the dagger flag appear only when
// present. A gate with none of them prints just its name and targets.
std::string gate_repr(const QGate& gate) {
    std::string text = fmt::format("QGate({}, targets={}", gate.name(), gate.target_qubits());
    if (!gate.control_qubits().empty()) text += fmt::format(", controls={}", gate.control_qubits());
    if (!gate.parameters().empty()) text += fmt::format(", parameters={}", gate.parameters());
    if (gate.is_dagger()) text += ", dagger=True";
    return text + ")";
}

QGate create_checked_gate(const std::string& name, const std::vector<size_t>& qubits,
                          const std::vector<double>& parameters) {
    // The name is checked first, so an unknown name reaches Python as ValueError with the name
    // quoted in the message.
    if (!is_known_gate_name(name)) throw py::value_error(fmt::format("unknown gate name '{}'", name));
    return create_gate(name, qubits, parameters);
}

}  // namespace

// Registers GateType, QGate and the two module-level factories. QGate's constructor and gate_type
// property use the enum, which is defined first.
void bind_gates(py::module_& module) {
    py::enum_<GateType> gate_type(module, "GateType", "Kinds of gates.");
    // Each entry of gate_name_table becomes one enum member. std::string(name) makes a
    // NUL-terminated copy for value(), which takes a C string, and the temporary lasts through
    // that call.
    for (const auto& [type, name] : gate_name_table) gate_type.value(std::string(name).c_str(), type);

    py::class_<QGate>(module, "QGate", "One gate application: kind, qubits, parameters and dagger flag.")
        .def(py::init([](GateType type, const std::vector<size_t>& targets, const std::vector<size_t>& controls,
                         const std::vector<double>& parameters) {
                 // The Python constructor builds the gate through the QGateImplementation
                 // singleton's implement. Controls and parameters default to empty lists, so a
                 // plain gate needs only a type and its targets.
                 return QGateImplementation::getInstance().implement(type, targets, controls, parameters);
             }),
             py::arg("gate_type"), py::arg("targets"), py::arg("controls") = std::vector<size_t>{},
             py::arg("parameters") = std::vector<double>{},
             "A gate of the given kind; a qubit may not be both control and target.")
        .def_property_readonly("name", &QGate::name)
        .def_property_readonly("gate_type", &QGate::gate_type)
        .def_property_readonly("targets", &QGate::target_qubits)
        .def_property_readonly("controls", &QGate::control_qubits)
        .def_property_readonly("qubits", &QGate::qubits, "Controls followed by targets.")
        .def_property_readonly("parameters", &QGate::parameters)
        .def_property_readonly("is_dagger", &QGate::is_dagger)
        .def("matrix", &QGate::matrix, py::arg("expanded") = true,
             "The gate's unitary. Expanded: over all its qubits in ascending order (qubit 0 the least "
             "significant bit), controls and dagger applied. Not expanded: the raw matrix of its kind.")
        .def("dagger", &QGate::dagger, "A copy with the dagger flag inverted.")
        .def("control", py::overload_cast<const std::vector<size_t>&>(&QGate::control, py::const_),
             py::arg("controls"), "A copy whose controls are replaced by the given list.")
        .def("power", &QGate::power, py::arg("exponent"),
             "A one-target unitary gate, dagger applied, raised to a real power: a U4 gate on the same target "
             "under the same controls. A gate on several targets, or one that is not unitary, is refused with "
             "RuntimeError.")
        .def("__repr__", &gate_repr);

    // Exposed under the name create_gate but bound to create_checked_gate, which adds the
    // ValueError check before calling the library's create_gate.
    module.def("create_gate", &create_checked_gate, py::arg("name"), py::arg("qubits"),
               py::arg("parameters") = std::vector<double>{},
               "The gate named `name` on `qubits` with `parameters`; ValueError for an unknown name.");
    // Bound directly to QOracle, with no check in the binding on the matrix's size or the qubit
    // list.
    module.def("oracle", &QOracle, py::arg("qubits"), py::arg("matrix"),
               "A gate defined by its unitary; bit j of the matrix index is the j-th listed qubit.");
}

}  // namespace vexil3_python
