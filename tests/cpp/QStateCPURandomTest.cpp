// Random gate sequences over every kernel kind, checked against the dense
// reference of QStateCPUReference.h in both precisions.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "QStateCPUReference.h"

using namespace Vexil3;
using namespace Vexil3Test;

namespace {

// Each drawn kind's matrix comes from get_unitary_matrix with four random angles.
const GateType one_qubit_kinds[] = {I, X, Y, Z, X1, Y1, Z1, H, T, S, P, RX, RY, RZ, RPHI, U1, U2, U3, U4};
// The first target is the high bit of the matrix index for the named kinds,
// the low bit for the general ones.
const GateType named_two_qubit_kinds[] = {CNOT, CZ, CU, CP, ISWAP, SQISWAP, SWAP};
const GateType general_two_qubit_kinds[] = {RXX, RYY, RZZ, RZX};

// The engine and a dense reference vector advance in lockstep: every gate sent to the engine is
// also multiplied into the reference through embed. One rng drives the start state, gate choices,
// qubits and angles, so a seed fixes the whole sequence.
template <typename Engine>
struct Run {
    std::size_t n;
    std::mt19937_64 rng;
    Engine engine;
    Eigen::VectorXcd reference;

    Run(std::size_t qubits, std::uint64_t seed) : n(qubits), rng(seed), engine(qubits) {
        const Eigen::VectorXcd start = random_state(n, rng);
        engine.init_state(n, to_flat(start));
        reference = start;
    }

    // Uniform in [0, bound - 1]; bound must be at least 1.
    std::size_t pick(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(rng); }

    // `count` distinct qubits in random order.
    Qubits distinct_qubits(std::size_t count) {
        Qubits all(n);
        std::iota(all.begin(), all.end(), 0);
        std::shuffle(all.begin(), all.end(), rng);
        all.resize(count);
        return all;
    }

    // Splits `count + up to 2 controls` random qubits into targets and controls.
    std::pair<Qubits, Qubits> targets_and_controls(std::size_t count) {
        // Adds 0 to 2 controls, capped so that targets plus controls never exceed n. For example,
        // n = 3 with count 2 allows at most one control.
        const std::size_t controls = std::min<std::size_t>(pick(3), n - count);
        Qubits qubits = distinct_qubits(count + controls);
        return {Qubits(qubits.begin(), qubits.begin() + count), Qubits(qubits.begin() + count, qubits.end())};
    }

    void expect(const Eigen::MatrixXcd& u, bool dagger, const Qubits& listed, const Qubits& controls) {
        // The dagger is applied to the reference as an adjoint, while the engine gets the original
        // matrix plus the flag.
        reference = embed(n, dagger ? Eigen::MatrixXcd(u.adjoint()) : u, listed, controls) * reference;
    }

    Eigen::MatrixXcd kind_matrix(GateType type) {
        std::uniform_real_distribution<double> angle(-3.2, 3.2);
        // Every kind gets four angles in (-3.2, 3.2), whether or not it uses them all.
        return get_unitary_matrix(type, {angle(rng), angle(rng), angle(rng), angle(rng)});
    }

    void one_qubit_gate() {
        const GateType type = one_qubit_kinds[pick(std::size(one_qubit_kinds))];
        const auto [targets, controls] = targets_and_controls(1);
        const Eigen::MatrixXcd u = kind_matrix(type);
        const bool dagger = pick(2) == 1;
        Flat m = flatten(u);
        engine.apply_single_gate_with_control(targets[0], controls, m, dagger, type);
        expect(u, dagger, targets, controls);
    }

    void two_qubit_gate(bool named) {
        const GateType type = named ? named_two_qubit_kinds[pick(std::size(named_two_qubit_kinds))]
                                    : general_two_qubit_kinds[pick(std::size(general_two_qubit_kinds))];
        const auto [targets, controls] = targets_and_controls(2);
        const Eigen::MatrixXcd u = kind_matrix(type);
        const bool dagger = pick(2) == 1;
        Flat m = flatten(u);
        engine.apply_double_gate_with_control(targets[0], targets[1], controls, m, dagger, type);
        // The reference lists named kinds' targets reversed, to match their first-target-high-bit
        // layout. General kinds keep the engine's order.
        expect(u, dagger, named ? Qubits{targets[1], targets[0]} : targets, controls);
    }

