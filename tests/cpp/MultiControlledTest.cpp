/*
 * Checks the multi-controlled decompositions (Toffoli, three-control X, X with borrowed qubits,
 * and controlled P, rotations and arbitrary one-qubit unitaries) by their action on basis states
 * and by their gate counts. exact_error builds the chosen columns of the identity, pushes them
 * through the emitted gates with apply_gate, and compares them entry by entry with the same
 * columns of controlled_reference. checked_columns keeps that cost bounded above 6 qubits. The
 * comparison allows no global phase, so every construction must be exact, not merely equal up to
 * phase.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "SynthesisTestSupport.h"
#include "Transpiler/MultiControlled.h"

using namespace Vexil3;
using namespace synth_test;

namespace {

const double kPi = std::numbers::pi;

// The 2^n matrix of u on `target` where every control is 1, the identity
// elsewhere, over the qubits 0..n-1 (qubit j on bit j): built entry by entry.
Dense controlled_reference(const Eigen::Matrix2cd& u, const Qubits& controls, size_t target, size_t n) {
    const Eigen::Index dim = Eigen::Index{1} << n;
    Dense m = Dense::Zero(dim, dim);
    size_t mask = 0;
    for (size_t c : controls) mask |= size_t{1} << c;
    for (Eigen::Index col = 0; col < dim; ++col) {
        const auto c = static_cast<size_t>(col);
        // A column with any control bit clear is left unchanged, so its only entry is the 1 on the
        // diagonal.
        if ((c & mask) != mask) {
            m(col, col) = 1;
            continue;
        }
        const size_t bit = (c >> target) & 1;
        for (size_t out = 0; out < 2; ++out) {
            // The row keeps every bit of the column except the target bit, which becomes `out`;
            // this places u's column `bit` across the two rows that differ only in the target.
            const size_t row = (c & ~(size_t{1} << target)) | (out << target);
            m(Eigen::Index(row), col) = u(Eigen::Index(out), Eigen::Index(bit));
        }
    }
    return m;
}

// Up to 6 qubits every column is compared; above, every column with all
// controls set (each state of the other qubits) and 64 seeded others.
std::vector<Eigen::Index> checked_columns(const Qubits& controls, size_t n) {
    const Eigen::Index dim = Eigen::Index{1} << n;
    std::vector<Eigen::Index> columns;
    size_t mask = 0;
    for (size_t c : controls) mask |= size_t{1} << c;
    std::mt19937 rng(3);
    for (Eigen::Index col = 0; col < dim; ++col)
        if (n <= 6 || (size_t(col) & mask) == mask || rng() % size_t(dim) < 64) columns.push_back(col);
    return columns;
}

double exact_error(const std::vector<QGate>& gates, const Eigen::Matrix2cd& u, const Qubits& controls, size_t target,
                   size_t n) {
    // Only the selected columns are built and propagated, so the cost grows with the number of
    // checked columns rather than with the full 2^n by 2^n matrix.
    const auto columns = checked_columns(controls, n);
    const Dense identity = Dense::Identity(Eigen::Index{1} << n, Eigen::Index{1} << n);
    const Dense reference = controlled_reference(u, controls, target, n);
    Dense got(identity.rows(), Eigen::Index(columns.size()));
    Dense expected(identity.rows(), Eigen::Index(columns.size()));
    for (size_t j = 0; j < columns.size(); ++j) {
        got.col(Eigen::Index(j)) = identity.col(columns[j]);
        expected.col(Eigen::Index(j)) = reference.col(columns[j]);
    }
    for (const QGate& gate : gates) apply_gate(gate, iota_qubits(n), got);
    // This is the largest absolute entry difference, with no phase freedom: a construction that is
    // right only up to a global phase fails here.
    return (got - expected).cwiseAbs().maxCoeff();
}

Eigen::Matrix2cd pauli_x() { return (Eigen::Matrix2cd() << 0, 1, 1, 0).finished(); }

// Controls spread over the low qubits, the target in their middle.
Qubits spread_controls(size_t count, size_t target) {
    Qubits c;
    for (size_t q = 0; c.size() < count; ++q)
        if (q != target) c.push_back(q);
    return c;
}

// A one-qubit gate on q with the given angles and its dagger flag set as asked.
QGate one_qubit(GateType type, size_t q, std::vector<double> angles = {}, bool dagger = false) {
    return single_gate(type, q, angles).set_dagger(dagger);
}

}  // namespace

TEST(ToffoliCircuits, ToffoliAndThreeControlsAreExact) {
    const auto toffoli = toffoli_gates(2, 0, 1);
    EXPECT_EQ(toffoli.size(), 15u);
    EXPECT_EQ(count_kind(toffoli, CNOT), 6u);
    EXPECT_LT(exact_error(toffoli, pauli_x(), {2, 0}, 1, 3), 1e-12);

    const QCircuit c3x = c3x_circuit({3, 0, 2, 1});
    const auto gates = c3x.gate_operations(false);
    EXPECT_EQ(gates.size(), 31u);
    EXPECT_EQ(count_kind(gates, CNOT), 14u);
    EXPECT_LT(exact_error(gates, pauli_x(), {3, 0, 2}, 1, 4), 1e-12);
}

// Every basis state of the borrowed qubits is a column of the full matrix, so
// the comparison checks that they come back as they started.
TEST(ToffoliCircuits, BorrowedQubitsInAnyStateComeBack) {
    for (size_t k = 1; k <= 6; ++k) {
        // Borrowed qubits are needed only from four controls up. Example k = 5: borrowed 8, 7, 6,
        // controls 0..4, target 5, n = 9, expected count 48 + 20 * 2 = 88.
        const size_t borrowed_count = k >= 4 ? k - 2 : 0;
        const size_t n = k + borrowed_count + 1;
        Qubits controls, borrowed;
        for (size_t i = 0; i < k; ++i) controls.push_back(i);
        for (size_t i = 0; i < borrowed_count; ++i) borrowed.push_back(n - 1 - i);
        const size_t target = k;
        const auto gates = mcx_circuit(k, controls, borrowed, target).gate_operations(false);
        // Counts are 1, 15 and 31 for one to three controls, then grow by 20 gates for each
        // further control.
        const size_t expected_count = k == 1 ? 1 : k == 2 ? 15 : k == 3 ? 31 : 48 + 20 * (k - 3);
        EXPECT_EQ(gates.size(), expected_count) << k;
        EXPECT_LT(exact_error(gates, pauli_x(), controls, target, n), 1e-11) << k;
    }
}

TEST(ToffoliCircuits, CountMustMatchControls) {
    try {
        mcx_circuit(3, {0, 1}, {}, 2);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Decompose error!!!!!!!!");
    }
    EXPECT_EQ(mcx_circuit(2, {0, 1}, {}, 2).gate_operations(false).size(), 15u);
}

TEST(MultiControlled, EveryConstructionIsExactUpToSevenControls) {
    const Eigen::Matrix2cd random_u = haar_unitary(2, 11);
    for (size_t m = 0; m <= 7; ++m) {
        // Example m = 5: target 2, controls {0, 1, 3, 4, 5}, n = 6, so all 64 columns are checked.
        const size_t target = m / 2;
        const Qubits ctl = spread_controls(m, target);
        const size_t n = m + 1;
        const QGate x = one_qubit(X, target);
        EXPECT_LT(exact_error(mcx_decomposition(x, ctl, target), pauli_x(), ctl, target, n), 1e-10) << m;
        const QGate p = one_qubit(P, target, {0.7});
        EXPECT_LT(exact_error(mcp_decomposition(p, ctl, target), p.matrix(false), ctl, target, n), 1e-10) << m;
        for (GateType kind : {RX, RY, RZ}) {
            // The rotation gate carries its controls and gets the count as int(m), while the
            // reference takes only the uncontrolled 2x2 matrix.
            const QGate r = one_qubit(kind, target, {1.3}).control(ctl);
            const Eigen::Matrix2cd ru = one_qubit(kind, target, {1.3}).matrix(false);
            EXPECT_LT(exact_error(mcr_decomposition(r, int(m), ctl, target), ru, ctl, target, n), 1e-10) << m;
        }
        const QGate u = QGate(random_u, {target});
        EXPECT_LT(exact_error(mcu_decomposition(u, ctl, target), random_u, ctl, target, n), 1e-10) << m;
        const QGate h = one_qubit(H, target);
        EXPECT_LT(exact_error(mcu_decomposition(h, ctl, target), h.matrix(false), ctl, target, n), 1e-10) << m;
    }
}

TEST(MultiControlled, DaggeredInputsGiveTheInverse) {
    const Eigen::Matrix2cd random_u = haar_unitary(2, 5);
    for (size_t m : {1u, 3u, 5u}) {
        // With the target at index m, spread_controls yields controls 0..m-1.
        const size_t target = m;
        const Qubits ctl = spread_controls(m, target);
        const QGate p = one_qubit(P, target, {0.4}, true);
        EXPECT_LT(exact_error(mcp_decomposition(p, ctl, target), p.matrix(true), ctl, target, m + 1), 1e-10);
        // X is its own inverse, so the daggered X must still equal Pauli X.
        EXPECT_LT(exact_error(mcx_decomposition(one_qubit(X, target, {}, true), ctl, target), pauli_x(), ctl, target,
                              m + 1),
                  1e-10);
        QGate u(random_u, {target});
        u.set_dagger(true);
        const auto gates = mcu_decomposition(u, ctl, target);
        EXPECT_LT(exact_error(gates, random_u.adjoint(), ctl, target, m + 1), 1e-10);
        // The decomposition of the daggered gate must match, gate for gate in kind, dagger flag
        // and qubits, the inverted decomposition of u.dagger().
        auto plain = mcu_decomposition(u.dagger(), ctl, target);
        invert_gates(plain);
        ASSERT_EQ(plain.size(), gates.size());
        for (size_t i = 0; i < gates.size(); ++i) {
            EXPECT_EQ(gates[i].gate_type(), plain[i].gate_type());
            EXPECT_EQ(gates[i].is_dagger(), plain[i].is_dagger());
            EXPECT_EQ(gates[i].qubits(), plain[i].qubits());
        }
    }
}

TEST(MultiControlled, SmallCasesHaveTheirGates) {
    // One control gives four gates: the second is an RZ controlled by qubit 0, the third is
    // P(pi/2).
    const auto one = mcx_decomposition(one_qubit(X, 1), {0}, 1);
    ASSERT_EQ(one.size(), 4u);
    EXPECT_EQ(one[1].gate_type(), RZ);
    EXPECT_EQ(one[1].control_qubits(), Qubits{0});
    EXPECT_EQ(one[2].gate_type(), P);
    EXPECT_DOUBLE_EQ(one[2].parameters()[0], kPi / 2);
    EXPECT_EQ(mcx_decomposition(one_qubit(X, 1), {}, 1).size(), 3u);
    EXPECT_EQ(mcp_decomposition(one_qubit(P, 4, {0.3}), {}, 4).size(), 1u);
    EXPECT_EQ(mcx_decomposition(one_qubit(X, 2), {0, 1}, 2).size(), 15u);
    EXPECT_EQ(mcx_decomposition(one_qubit(X, 3), {0, 1, 2}, 3).size(), 31u);

    // Two controls on RZ(0.8) give 8 gates. The third acts on (1, 2) with its dagger set, and the
    // second has angle -0.2.
    const auto rz = mcr_decomposition(one_qubit(RZ, 2, {0.8}), 2, {0, 1}, 2);
    ASSERT_EQ(rz.size(), 8u);
    EXPECT_EQ(rz[2].qubits(), (Qubits{1, 2}));
    EXPECT_TRUE(rz[2].is_dagger());
    EXPECT_DOUBLE_EQ(rz[1].parameters()[0], -0.2);
    EXPECT_EQ(mcr_decomposition(one_qubit(RX, 2, {0.8}), 2, {0, 1}, 2).size(), 10u);
    EXPECT_EQ(mcr_decomposition(one_qubit(RY, 2, {0.8}), 1, {0}, 2).size(), 1u);
    // A count of 3 against two listed controls must throw.
    EXPECT_THROW(mcr_decomposition(one_qubit(RY, 2, {0.8}), 3, {0, 1}, 2), std::runtime_error);

    // The identity needs no gates at all.
    EXPECT_TRUE(mcu_decomposition(one_qubit(I, 2), {0, 1}, 2).empty());
    const auto h = mcu_decomposition(one_qubit(H, 2), {0, 1}, 2);
    // det H = -1: the phase block and the RZ(-phi) block come before the rotations.
    EXPECT_EQ(mcu_decomposition(one_qubit(RY, 2, {0.5}), {0, 1}, 2).size(), 8u);
    EXPECT_EQ(h.size(), 10u + 8u + 8u + 8u);
}
