#pragma once
// Programs and independent checks for the transpile pipeline tests: the
// distribution of the classical bits computed from final states, and the
// structural checks of a transpiled program.

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "ChipTopologies.h"
#include "CircuitTestSupport.h"
#include "RoutingTestSupport.h"
#include "Core/QuantumCircuit/QProg.h"

namespace pipeline_test {

using namespace Vexil3;
using namespace chip_topologies;

// The text of the std::runtime_error the call throws, "no error" without one.
template <typename Call>
std::string error_of(Call&& call) {
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

struct FlatProgram {
    std::vector<QGate> gates;
    std::vector<QMeasure> measures;
};

inline FlatProgram flat(const QProg& prog) {
    FlatProgram out;
    for (const QProgOp& operation : prog.flatten_operations()) {
        if (const auto* gate = std::get_if<QGate>(&operation)) out.gates.push_back(*gate);
        if (const auto* measure = std::get_if<QMeasure>(&operation)) out.measures.push_back(*measure);
    }
    return out;
}

inline QGate random_u3(std::mt19937& rng, size_t q) {
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    return QGate(U3, {q}, {angle(rng), angle(rng), angle(rng)});
}

// Random gates on n qubits with some three-qubit gates for the unrolling;
// with `measured`, framed by random one-qubit layers and ending with the
// measurement of every qubit q into bit q.
inline QProg random_program(std::mt19937& rng, size_t n, int count, bool measured) {
    QProg prog;
    if (measured)
        for (size_t q = 0; q < n; ++q) prog.append(random_u3(rng, q));
    std::vector<QGate> gates = routing_test::random_gates(rng, n, count);
    if (n >= 3) {
        std::vector<size_t> order(n);
        std::iota(order.begin(), order.end(), size_t{0});
        std::shuffle(order.begin(), order.end(), rng);
        gates.insert(gates.begin() + long(rng() % gates.size()), QGate(TOFFOLI, {order[0], order[1], order[2]}, {}));
        gates.insert(gates.begin() + long(rng() % gates.size()),
                     QGate(RY, std::vector<size_t>{order[0]}, std::vector<size_t>{order[1], order[2]}, {0.7}));
    }
    for (const QGate& gate : gates) prog.append(gate);
    if (measured) {
        for (size_t q = 0; q < n; ++q) prog.append(random_u3(rng, q));
        for (size_t q = 0; q < n; ++q) prog.append(QMeasure(Qubit{q}, CBit{0, q}));
    }
    return prog;
}

// Probability of every value of the classical bits, from the final state of
// the program's gates on its used qubits renumbered 0, 1, ...
inline std::map<size_t, double> outcome_distribution(const QProg& prog) {
    const FlatProgram program = flat(prog);
    std::set<size_t> used;
    for (const QGate& gate : program.gates)
        for (const size_t q : gate.qubits()) used.insert(q);
    for (const QMeasure& measure : program.measures) used.insert(measure.get_qubit());
    std::map<size_t, size_t> compact;
    for (const size_t q : used) compact.emplace(q, compact.size());
    std::vector<std::complex<double>> state(size_t{1} << used.size());
    state[0] = 1;
    for (QGate gate : program.gates) {
        for (size_t& q : gate.m_targets) q = compact.at(q);
        for (size_t& q : gate.m_controls) q = compact.at(q);
        circuit_test::apply_reference(state, gate);
    }
    std::map<size_t, double> distribution;
    for (size_t i = 0; i < state.size(); ++i) {
        size_t key = 0;
        for (const QMeasure& measure : program.measures)
            if ((i >> compact.at(measure.get_qubit())) & 1) key |= size_t{1} << measure.get_cbit().index;
        distribution[key] += std::norm(state[i]);
    }
    return distribution;
}

inline void expect_same_distribution(const std::map<size_t, double>& a, const std::map<size_t, double>& b) {
    std::set<size_t> keys;
    for (const auto& entry : a) keys.insert(entry.first);
    for (const auto& entry : b) keys.insert(entry.first);
    for (const size_t key : keys) {
        const double pa = a.count(key) ? a.at(key) : 0.0, pb = b.count(key) ? b.at(key) : 0.0;
        EXPECT_NEAR(pa, pb, 1e-9) << "outcome " << key;
    }
}

// Every two-qubit gate on a coupling edge, no gate on three or more qubits.
inline void expect_on_edges(const std::vector<QGate>& gates, const Topology& topology) {
    std::set<std::pair<size_t, size_t>> edges;
    for (const auto& edge : topology) {
        edges.emplace(size_t(edge[0]), size_t(edge[1]));
        edges.emplace(size_t(edge[1]), size_t(edge[0]));
    }
    for (const QGate& gate : gates) {
        const auto qubits = gate.qubits();
        ASSERT_LE(qubits.size(), 2u) << gate.name();
        if (qubits.size() == 2 && gate.gate_type() != BARRIER)
            EXPECT_TRUE(edges.count({qubits[0], qubits[1]})) << gate.name() << " on " << qubits[0] << "," << qubits[1];
    }
}

}  // namespace pipeline_test
