// The fused gate of a block: its gates' unitaries multiplied together on a
// matrix-mode state-vector engine over the block's local qubits.

#include <algorithm>

#include "Core/QuantumCircuit/QCircuitFusion.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

using FlatMatrix = OCircuitFusion::FlatMatrix;

FlatMatrix transposed(const FlatMatrix& m, size_t d) {
    FlatMatrix t(m.size());
    for (size_t r = 0; r < d; ++r)
        for (size_t c = 0; c < d; ++c) t[c * d + r] = m[r * d + c];
    return t;
}

// M = G_m ... G_1 over local qubits 0..e-1 (local qubit k on bit k). Each gate
// enters with its full unitary over its qubits, controls and dagger applied,
// as the simulator applies it; barriers, echo and idle act as the identity.
Eigen::MatrixXcd block_product(const std::vector<QGate>& gates, size_t e) {
    QStateCPU<double> engine;
    engine.init_matrix_state(2 * e, {});
    for (auto gate = gates.rbegin(); gate != gates.rend(); ++gate) {
        if (gate->gate_type() >= BARRIER) continue;
        std::vector<size_t> qubits = gate->qubits();
        std::sort(qubits.begin(), qubits.end());
        const FlatMatrix g = OCircuitFusion::flatten_matrix(gate->matrix(true));
        if (qubits.size() == 1) {
            engine.single_qubit_gate_fusion(qubits[0], g);
        } else if (qubits.size() == 2) {
            engine.double_qubit_gate_fusion(qubits[0], qubits[1], g);
        } else {
            FlatMatrix t = transposed(g, size_t{1} << qubits.size());
            engine.apply_gate(qubits, t, false);
        }
    }
    const size_t d = size_t{1} << e;
    const auto& amplitudes = engine.current_state();
    Eigen::MatrixXcd a(d, d);
    for (size_t r = 0; r < d; ++r)
        for (size_t c = 0; c < d; ++c) a(r, c) = amplitudes[r * d + c];
    return a;
}

// The distinct qubits of the gates, ascending.
std::vector<size_t> block_qubits(const std::vector<QGate>& gates) {
    std::vector<size_t> qubits;
    for (const QGate& gate : gates)
        for (size_t q : gate.qubits()) qubits.push_back(q);
    std::sort(qubits.begin(), qubits.end());
    qubits.erase(std::unique(qubits.begin(), qubits.end()), qubits.end());
    return qubits;
}

// The gates renumbered onto local qubits (qubit v[k] becomes k), the fused
// gate built on them, and that gate put back on the block's qubits.
template <typename Build>
QGate build_on_local_qubits(std::vector<QGate>& gates, Build build) {
    const std::vector<size_t> v = block_qubits(gates);
    auto local = [&](size_t q) { return size_t(std::lower_bound(v.begin(), v.end(), q) - v.begin()); };
    for (QGate& gate : gates) {
        for (size_t& q : gate.m_targets) q = local(q);
        for (size_t& q : gate.m_controls) q = local(q);
    }
    std::vector<size_t> local_qubits(v.size());
    for (size_t k = 0; k < v.size(); ++k) local_qubits[k] = k;
    QGate fused = build(gates, local_qubits);
    for (size_t& q : fused.m_targets) q = v[q];
    return fused;
}

}  // namespace

// The cached lists are rebuilt from the first operation on the next query.
void mark_caches_stale(QProg& prog) {
    prog.quantum_register.cache_valid = false;
    prog.quantum_register.cached_op_count = 0;
    prog.classical_register.cache_valid = false;
}

FlatMatrix OCircuitFusion::flatten_matrix(const Eigen::MatrixXcd& m) {
    FlatMatrix flat(static_cast<size_t>(m.size()));
    for (Eigen::Index r = 0; r < m.rows(); ++r)
        for (Eigen::Index c = 0; c < m.cols(); ++c) flat[static_cast<size_t>(r * m.cols() + c)] = m(r, c);
    return flat;
}

QGate OCircuitFusion::generate_operation_internal(const std::vector<QGate>& gates,
                                                  const std::vector<size_t>& local_qubits,
                                                  std::vector<size_t>& qubits) const {
    if (local_qubits.size() != 1) return generate_oracle_gate(gates, local_qubits, qubits);
    return make_u4_gate(0, block_product(gates, 1));
}

QGate OCircuitFusion::generate_oracle_gate(const std::vector<QGate>& gates, const std::vector<size_t>& local_qubits,
                                           std::vector<size_t>&) const {
    return QOracle(local_qubits, block_product(gates, local_qubits.size()));
}

QGate OCircuitFusion::generate_operation1(std::vector<QGate>& gates, std::vector<size_t>& qubits) const {
    return build_on_local_qubits(gates, [&](const std::vector<QGate>& local, const std::vector<size_t>& local_qubits) {
        return local_qubits.size() <= 2 ? generate_operation_internal(local, local_qubits, qubits)
                                        : generate_oracle_gate(local, local_qubits, qubits);
    });
}

QGate OCircuitFusion::generate_block_gate(QProg& prog, const std::vector<size_t>& positions,
                                          std::vector<size_t>& qubits) const {
    std::vector<size_t> ordered = positions;
    std::sort(ordered.begin(), ordered.end());
    std::vector<QGate> gates;
    for (size_t position : ordered) gates.push_back(gate_node_ref(prog, position));
    return generate_operation1(gates, qubits);
}

void OCircuitFusion::insert_gate(QProg& prog, size_t index, const QGate& gate) const {
    if (index > prog.operation_list.size()) throw std::out_of_range("Insert error : index out of range");
    prog.operation_list.insert(prog.operation_list.begin() + static_cast<std::ptrdiff_t>(index), QProgOp(gate));
    mark_caches_stale(prog);
}

void OCircuitFusion::erase_operation(QProg& prog, size_t index) const {
    if (index >= prog.operation_list.size()) throw std::out_of_range("Erase error : index out of range");
    prog.operation_list.erase(prog.operation_list.begin() + static_cast<std::ptrdiff_t>(index));
    mark_caches_stale(prog);
}

QGate& OCircuitFusion::gate_node_ref(QProg& prog, size_t index) const {
    QGate* gate = index < prog.operation_list.size() ? std::get_if<QGate>(&prog.operation_list[index]) : nullptr;
    if (gate == nullptr) VEXIL3_REPORT_ERROR("gate_node_ref", "get gate node ref error.");
    return *gate;
}

}  // namespace Vexil3
