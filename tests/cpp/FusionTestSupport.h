#pragma once
// Random circuits over every gate kind with a unitary, and state comparisons
// for the fusion and block tests.

#include <random>
#include <vector>

#include <Eigen/Dense>

#include <gtest/gtest.h>

#include "CircuitTestSupport.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"
#include "Core/QuantumMachine/RandomSources.h"

namespace fusion_test {

using namespace Vexil3;
using Amplitudes = std::vector<std::complex<double>>;

struct KindWidth {
    GateType type;
    size_t targets;
};

inline const std::vector<KindWidth>& unitary_kinds() {
    static const std::vector<KindWidth> kinds = {
        {I, 1},    {X, 1},    {Y, 1},       {Z, 1},       {X1, 1},    {Y1, 1},   {Z1, 1},   {H, 1},
        {T, 1},    {S, 1},    {P, 1},       {RX, 1},      {RY, 1},    {RZ, 1},   {RPHI, 1}, {U1, 1},
        {U2, 1},   {U3, 1},   {U4, 1},      {CNOT, 2},    {CZ, 2},    {CU, 2},   {CP, 2},   {RXX, 2},
        {RYY, 2},  {RZZ, 2},  {RZX, 2},     {ISWAP, 2},   {SQISWAP, 2}, {SWAP, 2}, {TOFFOLI, 3}};
    return kinds;
}

// `count` distinct qubits below n.
inline std::vector<size_t> distinct_qubits(std::mt19937& rng, size_t n, size_t count) {
    std::vector<size_t> all(n);
    for (size_t q = 0; q < n; ++q) all[q] = q;
    std::shuffle(all.begin(), all.end(), rng);
    all.resize(count);
    return all;
}

// A gate of a random kind on random qubits, sometimes controlled or daggered.
inline QGate random_gate(std::mt19937& rng, size_t n, bool allow_controls = true) {
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    const auto& kinds = unitary_kinds();
    KindWidth kind = kinds[rng() % kinds.size()];
    while (kind.targets > n) kind = kinds[rng() % kinds.size()];
    const size_t controls = allow_controls && kind.targets < n && rng() % 6 == 0 ? 1 : 0;
    std::vector<size_t> qubits = distinct_qubits(rng, n, kind.targets + controls);
    const std::vector<size_t> targets(qubits.begin(), qubits.begin() + static_cast<long>(kind.targets));
    const std::vector<size_t> control(qubits.begin() + static_cast<long>(kind.targets), qubits.end());
    QGate gate(kind.type, targets, control, {angle(rng), angle(rng), angle(rng), angle(rng)});
    if (rng() % 4 == 0) gate.set_dagger(true);
    return gate;
}

// A circuit of about `gates` random gates with nested, daggered and
// controlled sub-circuits.
inline QCircuit random_nested_circuit(std::mt19937& rng, size_t n, size_t gates, int depth = 2) {
    QCircuit circuit;
    for (size_t k = 0; k < gates; ++k) {
        if (depth > 0 && rng() % 10 == 0) {
            QCircuit inner = random_nested_circuit(rng, n, 3, depth - 1);
            if (rng() % 2) inner.dagger_in_place();
            circuit.append_circuit(inner);
        } else {
            circuit.append_gate(random_gate(rng, n));
        }
    }
    return circuit;
}

inline Amplitudes random_state(std::mt19937& rng, size_t n) {
    std::normal_distribution<double> normal;
    Amplitudes state(size_t{1} << n);
    double norm = 0;
    for (auto& a : state) {
        a = {normal(rng), normal(rng)};
        norm += std::norm(a);
    }
    for (auto& a : state) a /= std::sqrt(norm);
    return state;
}

// The reference action of a gate list on a state (expanded gate matrices).
inline Amplitudes evolved(Amplitudes state, const std::vector<QGate>& gates) {
    for (const QGate& gate : gates) circuit_test::apply_reference(state, gate);
    return state;
}

inline double distance(const Amplitudes& a, const Amplitudes& b) {
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return a.size() == b.size() ? worst : 1e9;
}

inline size_t widest_gate(const std::vector<QGate>& gates) {
    size_t widest = 0;
    for (const QGate& gate : gates) widest = std::max(widest, gate.qubits_num());
    return widest;
}

// Gates before, between and after a mid-program measurement and a Kraus
// operation, all of them measured at the end.
inline QProg program_with_mid_measurement_and_kraus() {
    const Karus damping({1}, {{1, 0, 0, std::sqrt(0.6)}, {0, std::sqrt(0.4), 0, 0}});
    auto measure = [](size_t qubit, size_t bit) { return QMeasure(Qubit{qubit}, CBit{0, bit}); };
    QProg prog;
    prog.append(QGate(RY, {0}, {1.1})).append(QGate(CNOT, {0, 1}, {})).append(QGate(H, {2}, {}));
    prog.append(measure(0, 0)).append(QGate(H, {0}, {})).append(QGate(CNOT, {2, 0}, {})).append(damping);
    prog.append(QGate(RX, {1}, {0.7})).append(QGate(CZ, {1, 2}, {})).append(QGate(H, {1}, {}));
    prog.append(measure(0, 1)).append(measure(1, 2)).append(measure(2, 3));
    return prog;
}

// The two programs' counts over 10^4 seeded shots agree within 6 sigma of
// the pooled frequency of every outcome.
inline void expect_same_statistics(const QProg& a, const QProg& b) {
    constexpr size_t kShots = 10000;
    auto counts_of = [&](const QProg& p, std::uint64_t seed) {
        set_simulation_seed(seed);
        CPUQVM<double> machine;
        machine.run(p, kShots);
        clear_simulation_seed();
        return machine.result().m_counts;
    };
    auto first = counts_of(a, 11), second = counts_of(b, 12);
    for (const auto& [key, count] : first) second.try_emplace(key, 0);
    for (const auto& [key, count] : second) first.try_emplace(key, 0);
    for (const auto& [key, count] : first) {
        const double ca = double(count), cb = double(second.at(key));
        const double p = (ca + cb) / (2.0 * kShots);
        EXPECT_LE(std::abs(ca - cb), 6 * std::sqrt(2.0 * kShots * p * (1 - p)) + 1) << key;
    }
}

}  // namespace fusion_test
