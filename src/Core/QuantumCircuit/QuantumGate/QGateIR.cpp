// One gate as TessarIR text, with its CONTROL and DAGGER blocks.

#include <fmt/format.h>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Core/QuantumCircuit/TessarIRText.h"

namespace Vexil3 {

namespace {

// CP is written as CR and RPHI as RPhi; every other gate is written under its own name.
std::string statement_word(const QGate& gate) {
    switch (gate.gate_type()) {
        case CP: return "CR";
        case RPHI: return "RPhi";
        default: return gate.name();
    }
}

}  // namespace

// The output nests CONTROL, then DAGGER, then the statement, then ENDDAGGER and ENDCONTROL. For
// example, a daggered RX(0.5) on q[1] controlled by q[0], at precision 3, gives "RX q[1],(0.500)"
// inside both blocks. max_qubit is raised to the largest qubit written.
std::string QGate::ir_str(size_t& max_qubit, std::uint32_t precision) const {
    std::string text;
    if (!m_controls.empty()) text += "CONTROL " + ir_qubit_list(m_controls, max_qubit) + "\n";
    if (m_is_dagger) text += "DAGGER\n";
    text += statement_word(*this) + " " + ir_qubit_list(m_targets, max_qubit);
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
