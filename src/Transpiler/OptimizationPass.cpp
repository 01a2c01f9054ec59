// The optimisation pass by level, pair cancellation, rotation merging and
// one-qubit fusion.

#include <algorithm>
#include <set>
#include <stdexcept>

#include <Eigen/Core>

#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "Transpiler/OptimizationPass.h"

namespace Vexil3 {

// pre_pass is set only for a pass named "pre". At level 2 it skips both the routed-DAG check and
// dag.build().
OptimizationPass::OptimizationPass(const std::string& name, int option)
    : TranspilationPass(name, option), pre_pass(name == "pre") {}

// Level 0 leaves the DAG unchanged. Level 1 cancels CNOT pairs and then fuses one-qubit runs.
// Level 2 synthesises, and any other level throws.
void OptimizationPass::operate(DAGQCircuit& dag, const TranspilationParameter& param) const {
    switch (param.optimization_level) {
        case 0:
            return;
        case 1:
            remove_cx(dag);
            merge_q1_gate(dag);
            return;
        case 2:
            // A routed DAG (mapped, mapping handed over) is left as it is.
            if (!pre_pass) {
                if (dag.m_is_mapped && dag.m_init_mapping.empty()) return;
                dag.build();
            }
            // Runs unitary_synthesis repeatedly until it returns false.
            while (unitary_synthesis(dag)) {
            }
            return;
        default:
            throw std::runtime_error("optimization_level only supports 0,1,2");
    }
}

// Always throws; only the DAG overload does any work.
DAGQCircuit OptimizationPass::operate(const QCircuit& /*circuit*/, const TranspilationParameter& /*param*/) const {
    throw std::runtime_error(
        "OptimizationPass::operate(const QCircuit& circuit, const TranspilationParameter& param) is an "
        "unimplemented function");
}

namespace {

// The first `length` qubits of a gate: what makes two nodes of a run equal.
std::vector<size_t> key_of(const QGate& gate, size_t length) {
    // The key is the gate's qubits in their listed order, cut to at most `length` entries. A gate
    // with fewer qubits keeps all of them.
    std::vector<size_t> qubits = gate.qubits();
    qubits.resize(std::min(length, qubits.size()));
    return qubits;
}

// Groups of consecutive nodes of a run with the same key.
std::vector<std::vector<size_t>> groups_of(const DAGQCircuit& dag, const std::vector<int>& run, size_t key_length) {
    // Only adjacent nodes are grouped. Run keys a, a, b, a give the groups {a, a}, {b}, {a}, so
    // equal keys separated by another key stay apart.
    std::vector<std::vector<size_t>> groups;
    std::vector<size_t> last_key;
    for (const int index : run) {
        const auto node = static_cast<size_t>(index);
        std::vector<size_t> key = key_of(dag.node(node).gate, key_length);
        if (groups.empty() || key != last_key) groups.emplace_back();
        groups.back().push_back(node);
        last_key = std::move(key);
    }
    return groups;
}

void remove_in_ascending_order(DAGQCircuit& dag, std::vector<size_t> removal) {
    std::sort(removal.begin(), removal.end());
    for (const size_t index : removal) dag.remove_vertex(index);
}

double signed_angle(const QGate& gate) {
    // A daggered rotation counts with its angle negated, so RZ(0.3) with dagger counts as -0.3.
    const double angle = gate.parameters().at(0);
    return gate.is_dagger() ? -angle : angle;
}

// Gates that a one-qubit product absorbs: unitary one-qubit kinds. Gates
// that only mark time or read out (BARRIER and later kinds) and the
// projectors end the run and stay.
bool absorbable(const QGate& gate) {
    const GateType type = gate.gate_type();
    return gate.qubits_num() == 1 && type < BARRIER && type != P0 && type != P1;
}

// The one-qubit fusion shared by both forms.
std::vector<QGate> fuse_one_qubit_runs(const std::vector<QGate>& gates, size_t max_qubit, bool drop_identity) {
    // One accumulated 2x2 product per qubit index 0..max_qubit. pending marks qubits whose run has
    // absorbed at least one gate.
    std::vector<Eigen::Matrix2cd> product(max_qubit + 1, Eigen::Matrix2cd::Identity());
    std::vector<char> pending(max_qubit + 1, 0);
    std::vector<QGate> result;
    result.reserve(gates.size());
    auto flush = [&](size_t q) {
        // When drop_identity is set, a run whose product is the identity up to phase emits
        // nothing, for example two H gates in a row.
        if (pending[q] && !(drop_identity && is_identity_up_to_phase(product[q])))
            result.push_back(make_u4_gate(q, product[q]));
        product[q].setIdentity();
        pending[q] = 0;
    };
    for (const QGate& gate : gates) {
        const std::vector<size_t> qubits = gate.qubits();
        // Every qubit is checked against max_qubit before that gate is used.
        for (const size_t q : qubits)
            if (q > max_qubit)
                throw std::runtime_error("OptimizationPass::merge_q1_gate: qubit " + std::to_string(q) +
                                         " above the largest qubit " + std::to_string(max_qubit) + ".");
        if (absorbable(gate)) {
            const size_t q = qubits.front();
            // Left-multiplying puts the later gate after the earlier ones: g1 then g2 accumulates
            // as g2 * g1.
            product[q] = Eigen::Matrix2cd(gate.matrix(true)) * product[q];
            pending[q] = 1;
            continue;
        }
        // Other gates first flush the runs on all their qubits, so the fused U4 gates come before
        // them and the order on each wire holds.
        for (const size_t q : qubits) flush(q);
        result.push_back(gate);
    }
    // Runs still open at the end are emitted last, in ascending qubit order.
    for (size_t q = 0; q <= max_qubit; ++q) flush(q);
    return result;
}

size_t largest_qubit(const std::vector<QGate>& gates) {
    // A list whose gates have no qubits yields 0.
    size_t largest = 0;
    for (const QGate& gate : gates)
        for (const size_t q : gate.qubits()) largest = std::max(largest, q);
    return largest;
}

}  // namespace

void OptimizationPass::remove_pairs(DAGQCircuit& dag, GateType kind, size_t key_length) const {
    std::vector<size_t> removal;
    for (const auto& run : dag.collect_runs(std::set<GateType>{kind}))
        for (const auto& group : groups_of(dag, run, key_length)) {
            if (group.size() < 2) continue;
            // An even group cancels completely. An odd group keeps its first node, so three equal
            // CNOTs leave only the first.
            const size_t first = group.size() % 2 == 0 ? 0 : 1;
            removal.insert(removal.end(), group.begin() + static_cast<std::ptrdiff_t>(first), group.end());
        }
    remove_in_ascending_order(dag, std::move(removal));
}

// Key length 2: CNOTs cancel only when their first two qubits match in the same order.
void OptimizationPass::remove_cx(DAGQCircuit& dag) const { remove_pairs(dag, CNOT, 2); }

void OptimizationPass::remove_h(DAGQCircuit& dag) const { remove_pairs(dag, H, 1); }

void OptimizationPass::merge_rotation(DAGQCircuit& dag, GateType kind) const {
    std::vector<size_t> removal;
    for (const auto& run : dag.collect_runs(std::set<GateType>{kind}))
        for (const auto& group : groups_of(dag, run, 1)) {
            if (group.size() < 2) continue;
            // The first node of each group takes the sum of signed angles, with its dagger cleared
            // because the sign is already folded in; the rest are removed. For example, RZ(0.2)
            // followed by RZ(0.3) with dagger becomes RZ(-0.1).
            QGate& first = dag.node(group.front()).gate;
            double total = signed_angle(first);
            for (size_t i = 1; i < group.size(); ++i) {
                total += signed_angle(dag.node(group[i]).gate);
                removal.push_back(group[i]);
            }
            first.m_parameters = {total};
            first.set_dagger(false);
        }
    dag.m_circuit_dirty = true;
    remove_in_ascending_order(dag, std::move(removal));
}

void OptimizationPass::merge_rx(DAGQCircuit& dag) const { merge_rotation(dag, RX); }

void OptimizationPass::merge_ry(DAGQCircuit& dag) const { merge_rotation(dag, RY); }

void OptimizationPass::merge_rz(DAGQCircuit& dag) const { merge_rotation(dag, RZ); }

void OptimizationPass::merge_q1_gate(DAGQCircuit& dag) const {
    const std::vector<QGate> gates = dag.gate_list();
    // An empty DAG returns at once and is not cleared or rebuilt.
    if (gates.empty()) return;
    const std::vector<QGate> fused = fuse_one_qubit_runs(gates, largest_qubit(gates), true);
    // The DAG is cleared and refilled from the fused list, with identity runs dropped.
    dag.clear();
    dag.add_vertices(fused);
}

// The list form keeps identity runs as U4 gates, and the caller's max_qubit bounds the qubits; a
// larger qubit throws.
std::vector<QGate> OptimizationPass::merge_q1_gate(const std::vector<QGate>& gates, size_t max_qubit) const {
    return fuse_one_qubit_runs(gates, max_qubit, false);
}

}  // namespace Vexil3
