/*
 * Supplies random_gate for the simulator tests. It draws a kind, distinct qubits from a shuffled
 * pool, four angles in [-3, 3), up to two controls and a dagger flag. n must be at least the
 * target count, which is up to 5 for an oracle.
 */
#pragma once
// Random gates for the simulator tests.

#include <algorithm>
#include <numeric>
#include <random>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/GateType.h"
#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace circuit_test {

using namespace Vexil3;

// A random gate of any kind with a matrix, on distinct random qubits, with
// random controls and dagger flag.
inline QGate random_gate(std::mt19937& rng, size_t n) {
    static const GateType kinds[] = {P0, P1, I, X, Y, Z, X1, Y1, Z1, H, T, S, P, RX, RY, RZ, RPHI, U1, U2, U3, U4,
                                     P00, P11, CNOT, CZ, CU, CP, RYY, RXX, RZZ, RZX, ISWAP, SQISWAP, SWAP, TOFFOLI,
                                     ORACLE};
    const GateType type = kinds[rng() % std::size(kinds)];
    std::vector<size_t> pool(n);
    std::iota(pool.begin(), pool.end(), size_t{0});
    std::shuffle(pool.begin(), pool.end(), rng);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    const std::vector<double> params{angle(rng), angle(rng), angle(rng), angle(rng)};
    // ORACLE takes 1 to 5 targets, TOFFOLI 3, two-qubit kinds and P00 or P11 take 2, and every
    // other kind takes 1.
    const size_t targets = type == ORACLE ? 1 + rng() % 5 : type == TOFFOLI ? 3 : is_double_gate(type) || type == P00 || type == P11 ? 2 : 1;
    // At most min(2, n - targets) controls: with n = 3 and 2 targets, rng() % 2 gives 0 or 1, so
    // the pool is never overrun.
    const size_t controls = rng() % std::min<size_t>(3, n - targets + 1);
    // Targets and controls come from disjoint slices of the shuffled pool, so every qubit is
    // distinct.
    std::vector<size_t> t(pool.begin(), pool.begin() + targets);
    std::vector<size_t> c(pool.begin() + targets, pool.begin() + targets + controls);
    QGate gate = type == ORACLE ? QOracle(t, Eigen::MatrixXcd::Random(1 << targets, 1 << targets).householderQr().householderQ())
                                : QGate(type, t, params);
    gate.add_control_in_place(c);
    if (rng() % 2) gate.dagger_in_place();
    return gate;
}

}  // namespace circuit_test
