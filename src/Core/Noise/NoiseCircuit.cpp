#include "Core/Noise/NoiseCircuit.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Core/Noise/NoiseUtils.h"
#include "Core/QuantumCircuit/CircuitNesting.h"

namespace Vexil3 {

NoiseCircuit& NoiseCircuit::get_instance() {
    thread_local NoiseCircuit m_instance;
    return m_instance;
}

QProg& NoiseCircuit::rewrite(const QProg& prog, const NoiseModel& model) {
    m_noise_model = model;
    m_prog = QProg();
    reset_walk_state();
    process_operations(prog.operation_list, false);  // circuits whole, so that their gates keep their own qubits
    return m_prog;
}

void NoiseCircuit::process_gate(const QGate& gate) { append_noisy_gate(gate, gate); }

// A circuit's gates are copied in its flat form, with the controls and
// adjoints of the enclosing circuits, while their errors are those of the
// gates as they stand in their circuits.
void NoiseCircuit::process_circuit(const QCircuit& circuit) {
    std::vector<std::pair<QGate, const QGate*>> gates;  // (flat form, gate as written in `circuit`)
    visit_flat_gates(circuit, {}, false,
                     [&](const QGate& gate, const std::vector<size_t>& controls, bool dagger) {
                         gates.emplace_back(flat_gate(gate, controls, dagger), &gate);
                     });
    if (m_is_dagger) std::reverse(gates.begin(), gates.end());
    for (const auto& [flat, own] : gates) append_noisy_gate(flat, *own);
}

// Appends `gate` under the inherited dagger and controls, followed by the
// errors of `own`, the gate as the program or its circuit holds it.
void NoiseCircuit::append_noisy_gate(const QGate& gate, const QGate& own) {
    if (gate.gate_type() >= BARRIER) return;  // barrier, measure, echo, idle: not copied
    QGate copy = gate;
    copy.set_dagger(m_is_dagger != gate.is_dagger());
    copy.add_control_in_place(merged_controls(gate));
    m_prog.append(copy);
    append_errors(own);
}

// The errors follow the gate on its own qubits (controls, then targets).
void NoiseCircuit::append_errors(const QGate& gate) {
    const GateType type = gate.gate_type();
    const std::vector<size_t> qubits = gate.qubits();
    if (!m_noise_model.check(type, qubits)) return;
    for (const QuantumError& error : m_noise_model.get_quantum_error(type, qubits)) {
        if (error.noise_type() == NoiseOpType::PAULI_STRINGS) {
            m_prog.append(error.error_circuit(qubits));
        } else {
            error.check_fits_gate(type, qubits.size());
            m_prog.append(error.error_karus(qubits));
        }
    }
}

// A Kraus operation of the program is noise already: it passes unchanged.
void NoiseCircuit::process_karus(const Karus& karus) { m_prog.append(karus); }

void NoiseCircuit::process_measure(const QMeasure& measure) {
    QMeasure copy = measure;
    if (const auto probs = m_noise_model.read_out_error(measure.get_qubit())) copy.set_read_out_error(*probs);
    m_prog.append(copy);
}

QProg& apply_noise_model(const QProg& prog, const NoiseModel& model) {
    return NoiseCircuit::get_instance().rewrite(prog, model);
}

}  // namespace Vexil3
