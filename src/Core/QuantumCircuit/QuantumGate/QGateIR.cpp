// One gate as TessarIR text, with its CONTROL and DAGGER blocks.

#include <algorithm>

#include <fmt/format.h>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Vexil3 {

namespace {

std::string statement_word(const QGate& gate) {
    switch (gate.gate_type()) {
        case CP: return "CR";
        case RPHI: return "RPhi";
        default: return gate.name();
    }
}

// "q[a],q[b],..." while raising max_qubit to the largest index.
std::string qubit_list(const std::vector<size_t>& qubits, size_t& max_qubit) {
    std::string text;
    for (size_t i = 0; i < qubits.size(); ++i) {
        if (i) text += ',';
        text += fmt::format("q[{}]", qubits[i]);
        max_qubit = std::max(max_qubit, qubits[i]);
    }
    return text;
}

}  // namespace

std::string QGate::ir_str(size_t& max_qubit, std::uint32_t precision) const {
    std::string text;
    if (!m_controls.empty()) text += "CONTROL " + qubit_list(m_controls, max_qubit) + "\n";
    if (m_is_dagger) text += "DAGGER\n";
    text += statement_word(*this) + " " + qubit_list(m_targets, max_qubit);
    if (!m_parameters.empty()) {
        text += ",(";
        for (size_t i = 0; i < m_parameters.size(); ++i) {
            if (i) text += ',';
            text += fmt::format("{:.{}f}", m_parameters[i], precision);
        }
        text += ")";
    }
    text += "\n";
    if (m_is_dagger) text += "ENDDAGGER\n";
    if (!m_controls.empty()) text += "ENDCONTROL\n";
    return text;
}

}  // namespace Vexil3