    void oracle_two_qubit_gate() {
        const auto [targets, controls] = targets_and_controls(2);
        const Eigen::MatrixXcd u = random_unitary(4, rng);
        Flat m = flatten(u);
        // ORACLE is always applied with dagger true, so the reference uses the adjoint.
        engine.apply_double_gate_with_control(targets[0], targets[1], controls, m, true, ORACLE);
        expect(u, true, targets, controls);
    }

    // k targets in random (unsorted) order through apply_gate or apply_control_gate.
    void matrix_gate(std::size_t k) {
        auto [targets, controls] = targets_and_controls(k);
        const Eigen::MatrixXcd u = random_unitary(std::size_t{1} << k, rng);
        const bool dagger = pick(2) == 1;
        Flat m = flatten(u);
        if (controls.empty()) {
            engine.apply_gate(targets, m, dagger);
        } else {
            engine.apply_control_gate(targets, controls, m, dagger);
        }
        expect(u, dagger, targets, controls);
    }

    void random_gate() {
        switch (pick(6)) {
            case 0: return one_qubit_gate();
            case 1: return two_qubit_gate(true);
            case 2: return two_qubit_gate(false);
            case 3: return oracle_two_qubit_gate();
            // Cases 4 and 5 pick 3 to 5 targets, or 1, 2 or 6, always capped at n. With n = 3, a
            // pick of 6 becomes 3 and leaves no room for controls.
            case 4: return matrix_gate(std::min<std::size_t>(3 + pick(3), n));
            default: return matrix_gate(std::min<std::size_t>(n, std::array<std::size_t, 3>{1, 2, 6}[pick(3)]));
        }
    }
};

template <typename T>
class QStateCPURandomSequence : public testing::Test {};
using Precisions = testing::Types<double, float>;
TYPED_TEST_SUITE(QStateCPURandomSequence, Precisions);

TYPED_TEST(QStateCPURandomSequence, AgreesWithDenseReference) {
    // float gets 1e-5 after 60 random gates.
    const double tolerance = std::is_same_v<TypeParam, double> ? 1e-12 : 1e-5;
    for (const std::size_t n : {3u, 5u, 7u, 10u}) {
        Run<QStateCPU<TypeParam>> run(n, 1000 + n);
        for (int gate = 0; gate < 60; ++gate) run.random_gate();
        EXPECT_LT(max_distance(run.engine.get_state_vector(), run.reference), tolerance) << n << " qubits";
        // Checks the reference's own norm, so that a drifting reference cannot hide engine errors.
        EXPECT_NEAR(run.reference.norm(), 1.0, 1e-12) << "the reference itself must stay unitary";
    }
}

// Every multi-target path keeps the caller's order, so adding a control to an
// ORACLE on unsorted targets gives the controlled form of the same gate.
TYPED_TEST(QStateCPURandomSequence, ControlAddsToTheSameMultiTargetGate) {
    std::mt19937_64 rng(7);
    for (const std::size_t k : {1u, 2u, 3u, 4u, 5u, 6u}) {
        // The one extra qubit k is the control.
        const std::size_t n = k + 1;
        const Eigen::MatrixXcd u = random_unitary(std::size_t{1} << k, rng);
        Qubits targets(k);
        std::iota(targets.rbegin(), targets.rend(), 0);  // k-1, ..., 0: unsorted
        QStateCPU<TypeParam> plain(n), controlled(n);
        const Eigen::VectorXcd start = random_state(k, rng);
        plain.init_state(k, to_flat(start));
        // The control qubit k is set: the controlled gate must act as the plain one.
        Eigen::VectorXcd lifted = Eigen::VectorXcd::Zero(std::size_t{1} << n);
        // The start state goes into the upper half, the indices with bit k set, so the control is
        // 1 on every nonzero amplitude.
        lifted.tail(start.size()) = start;
        controlled.init_state(n, to_flat(lifted));
        Flat m1 = flatten(u), m2 = flatten(u);
        plain.apply_gate(targets, m1, false);
        controlled.apply_control_gate(targets, {k}, m2, false);
        const Flat a = plain.get_state_vector(), b = controlled.get_state_vector();
        // Compares the plain result with the upper half of the controlled state. Both precisions
        // use 1e-5.
        for (std::size_t j = 0; j < a.size(); ++j) EXPECT_NEAR(std::abs(a[j] - b[a.size() + j]), 0.0, 1e-5) << k;
        EXPECT_EQ(targets.front(), k - 1) << "the caller's target list is not reordered";
    }
}

}  // namespace
