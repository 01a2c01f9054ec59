#pragma once
// Chips, circuits and independent checks for the layout and routing tests:
// a routed circuit is undone SWAP by SWAP to recover its initial layout, and
// compared with its input on a random state with the two layouts applied.

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ChipTopologies.h"
#include "CircuitTestSupport.h"
#include "Transpiler/DAGQCircuit.h"
#include "Transpiler/TranspilationPass.h"

namespace routing_test {

using namespace Vexil3;
using namespace chip_topologies;
using Mapping = std::unordered_map<int, int>;

inline TranspilationParameter parameter(const Topology& topology, const std::string& method = "decay") {
    return TranspilationParameter(topology, "default", "default", method, "default", "default", "default", 1, {});
}

// Random one- and two-qubit gates on qubits 0 .. n-1; two-qubit gates make
// up about half; with `barriers`, some two-qubit barriers too.
inline std::vector<QGate> random_gates(std::mt19937& rng, size_t n, int count, bool barriers = false) {
    std::uniform_int_distribution<size_t> pick(0, n - 1);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    std::vector<QGate> gates;
    for (int k = 0; k < count; ++k) {
        const size_t a = pick(rng);
        size_t b = pick(rng);
        while (b == a) b = pick(rng);
        switch (rng() % (barriers ? 7 : 6)) {
            case 0: gates.emplace_back(H, std::vector<size_t>{a}, std::vector<double>{}); break;
            case 1: gates.emplace_back(RZ, std::vector<size_t>{a}, std::vector<double>{angle(rng)}); break;
            case 2: gates.emplace_back(U3, std::vector<size_t>{a}, std::vector<double>{angle(rng), 0.2, 0.4}); break;
            case 3: gates.emplace_back(CNOT, std::vector<size_t>{a, b}, std::vector<double>{}); break;
            case 4: gates.emplace_back(CZ, std::vector<size_t>{a, b}, std::vector<double>{}); break;
            case 5: gates.emplace_back(RY, std::vector<size_t>{a}, std::vector<size_t>{b}, std::vector<double>{angle(rng)}); break;
            default: gates.emplace_back(BARRIER, std::vector<size_t>{a, b}, std::vector<double>{}); break;
        }
    }
    return gates;
}

inline DAGQCircuit dag_of(const std::vector<QGate>& gates, const Mapping& mapping = {}) {
    DAGQCircuit dag;
    dag.add_vertices(gates);
    dag.m_init_mapping = mapping;
    return dag;
}

inline std::vector<int> sorted_vertices(const DAG& chip) { return {chip.m_vertices.begin(), chip.m_vertices.end()}; }

inline bool is_swap(const QGate& gate) { return gate.gate_type() == SWAP; }

inline size_t swap_count(const std::vector<QGate>& gates) {
    return size_t(std::count_if(gates.begin(), gates.end(), is_swap));
}

// The layout before the first gate: the final mapping with every SWAP taken
// back, last first.
inline Mapping undo_swaps(const std::vector<QGate>& routed, const Mapping& final_mapping) {
    std::map<size_t, int> holder;  // physical -> logical
    for (const auto& [logical, physical] : final_mapping) holder[size_t(physical)] = logical;
    for (auto gate = routed.rbegin(); gate != routed.rend(); ++gate) {
        if (!is_swap(*gate)) continue;
        const auto qubits = gate->qubits();
        std::swap(holder[qubits[0]], holder[qubits[1]]);
    }
    Mapping initial;
    for (const auto& [physical, logical] : holder) initial[logical] = int(physical);
    return initial;
}

inline void expect_on_chip_edges(const std::vector<QGate>& routed, const DAG& chip) {
    for (const QGate& gate : routed) {
        const auto qubits = gate.qubits();
        if (qubits.size() != 2) continue;
        EXPECT_EQ(chip.m_distances[qubits[0]][qubits[1]], 1) << gate.name() << " on " << qubits[0] << ", " << qubits[1];
    }
}

// The mapping is a bijection between its keys and the chip's vertices.
inline void expect_onto_chip(const Mapping& mapping, const DAG& chip) {
    std::set<int> values;
    for (const auto& [logical, physical] : mapping) values.insert(physical);
    EXPECT_EQ(values.size(), mapping.size());
    EXPECT_EQ(values, chip.m_vertices);
}

// A gate written with its logical qubits, for comparing wires.
inline std::string describe(const QGate& gate) {
    std::string text = gate.name() + (gate.is_dagger() ? "+" : "") + " c";
    for (const size_t q : gate.m_controls) text += " " + std::to_string(q);
    text += " t";
    for (const size_t q : gate.m_targets) text += " " + std::to_string(q);
    for (const double p : gate.m_parameters) text += " " + std::to_string(p);
    return text;
}

// The gate sequence of every logical wire, barriers aside.
inline std::map<size_t, std::vector<std::string>> wires(const std::vector<QGate>& gates) {
    std::map<size_t, std::vector<std::string>> result;
    for (const QGate& gate : gates) {
        if (gate.gate_type() == BARRIER) continue;
        for (const size_t q : gate.qubits()) result[q].push_back(describe(gate));
    }
    return result;
}

// The routed gates back on logical qubits: each SWAP moves the labels of its
// two wires and is dropped.
inline std::vector<QGate> deroute(const std::vector<QGate>& routed, const Mapping& initial) {
    std::map<size_t, size_t> logical;  // physical -> logical
    for (const auto& [l, p] : initial) logical[size_t(p)] = size_t(l);
    std::vector<QGate> gates;
    for (const QGate& gate : routed) {
        const auto qubits = gate.qubits();
        if (is_swap(gate)) {
            std::swap(logical[qubits[0]], logical[qubits[1]]);
            continue;
        }
        QGate back = gate;
        for (size_t& q : back.m_targets) q = logical.at(q);
        for (size_t& q : back.m_controls) q = logical.at(q);
        gates.push_back(back);
    }
    return gates;
}

using State = std::vector<std::complex<double>>;

// The state on `positions.size()` bits whose bit positions[k] carries bit k
// of `logical`; every other bit is 0.
inline State place(const State& logical, const std::vector<size_t>& positions, size_t bits) {
    State placed(size_t{1} << bits, 0.0);
    for (size_t x = 0; x < logical.size(); ++x) {
        size_t y = 0;
        for (size_t k = 0; k < positions.size(); ++k) y |= ((x >> k) & 1) << positions[k];
        placed[y] = logical[x];
    }
    return placed;
}

inline QGate relabelled(const QGate& gate, const std::map<size_t, size_t>& compact) {
    QGate copy = gate;
    for (size_t& q : copy.m_targets) q = compact.at(q);
    for (size_t& q : copy.m_controls) q = compact.at(q);
    return copy;
}

inline bool acts(const QGate& gate) { return gate.gate_type() != BARRIER; }

// Input and routed circuit act alike: a random state of the used logical
// qubits, placed by the initial layout and run through the routed gates,
// equals the same state run through the input and placed by the final layout.
inline void expect_same_action(const std::vector<QGate>& input, const std::vector<QGate>& routed,
                               const Mapping& initial, const Mapping& final_mapping, unsigned seed) {
    std::map<size_t, size_t> logical, physical;  // qubit -> compact bit
    for (const QGate& gate : input)
        for (const size_t q : gate.qubits()) logical.emplace(q, 0);
    for (const QGate& gate : routed)
        for (const size_t q : gate.qubits()) physical.emplace(q, 0);
    for (const auto& [l, unused] : logical) {
        physical.emplace(size_t(initial.at(int(l))), 0);
        physical.emplace(size_t(final_mapping.at(int(l))), 0);
    }
    size_t next = 0;
    for (auto& entry : logical) entry.second = next++;
    next = 0;
    for (auto& entry : physical) entry.second = next++;
    ASSERT_LE(physical.size(), 18u) << "too many wires to simulate";

    std::mt19937 rng(seed);
    std::normal_distribution<double> normal;
    State psi(size_t{1} << logical.size());
    for (auto& amplitude : psi) amplitude = {normal(rng), normal(rng)};

    std::vector<size_t> at_start, at_end;
    for (const auto& [l, unused] : logical) {
        at_start.push_back(physical.at(size_t(initial.at(int(l)))));
        at_end.push_back(physical.at(size_t(final_mapping.at(int(l)))));
    }
    State routed_state = place(psi, at_start, physical.size());
    for (const QGate& gate : routed)
        if (acts(gate)) circuit_test::apply_reference(routed_state, relabelled(gate, physical));
    State input_state = psi;
    for (const QGate& gate : input)
        if (acts(gate)) circuit_test::apply_reference(input_state, relabelled(gate, logical));
    const State expected = place(input_state, at_end, physical.size());
    double error = 0;
    for (size_t i = 0; i < expected.size(); ++i) error = std::max(error, std::abs(expected[i] - routed_state[i]));
    EXPECT_LT(error, 1e-9);
}

}  // namespace routing_test
