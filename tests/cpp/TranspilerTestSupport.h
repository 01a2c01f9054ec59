#pragma once
// Helpers for the transpiler tests: random gate lists, a per-wire reference
// for the edges of a DAG, reachability and a structural check of a DAG.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "Transpiler/DAGQCircuit.h"

namespace transpiler_test {

using namespace Vexil3;
using Edge = std::pair<int, int>;

inline QGate gate1(GateType type, size_t q) { return QGate(type, std::vector<size_t>{q}, std::vector<double>{}); }
inline QGate cnot(size_t control, size_t target) {
    return QGate(CNOT, std::vector<size_t>{control, target}, std::vector<double>{});
}
inline QGate measure(size_t q, size_t bit) { return QGate(Measure, std::vector<size_t>{q}, {double(bit)}); }

// Random one- and two-qubit gates on n qubits (two-qubit gates as CNOT,
// CZ, SWAP or a controlled H); with `cuts`, also measurements and barriers.
inline std::vector<QGate> random_gates(std::mt19937& rng, size_t n, int count, bool cuts) {
    std::uniform_int_distribution<size_t> pick(0, n - 1);
    std::vector<QGate> gates;
    for (int k = 0; k < count; ++k) {
        const size_t a = pick(rng);
        size_t b = pick(rng);
        while (b == a) b = pick(rng);
        switch (rng() % (cuts ? 8 : 6)) {
            case 0: gates.emplace_back(H, std::vector<size_t>{a}, std::vector<double>{}); break;
            case 1: gates.emplace_back(RZ, std::vector<size_t>{a}, std::vector<double>{0.3}); break;
            case 2: gates.emplace_back(CNOT, std::vector<size_t>{a, b}, std::vector<double>{}); break;
            case 3: gates.emplace_back(CZ, std::vector<size_t>{a, b}, std::vector<double>{}); break;
            case 4: gates.emplace_back(SWAP, std::vector<size_t>{a, b}, std::vector<double>{}); break;
            case 5: gates.emplace_back(H, std::vector<size_t>{a}, std::vector<size_t>{b}, std::vector<double>{}); break;
            case 6: gates.emplace_back(Measure, std::vector<size_t>{a}, std::vector<double>{double(a)}); break;
            default: gates.emplace_back(BARRIER, std::vector<size_t>{a, b}, std::vector<double>{}); break;
        }
    }
    return gates;
}

inline QCircuit circuit_of(const std::vector<QGate>& gates) {
    QCircuit circuit;
    for (const QGate& gate : gates) circuit.append_gate(gate);
    return circuit;
}

inline DAGQCircuit built_dag(const std::vector<QGate>& gates) {
    DAGQCircuit dag;
    dag.add_vertices(gates);
    dag.build();
    return dag;
}

// The edges a wire-by-wire scan gives, gate k being node k: each gate is
// joined once to every distinct last node of its qubits; a barrier-like
// gate gets no edge and ends the wires of its own qubits only.
inline std::vector<Edge> scanned_edges(const std::vector<QGate>& gates) {
    std::map<size_t, int> last;
    std::vector<Edge> edges;
    for (int k = 0; k < int(gates.size()); ++k) {
        const auto qubits = gates[size_t(k)].qubits();
        if (gates[size_t(k)].gate_type() >= BARRIER) {
            for (const size_t q : qubits) last.erase(q);
            continue;
        }
        std::set<int> sources;
        for (const size_t q : qubits)
            if (last.count(q)) sources.insert(last[q]);
        for (const int source : sources) edges.emplace_back(source, k);
        for (const size_t q : qubits) last[q] = k;
    }
    std::sort(edges.begin(), edges.end());
    return edges;
}

// Walking the nodes in circuit order, every gate stands in a later layer
// than the previous gate on each of its qubits, unless a barrier-like node
// on that qubit stands between them.
inline void expect_layers_keep_wire_order(const DAGQCircuit& dag) {
    std::map<size_t, size_t> layer_of;
    const auto layers = dag.layers();
    for (size_t l = 0; l < layers.size(); ++l)
        for (const int node : layers[l]) layer_of.emplace(size_t(node), l);
    ASSERT_EQ(layer_of.size(), dag.get_num_gates());
    std::map<size_t, size_t> last;  // qubit -> previous gate on it since the last cut
    for (const DAGNode& node : dag.m_nodes) {
        for (const size_t q : node.gate.qubits()) {
            if (node.gate.gate_type() >= BARRIER) {
                last.erase(q);
                continue;
            }
            const auto found = last.find(q);
            if (found != last.end())
                EXPECT_LT(layer_of.at(found->second), layer_of.at(node.index))
                    << "node " << found->second << " before node " << node.index << " on qubit " << q;
            last[q] = node.index;
        }
    }
}

inline std::vector<Edge> sorted_edges(const DAGQCircuit& dag) {
    std::vector<Edge> edges = dag.edges();
    std::sort(edges.begin(), edges.end());
    return edges;
}

inline bool reaches(const DAGQCircuit& dag, size_t from, size_t to) {
    std::vector<const DAGNode*> stack{dag.m_node_table[from]};
    std::set<const DAGNode*> seen;
    while (!stack.empty()) {
        const DAGNode* node = stack.back();
        stack.pop_back();
        if (node->index == to) return true;
        for (const DAGNode* post : node->post_nodes)
            if (seen.insert(post).second) stack.push_back(post);
    }
    return false;
}

// The list, the table and the indices agree, and every edge is stored on
// both of its ends between live nodes.
inline void expect_consistent(const DAGQCircuit& dag) {
    EXPECT_EQ(dag.m_node_table.size(), dag.m_next_index);
    const auto live = std::count_if(dag.m_node_table.begin(), dag.m_node_table.end(), [](auto p) { return p; });
    EXPECT_EQ(size_t(live), dag.m_nodes.size());
    for (const DAGNode& node : dag.m_nodes) {
        ASSERT_LT(node.index, dag.m_node_table.size());
        EXPECT_EQ(dag.m_node_table[node.index], &node);
        for (const DAGNode* pre : node.pre_nodes) {
            EXPECT_EQ(dag.m_node_table[pre->index], pre);
            EXPECT_EQ(std::count(pre->post_nodes.begin(), pre->post_nodes.end(), &node),
                      std::count(node.pre_nodes.begin(), node.pre_nodes.end(), pre));
        }
    }
}

// Position of every live node in list order, by index.
inline std::map<size_t, size_t> positions(const DAGQCircuit& dag) {
    std::map<size_t, size_t> position;
    for (const DAGNode& node : dag.m_nodes) position.emplace(node.index, position.size());
    return position;
}

inline std::vector<GateType> kinds(const std::vector<QGate>& gates) {
    std::vector<GateType> result;
    for (const QGate& gate : gates) result.push_back(gate.gate_type());
    return result;
}

}  // namespace transpiler_test
