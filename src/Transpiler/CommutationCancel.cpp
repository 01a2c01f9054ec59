// Cancellation of equal self-inverse gates across chains of commuting gates,
// with the commutation test and the keys it files nodes under.

#include <algorithm>
#include <complex>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include <Eigen/Core>
#include <unsupported/Eigen/KroneckerProduct>

#include "Transpiler/OptimizationPass.h"

namespace Vexil3 {

namespace {

// Kinds that take part in grouping.
const std::unordered_set<int>& cancellable_kinds() {
    // Only these kinds join commutation groups; any other kind on a wire closes that wire's open
    // group.
    static const std::unordered_set<int> kinds = {X, Y, Z, H, T, S, 12, P, RX, RY, RZ, U1, CNOT, CZ};
    return kinds;
}

// Kinds that group but are never filed: two of them need not cancel.
const std::unordered_set<int>& group_only_kinds() {
    // Every kind here is also in cancellable_kinds, so the kinds that are filed and can be removed
    // are X, Y, Z, H, CNOT and CZ.
    static const std::unordered_set<int> kinds = {U1, RX, RY, RZ, T, S, 12, P};
    return kinds;
}

bool contains(const std::unordered_set<int>& kinds, const QGate& gate) {
    return kinds.count(static_cast<int>(gate.gate_type())) != 0;
}

// The 2x2 matrix m of a one-qubit gate on `qubit` of the ascending pair (lo, hi).
Eigen::MatrixXcd on_pair(const Eigen::MatrixXcd& m, size_t qubit, size_t lo, size_t hi) {
    const Eigen::Matrix2cd id = Eigen::Matrix2cd::Identity();
    if (qubit == lo) return Eigen::kroneckerProduct(id, m);
    if (qubit == hi) return Eigen::kroneckerProduct(m, id);
    throw std::runtime_error("unitary_synthesis error");
}

std::pair<size_t, size_t> ascending(const std::vector<size_t>& pair) {
    return {std::min(pair[0], pair[1]), std::max(pair[0], pair[1])};
}

// s is tr(P^H Q) for P = xy and Q = yx; for unitaries of dimension d, |s| = d exactly when Q is P
// times a phase. Example: X and Z give Q = -P and |s| = 2, so they pass.
bool commute_up_to_phase(const Eigen::MatrixXcd& x, const Eigen::MatrixXcd& y) {
    if (x.rows() != y.rows() || x.cols() != y.cols())
        throw std::invalid_argument("Matrices A and B must have the same dimensions.");
    const Eigen::MatrixXcd p = x * y;
    const Eigen::MatrixXcd q = y * x;
    const std::complex<double> s = (p.conjugate().array() * q.array()).sum();
    return std::abs(1.0 - std::abs(s) / static_cast<double>(p.rows())) < 1e-8;
}

}  // namespace

bool OptimizationPass::check_commutation(const DAGQCircuit& dag, int first, int second, int /*unused*/) const {
    const QGate& a = dag.node(static_cast<size_t>(first)).gate;
    const QGate& b = dag.node(static_cast<size_t>(second)).gate;
    const std::vector<size_t> qa = a.qubits(), qb = b.qubits();
    // A gate with no qubits, or two gates on disjoint qubits, commute without any matrix check.
    if (qa.empty() || qb.empty()) return true;
    if (std::none_of(qa.begin(), qa.end(), [&](size_t q) { return std::count(qb.begin(), qb.end(), q) != 0; }))
        return true;
    if (qa.size() > 2 || qb.size() > 2)
        throw std::runtime_error("OptimizationPass::check_commutation only supports single and double gate");
    if (qa.size() == 1 && qb.size() == 1) return commute_up_to_phase(a.matrix(true), b.matrix(true));
    // Two two-qubit gates are compared only when they act on the same pair; sharing just one qubit
    // gives false.
    if (qa.size() == 2 && qb.size() == 2) {
        const bool same_pair = std::all_of(qa.begin(), qa.end(), [&](size_t q) {
            return std::count(qb.begin(), qb.end(), q) != 0;
        });
        return same_pair && commute_up_to_phase(a.matrix(true), b.matrix(true));
    }
    // With one gate of each width, the one-qubit matrix is lifted onto the wide gate's ascending
    // pair so that both matrices are 4x4 before the test.
    const QGate& wide = qa.size() == 2 ? a : b;
    const QGate& narrow = qa.size() == 2 ? b : a;
    const auto [lo, hi] = ascending(wide.qubits());
    const Eigen::MatrixXcd embedded = on_pair(narrow.matrix(true), narrow.qubits().front(), lo, hi);
    return qa.size() == 2 ? commute_up_to_phase(wide.matrix(true), embedded)
                          : commute_up_to_phase(embedded, wide.matrix(true));
}

std::string block_index_map_key(const std::string& name, int node, int qubit) {
    return name + std::to_string(node) + "qubit_wire" + std::to_string(qubit);
}

// Qubits follow the order of qubits(), so the same kind on a reordered qubit list gets another
// key. Example: H on qubit 3, group 1, partner -1 gives "Hq3,1,-1".
std::string cancellation_map_key(const QGate& gate, int /*unused*/, int group, int partner_group) {
    std::string key = gate.name();
    for (const size_t q : gate.qubits()) key.append("q").append(std::to_string(q));
    return key.append(",").append(std::to_string(group)).append(",").append(std::to_string(partner_group));
}

namespace {

// Groups of mutually commuting cancellable nodes on each wire, and the group
// position of every grouped node on every wire it touches.
struct Grouping {
    std::vector<std::vector<std::vector<size_t>>> groups;  // wire -> groups -> nodes
    std::unordered_map<std::string, int> position;          // block_index_map_key -> group
};

// Walks each wire's nodes in order with one open group, which closes when a non-cancellable node
// arrives or when a new node fails to commute with any member.
Grouping group_wires(const OptimizationPass& pass, const DAGQCircuit& dag) {
    const std::vector<std::list<size_t>> wires = dag.to_qubits_dag();
    Grouping grouping;
    grouping.groups.resize(wires.size());
    for (size_t wire = 0; wire < wires.size(); ++wire) {
        auto& closed = grouping.groups[wire];
        std::vector<size_t> current;
        for (const size_t node : wires[wire]) {
            const QGate& gate = dag.node(node).gate;
            if (!contains(cancellable_kinds(), gate)) {
                // The group is closed even when empty, so the group indices on the two sides of
                // such a node always differ.
                closed.push_back(std::move(current));
                current.clear();
                continue;
            }
            // A node joins only when it commutes with every node already in the group.
            const bool joins = std::all_of(current.begin(), current.end(), [&](size_t member) {
                return pass.check_commutation(dag, static_cast<int>(member), static_cast<int>(node), 0);
            });
            if (!joins) {
                closed.push_back(std::move(current));
                current.clear();
            }
            current.push_back(node);
            // Recorded after any close, so closed.size() is the open group's index. Example: X,
            // Measure, X on one wire puts the two Xs in groups 0 and 1, so they never cancel.
            grouping.position[block_index_map_key(gate.name(), static_cast<int>(node), static_cast<int>(wire))] =
                static_cast<int>(closed.size());
        }
        if (!current.empty()) closed.push_back(std::move(current));
    }
    return grouping;
}

}  // namespace

// Nodes filed under the same key are removed in pairs; the DAG is rebuilt only when a node was
// removed.
bool OptimizationPass::commutation_cancel(DAGQCircuit& dag) const {
    const Grouping grouping = group_wires(*this, dag);
    std::map<std::string, std::vector<size_t>> filed;
    for (size_t wire = 0; wire < grouping.groups.size(); ++wire) {
        const auto& groups = grouping.groups[wire];
        for (size_t j = 0; j < groups.size(); ++j)
            for (const size_t node : groups[j]) {
                const QGate& gate = dag.node(node).gate;
                const std::vector<size_t> qubits = gate.qubits();
                if (qubits.size() > 2) throw std::runtime_error("commutation_cancel: only support 1q_gate and 2q_gate");
                if (contains(group_only_kinds(), gate)) continue;
                const int group = static_cast<int>(j);
                if (qubits.size() == 1) {
                    filed[cancellation_map_key(gate, 0, group, -1)].push_back(node);
                } else if (qubits[0] == wire) {
                    const int partner = grouping.position.at(
                        block_index_map_key(gate.name(), static_cast<int>(node), static_cast<int>(qubits[1])));
                    filed[cancellation_map_key(gate, 0, group, partner)].push_back(node);
                }
            }
    }
    std::vector<size_t> removal;
    for (const auto& [key, nodes] : filed) {
        // An even count removes every node; an odd count keeps the first node filed and removes
        // the rest. Example: three equal H gates in one group lose the second and third.
        if (nodes.size() < 2) continue;
        removal.insert(removal.end(), nodes.begin() + (nodes.size() % 2 == 0 ? 0 : 1), nodes.end());
    }
    if (removal.empty()) return false;
    dag.remove_vertexs_need_build(removal);
    dag.build();
    return true;
}

}  // namespace Vexil3
