// A circuit as TessarIR text.
//
// A DAGGER block reads back as the adjoint of the sequence it encloses, and a
// CONTROL block as that sequence controlled by its qubits. Circuit-level
// blocks are therefore written only when one of each describes the whole
// circuit: every operation carries the same dagger flag and the controls, if
// any, cover every operation. Inside a DAGGER block the operations stand in
// the reverse of their stored order, so that the adjoint of the block runs
// each operation's adjoint in stored order. Any other circuit is written
// through its flattened gates.

#include <optional>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/TessarIRText.h"

namespace Vexil3 {

namespace {

// The dagger flag that every operation carries, or nothing when they differ.
// Operations past the last segment are not daggered.
std::optional<bool> common_dagger_flag(const QCircuit& circuit) {
    std::optional<bool> common;
    size_t covered = 0;
    for (const auto& [count, daggered] : circuit.dagger_segments) {
        if (count == 0) continue;
        if (common && *common != daggered) return std::nullopt;
        common = daggered;
        covered += count;
    }
    if (covered < circuit.operations.size()) {
        if (common.value_or(false)) return std::nullopt;
        common = false;
    }
    return common.value_or(false);
}

bool controls_cover_everything(const QCircuit& circuit) {
    const auto& segments = circuit.control_segments;
    return segments.empty() || (segments.size() == 1 && segments.front().first == circuit.operations.size());
}

}  // namespace

std::string QCircuit::ir_str(size_t& max_qubit, std::uint32_t precision) const {
    const std::optional<bool> daggered = common_dagger_flag(*this);
    std::string text;
    if (!daggered || !controls_cover_everything(*this)) {
        for (const QGate& gate : gate_operations(false)) text += gate.ir_str(max_qubit, precision);
        return text;
    }
    const bool controlled = !control_segments.empty();
    if (controlled) text += "CONTROL " + ir_qubit_list(control_qubits(), max_qubit) + "\n";
    if (*daggered) text += "DAGGER\n";
    auto write = [&](const QCircuitOp& operation) {
        text += std::visit([&](const auto& op) { return op.ir_str(max_qubit, precision); }, operation);
    };
    if (*daggered) {
        for (auto it = operations.rbegin(); it != operations.rend(); ++it) write(*it);
        text += "ENDDAGGER\n\n";
    } else {
        for (const QCircuitOp& operation : operations) write(operation);
    }
    if (controlled) text += "ENDCONTROL\n\n";
    return text;
}

std::string QCircuit::tessarir(std::uint32_t precision) const {
    size_t max_qubit = 0;
    const std::string body = ir_str(max_qubit, precision);
    return ir_header(max_qubit, 0) + body;
}

}  // namespace Vexil3
