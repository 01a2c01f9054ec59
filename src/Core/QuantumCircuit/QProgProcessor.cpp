/*
 * Walks quantum programs and passes each gate, Karus and measurement to handlers that a subclass
 * must override, since the base handlers only report an error. The process and pre_process methods
 * share one set of walk state: a dagger flag, extra control qubits, and three parallel measurement
 * tables. reset_walk_state restores that state before a new walk. The pre_process pass records
 * measurements by classical bit and turns m_optimize_measure off once a gate touches a qubit that
 * is already recorded as measured.
 */
#include "Core/QuantumCircuit/QProgProcessor.h"

#include <algorithm>

#include "Core/QuantumCircuit/IndexRemap.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {
constexpr const char* kAbstract = "must be implemented by subclass.";
}

void QProgProcessor::process_gate(const QGate&) { VEXIL3_REPORT_ERROR("process_gate", kAbstract); }
void QProgProcessor::process_karus(const Karus&) { VEXIL3_REPORT_ERROR("process_karus", kAbstract); }
void QProgProcessor::process_measure(const QMeasure&) { VEXIL3_REPORT_ERROR("process_measure", kAbstract); }

void QProgProcessor::process_program(const QProg& prog) {
    // A dynamic circuit is skipped entirely, and none of its operations reach the handlers.
    if (prog.is_dynamic_circuit) return;
    process_operations(prog.operations(), false);
}

void QProgProcessor::process_circuit(const QCircuit& circuit) {
    const std::vector<QGate> gates = circuit.gate_operations(false);
    // Under dagger the gates are visited in reverse, because the adjoint of a product runs in
    // reverse order; each gate is still handed to process_gate as it is.
    if (m_is_dagger) {
        for (auto it = gates.rbegin(); it != gates.rend(); ++it) process_gate(*it);
    } else {
        for (const QGate& gate : gates) process_gate(gate);
    }
}

std::vector<size_t> QProgProcessor::merged_controls(const QGate& gate) const {
    std::vector<size_t> controls = gate.control_qubits();
    // The gate's own controls come first, then the walk-level controls, and the combined list goes
    // through sorted_distinct.
    controls.insert(controls.end(), m_control_qubits.begin(), m_control_qubits.end());
    return sorted_distinct(std::move(controls));
}

void QProgProcessor::reset_walk_state() {
    m_is_dagger = false;
    m_control_qubits.clear();
    // Measurement optimisation starts out allowed, and in this file only pre_process_gate turns it
    // off.
    m_optimize_measure = true;
    m_measure_qubits.clear();
    m_measure_cbits.clear();
    m_measure_read_outs.clear();
}

void QProgProcessor::pre_process_gate(const QGate& gate) {
    // With no measurement recorded yet, no gate can follow one, so there is nothing to check.
    if (m_measure_qubits.empty()) return;
    auto measured = [&](size_t q) {
        return std::find(m_measure_qubits.begin(), m_measure_qubits.end(), q) != m_measure_qubits.end();
    };
    const std::vector<size_t> qubits = gate.qubits();  // controls, then targets
    // If the gate acts on a measured qubit, either directly or through the walk's extra controls,
    // an operation follows a measurement on that qubit, so the optimisation is switched off.
    if (std::any_of(qubits.begin(), qubits.end(), measured) ||
        std::any_of(m_control_qubits.begin(), m_control_qubits.end(), measured))
        m_optimize_measure = false;
}

void QProgProcessor::pre_process_circuit(const QCircuit& circuit) {
    for (const QGate& gate : circuit.gate_operations(false)) {
        // Stops at the first gate once the flag is off, because nothing in this file turns it back
        // on.
        if (!m_optimize_measure) return;
        pre_process_gate(gate);
    }
}

void QProgProcessor::pre_process_measure(const QMeasure& measure) {
    const size_t bit = measure.get_cbit().index;
    const auto found = std::find(m_measure_cbits.begin(), m_measure_cbits.end(), bit);
    // A cbit that is measured again reuses its slot, so each cbit keeps only its last qubit and
    // readout. For example, measuring q2 and then q5 into c0 leaves one slot holding q5, and the
    // three vectors stay aligned slot by slot.
    if (found != m_measure_cbits.end()) {
        const auto slot = static_cast<size_t>(found - m_measure_cbits.begin());
        m_measure_qubits[slot] = measure.get_qubit();
        m_measure_read_outs[slot] = measure.get_read_out_probs();
    } else {
        m_measure_qubits.push_back(measure.get_qubit());
        m_measure_cbits.push_back(bit);
        m_measure_read_outs.push_back(measure.get_read_out_probs());
    }
}

}  // namespace Vexil3
