#pragma once
// References for the basis-translation tests: random circuits over every
// translatable kind, the unitary of a gate list (the kinds 38..52 read as
// their one-qubit kind under one control), and program walks.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <set>
#include <vector>

#include "Core/QuantumCircuit/QProg.h"
#include "SynthesisTestSupport.h"
#include "Transpiler/BasicTranslationPass.h"

namespace translation_test {

using namespace Vexil3;
using synth_test::Dense;
using synth_test::distance_up_to_phase;

inline constexpr double kPi = std::numbers::pi;

// The one-qubit kind a controlled-kind tag stands for.
inline GateType base_kind(GateType kind) {
    static const GateType kBase[] = {Y, X1, Y1, Z1, H, T, S, static_cast<GateType>(12), RX, RY, RZ, RPHI, U1, U2, U3};
    return kind >= CONTROLLED_Y && kind <= CONTROLLED_U3 ? kBase[kind - CONTROLLED_Y] : kind;
}

// A gate as the gate model knows it: a controlled-kind tag back to its kind.
inline QGate model_gate(QGate gate) {
    gate.m_gate_type = base_kind(gate.gate_type());
    return gate;
}

// The unitary of the gates over qubits 0..n-1 (qubit 0 on bit 0); kinds
// from BARRIER on are skipped.
inline Dense unitary_of(const std::vector<QGate>& gates, size_t n) {
    std::vector<QGate> model;
    for (const QGate& gate : gates)
        if (gate.gate_type() < BARRIER) model.push_back(model_gate(gate));
    return synth_test::gates_unitary(model, synth_test::iota_qubits(n));
}

inline double angle(std::mt19937& rng) {
    static const double kSpecial[] = {0, kPi / 2, kPi, 3 * kPi / 2, 2 * kPi, -kPi / 2, 4 * kPi};
    if (rng() % 5 == 0) return kSpecial[rng() % std::size(kSpecial)];
    return std::uniform_real_distribution<double>(-2 * kPi, 2 * kPi)(rng);
}

inline std::vector<double> angles(std::mt19937& rng, size_t count) {
    std::vector<double> values;
    for (size_t k = 0; k < count; ++k) values.push_back(angle(rng));
    return values;
}

inline size_t parameter_count(GateType kind) {
    switch (kind) {
        case P: case RX: case RY: case RZ: case U1: case CP: case RXX: case RYY: case RZZ: case RZX: return 1;
        case RPHI: case U2: return 2;
        case U3: return 3;
        case U4: case CU: return 4;
        default: return 0;
    }
}

inline const std::vector<GateType> kOneQubitKinds{I, X, Y, Z, X1, Y1, Z1, H, T, S, P, RX, RY, RZ, RPHI, U1, U2, U3, U4};
inline const std::vector<GateType> kTwoQubitKinds{CNOT, CZ, CU, CP, RYY, RXX, RZZ, RZX, ISWAP, SQISWAP, SWAP};

struct CircuitOptions {
    bool oracles = true;     // ORACLE gates and controlled RPHI (their synthesis draws random factors)
    bool controlled = true;  // one-qubit kinds under one control
    bool daggers = true;
    bool cuts = false;       // barriers
};

// Random gates on n qubits over every translatable kind.
inline std::vector<QGate> random_circuit(std::mt19937& rng, size_t n, int count, CircuitOptions options = {}) {
    std::uniform_int_distribution<size_t> pick(0, n - 1);
    std::vector<QGate> gates;
    while (int(gates.size()) < count) {
        const size_t a = pick(rng);
        size_t b = pick(rng);
        while (b == a) b = pick(rng);
        const unsigned shape = rng() % 10;
        if (shape < 5) {
            const GateType kind = kOneQubitKinds[rng() % kOneQubitKinds.size()];
            gates.emplace_back(kind, std::vector<size_t>{a}, angles(rng, parameter_count(kind)));
        } else if (shape < 8) {
            const GateType kind = kTwoQubitKinds[rng() % kTwoQubitKinds.size()];
            gates.emplace_back(kind, std::vector<size_t>{a, b}, angles(rng, parameter_count(kind)));
        } else if (shape == 8 && options.controlled) {
            const GateType kind = kOneQubitKinds[1 + rng() % (kOneQubitKinds.size() - 1)];  // I has no rule under control
            if (kind == RPHI && !options.oracles) continue;
            gates.emplace_back(kind, std::vector<size_t>{a}, std::vector<size_t>{b}, angles(rng, parameter_count(kind)));
        } else if (shape == 9 && options.oracles) {
            gates.push_back(QOracle({a, b}, synth_test::haar_unitary(4, unsigned(rng()))));
        } else if (options.cuts) {
            gates.emplace_back(BARRIER, std::vector<size_t>{a, b}, std::vector<double>{});
        }
        if (options.daggers && rng() % 3 == 0 && !gates.empty() && gates.back().gate_type() < BARRIER)
            gates.back().dagger_in_place();
    }
    return gates;
}

// The gates with handle_control applied, as the merge operations expect them.
inline std::vector<QGate> handled(const BasicTranslationPass& pass, std::vector<QGate> gates) {
    for (QGate& gate : gates) pass.handle_control(gate);
    return gates;
}

inline std::set<GateType> kinds_of(const std::vector<QGate>& gates) {
    std::set<GateType> kinds;
    for (const QGate& gate : gates) kinds.insert(gate.gate_type());
    return kinds;
}

inline std::unordered_set<GateType> used_kinds(const std::vector<QGate>& gates) {
    std::unordered_set<GateType> kinds;
    for (const QGate& gate : gates) kinds.insert(gate.gate_type());
    return kinds;
}

// The largest qubit index of the gates (0 without gates).
inline size_t max_qubit_of(const std::vector<QGate>& gates) {
    size_t largest = 0;
    for (const QGate& gate : gates)
        for (const size_t q : gate.qubits()) largest = std::max(largest, q);
    return largest;
}

// The program's gates (measurements left out) and its measurements, in order.
inline std::vector<QGate> program_gates(const QProg& prog) {
    std::vector<QGate> gates;
    for (const QProgOp& op : prog.operation_list)
        if (const auto* gate = std::get_if<QGate>(&op)) gates.push_back(*gate);
    return gates;
}

inline std::vector<std::pair<size_t, size_t>> program_measures(const QProg& prog) {
    std::vector<std::pair<size_t, size_t>> measures;
    for (const QProgOp& op : prog.operation_list)
        if (const auto* measure = std::get_if<QMeasure>(&op)) measures.emplace_back(measure->get_qubit(), measure->get_cbit().index);
    return measures;
}

// The same gates: kinds, qubits, parameters and dagger flags.
inline void expect_same_gates(const std::vector<QGate>& actual, const std::vector<QGate>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < actual.size(); ++k) {
        EXPECT_EQ(actual[k].gate_type(), expected[k].gate_type()) << "gate " << k;
        EXPECT_EQ(actual[k].qubits(), expected[k].qubits()) << "gate " << k;
        EXPECT_EQ(actual[k].is_dagger(), expected[k].is_dagger()) << "gate " << k;
        ASSERT_EQ(actual[k].parameters().size(), expected[k].parameters().size()) << "gate " << k;
        for (size_t p = 0; p < actual[k].parameters().size(); ++p)
            EXPECT_NEAR(actual[k].parameters()[p], expected[k].parameters()[p], 1e-12) << "gate " << k;
    }
}

// A DAG translation of all the gates (2001 or more: threaded) gives the
// translation of all but the last (serial) followed by that of the last.
inline void expect_threaded_matches_serial(const std::vector<QGate>& gates,
                                           const std::function<void(DAGQCircuit&)>& translate) {
    auto translated = [&translate](std::vector<QGate> part) {
        DAGQCircuit dag;
        dag.add_vertices(part);
        translate(dag);
        return dag.gate_list();
    };
    std::vector<QGate> expected = translated({gates.begin(), gates.end() - 1});
    for (const QGate& gate : translated({gates.back()})) expected.push_back(gate);
    expect_same_gates(translated(gates), expected);
}

// Every output kind is basic or passes (BARRIER and later).
inline void expect_only_kinds(const std::vector<QGate>& gates, const std::vector<GateType>& basis) {
    for (const QGate& gate : gates)
        EXPECT_TRUE(gate.gate_type() >= BARRIER || std::count(basis.begin(), basis.end(), gate.gate_type()) != 0)
            << "kind " << int(gate.gate_type()) << " outside the basis";
}

}  // namespace translation_test
