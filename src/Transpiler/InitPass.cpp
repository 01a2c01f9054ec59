// The init pass: both forms of the unrolling walk.

#include <algorithm>
#include <map>

#include "Transpiler/Decomposition.h"
#include "Transpiler/InitPass.h"
#include "Transpiler/MultiControlled.h"
#include "Transpiler/TwoQubitBasisDecomposer.h"

namespace Vexil3 {

// The parameter is unused; the DAG is unrolled in place.
void InitPass::operate(DAGQCircuit& dag, const TranspilationParameter& /*param*/) const {
    unroll_quantum_circuit(dag);
}

DAGQCircuit InitPass::operate(const QCircuit& circuit, const TranspilationParameter& /*param*/) const {
    return DAGQCircuit(unroll_quantum_circuit(circuit));
}

// Replaces every node on three or more qubits, except barriers, with the gates from
// unroll_wide_gate. The replacements are inserted under the wide nodes' indices before those nodes
// are removed. Indices are then renumbered and the DAG rebuilt.
void InitPass::unroll_quantum_circuit(DAGQCircuit& dag) const {
    std::map<size_t, std::vector<QGate>> replacements;
    std::vector<size_t> removed;
    for (const DAGNode& node : dag.m_nodes) {
        if (node.gate.qubits_num() < 3 || node.gate.gate_type() == BARRIER) continue;
        replacements.emplace(node.index, unroll_wide_gate(node.gate));
        removed.push_back(node.index);
    }
    dag.batch_insert(replacements);
    dag.remove_vertexs_need_build(removed);
    dag.reallocate_index();
    dag.build();
}

namespace {

std::vector<size_t> sorted_qubits(const QGate& gate) {
    std::vector<size_t> qubits = gate.qubits();
    std::sort(qubits.begin(), qubits.end());
    return qubits;
}

// Chooses the replacement for one wide gate in the circuit form. An uncontrolled Toffoli uses
// toffoli_gates on its three qubits in order, and ECHO and IDLE share the DAG form's rule. An
// oracle is resynthesized by quantum Shannon decomposition over its sorted qubits, and every other
// kind goes to LinearDepthDecomposition.
std::vector<QGate> circuit_form_replacement(const QGate& gate) {
    if (gate.gate_type() == TOFFOLI && gate.control_qubits().empty()) {
        const std::vector<size_t> q = gate.qubits();
        return toffoli_gates(q[0], q[1], q[2]);
    }
    if (gate.gate_type() == ECHO || gate.gate_type() == IDLE) return unroll_wide_gate(gate);
    if (gate.gate_type() == ORACLE) {
        QSDecomposition synthesis;
        synthesis.keep_qubit_order = false;
        synthesis.two_qubit_decomposer = &TwoQubitBasisDecomposer::getInstance();
        return synthesis.synthesize_qcircuit(gate.matrix(true), sorted_qubits(gate), QSD, true).gate_operations(false);
    }
    return LinearDepthDecomposition().decompose(gate);
}

}  // namespace

QCircuit InitPass::unroll_quantum_circuit(const QCircuit& circuit) const {
    QCircuit result = circuit;
    result.clear();
    for (const QGate& gate : circuit.gate_operations(false)) {
        // Gates on at most two qubits, and barriers, are copied as they are; this matches the DAG
        // form's threshold.
        if (gate.qubits_num() <= 2 || gate.gate_type() == BARRIER) {
            result.append_gate(gate);
            continue;
        }
        for (const QGate& part : circuit_form_replacement(gate)) result.append_gate(part);
    }
    return result;
}

}  // namespace Vexil3
