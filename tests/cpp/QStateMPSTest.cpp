/*
 * Tests the matrix-product-state register: loading zero, held and one-site matrix states, moving
 * qubits between sites, applying one-, two- and multi-qubit gates, and keeping bonds canonical.
 * Each test reads the register's public fields (site tensors, bond values, the site-to-qubit and
 * qubit-to-site maps, the held state) and compares the contracted state vector with a dense
 * reference within a small tolerance. A state given as amplitudes is only held until a later
 * init_state with a qubit count builds the sites from it. Error cases are checked through the
 * exact runtime_error message.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"
#include "MPSTestSupport.h"
#include "TestSupport.h"

using namespace Vexil3;
using namespace mps_test;


// A fresh 3-qubit register has 3 sites and 2 bonds between them, every site in its 0 component,
// and site i holding qubit i. reset(0) keeps the all-zero state, and a zero-qubit register is
// refused.
TEST(QStateMPS, AllZeroRegister) {
    QStateMPS mps;
    mps.init_state(0, 0, 3);
    ASSERT_EQ(mps.site_tensors.size(), 3u);
    ASSERT_EQ(mps.bond_values.size(), 2u);
    EXPECT_EQ(mps.site_tensors[1][0](0, 0), 1.0);
    EXPECT_EQ(mps.site_tensors[1][1](0, 0), 0.0);
    EXPECT_EQ(mps.site_qubit, (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(mps.get_state_vector(), basis(3, 0));
    mps.reset(0);
    EXPECT_EQ(mps.get_state_vector(), basis(3, 0));
    expect_throw_with<std::runtime_error>([&] { mps.init_state(0, 0, 0); }, "a register needs at least one qubit.");
}

// init_state with amplitudes stores them without building sites; the next sized init_state builds
// from them with the site order reversed. A length mismatch is refused, and the squared-norm check
// rejects 1+2e-6 (clearing the held state) but accepts 1+5e-7 unchanged.
TEST(QStateMPS, HeldStatesLoadReversedAndAreValidated) {
    QStateMPS mps;
    mps.init_state(0, basis(2, 1));
    EXPECT_TRUE(mps.site_tensors.empty());  // held, not built
    mps.init_state(0, 0, 2);
    EXPECT_EQ(mps.site_qubit, (std::vector<size_t>{1, 0}));
    EXPECT_LT(max_distance(mps.get_state_vector(), basis(2, 1)), 1e-15);
    mps.init_state();  // leaves the held state as it was
    EXPECT_EQ(mps.held_state, basis(2, 1));
    expect_throw_with<std::runtime_error>([&] { mps.init_state(0, 0, 3); },
                                          "the held state has 4 amplitudes; a register of 3 qubits needs 2^3.");

    Amplitudes heavy = basis(2, 0);
    heavy[0] = std::sqrt(1 + 2e-6);
    const std::string line = expect_throw_with<std::runtime_error>([&] { mps.init_state(0, heavy); }, "state error");
    // The thrown message carries the method name just before the error text.
    EXPECT_NE(line.find(" init_state state error"), std::string::npos);
    EXPECT_TRUE(mps.held_state.empty());
    heavy[0] = std::sqrt(1 + 5e-7);
    mps.init_state(0, heavy);
    EXPECT_EQ(mps.held_state, heavy);  // kept, not renormalised

}

// Random normalised states of 5 and 14 qubits must load to within 1e-12 and leave every bond
// canonical.
TEST(QStateMPS, RandomHeldStatesLoadExactlyWithCanonicalBonds) {
    // 14 qubits: the middle splits are 128 x 128, beyond the size where
    // divide-and-conquer SVD takes over.
    std::mt19937 rng(3);
    std::normal_distribution<double> normal;
    for (size_t n : {5, 14}) {
        Amplitudes random(size_t{1} << n);
        double norm = 0;
        // Each amplitude gets normal real and imaginary parts while its squared magnitude is
        // summed, so the next loop can normalise the vector to unit length.
        for (auto& a : random) norm += std::norm(a = {normal(rng), normal(rng)});
        for (auto& a : random) a /= std::sqrt(norm);
        QStateMPS mps;
        mps.init_state(0, random);
        mps.init_state(0, 0, n);
        EXPECT_LT(max_distance(mps.get_state_vector(), random), 1e-12);
        // A generic state has full rank at its middle cut: for 5 qubits, 1 << (5/2) = 4; for 14, 1
        // << 7 = 128.
        EXPECT_EQ(mps.max_bond_dimension(), size_t{1} << (n / 2));
        expect_canonical_bonds(mps);
    }
}

// Two amplitudes on one site give one site and no bonds, with amplitude 0.8i in component 1. An
// all-zero 4-vector on two sites fails in the split and reports an svd error naming the method.
TEST(QStateMPS, InitMatrixStateOfOneSite) {
    QStateMPS mps;
    mps.init_matrix_state(1, Eigen::RowVector2cd(0.6, std::complex<double>(0, 0.8)));
    ASSERT_EQ(mps.site_tensors.size(), 1u);
    EXPECT_TRUE(mps.bond_values.empty());
    EXPECT_EQ(mps.site_tensors[0][1](0, 0), std::complex<double>(0, 0.8));
    const std::string line = expect_throw_with<std::runtime_error>(
        [&] { mps.init_matrix_state(2, Eigen::RowVector4cd::Zero()); }, "svd error");
    EXPECT_NE(line.find(" init_matrix_state svd error"), std::string::npos);
}

TEST(QStateMPS, SiteMovesKeepTheState) {
    Entangled e = entangled(8);
    e.mps.move_all_qubits_to_sorted_ordering();
    const Amplitudes before = e.mps.get_state_vector();
    EXPECT_LT(max_distance(before, e.dense), 1e-12);

    // Swapping positions 2 and 3 twice must restore both the site order and the state.
    const std::vector<size_t> order = e.mps.site_qubit;
    e.mps.swap_qubits_location(2, 3);
    e.mps.swap_qubits_location(3, 2);
    EXPECT_EQ(e.mps.site_qubit, order);
    EXPECT_LT(max_distance(e.mps.get_state_vector(), before), 1e-12);

    // Positions are site indices: exchanging 0 and 3 moves qubit 3 to site 0 and qubit 0 to site
    // 3.
    e.mps.swap_qubits_location(0, 3);
    EXPECT_EQ(e.mps.site_qubit, (std::vector<size_t>{3, 1, 2, 0, 4, 5, 6, 7}));
    e.mps.swap_qubits_location(3, 0);

    std::vector<size_t> sorted, centralized;
    // Qubits 5, 1, 3 come back sorted as 1, 3, 5 and are gathered onto consecutive sites 2, 3, 4,
    // shifting the qubits that sat there.
    e.mps.centralize_and_sort_qubits({5, 1, 3}, sorted, centralized);
    EXPECT_EQ(sorted, (std::vector<size_t>{1, 3, 5}));
    EXPECT_EQ(centralized, (std::vector<size_t>{2, 3, 4}));
    EXPECT_EQ(e.mps.site_qubit, (std::vector<size_t>{0, 2, 1, 3, 5, 4, 6, 7}));
    EXPECT_LT(max_distance(e.mps.get_state_vector(), before), 1e-12);
    expect_canonical_bonds(e.mps);

    std::vector<size_t> target, actual(8);
    std::iota(actual.begin(), actual.end(), size_t{0});
    // The caller's map starts as the identity; afterwards sites 4 to 6 hold qubits 6, 0, 3 in list
    // order and target lists those sites.
    e.mps.move_qubits_to_right_end({6, 0, 3}, target, actual);
    EXPECT_EQ(target, (std::vector<size_t>{4, 5, 6}));
    EXPECT_EQ(std::vector<size_t>(actual.begin() + 4, actual.begin() + 7), (std::vector<size_t>{6, 0, 3}));
    // Sorting must restore both maps to the identity without changing the state.
    e.mps.move_all_qubits_to_sorted_ordering();
    std::vector<size_t> identity(8);
    std::iota(identity.begin(), identity.end(), size_t{0});
    EXPECT_EQ(e.mps.site_qubit, identity);
    EXPECT_EQ(e.mps.qubit_site, identity);
    EXPECT_LT(max_distance(e.mps.get_state_vector(), before), 1e-12);
    expect_canonical_bonds(e.mps);

    // Equal positions and a position equal to the register size are both refused.
    expect_throw_with<std::runtime_error>([&] { e.mps.swap_qubits_location(2, 2); }, "the positions are not distinct.");
    expect_throw_with<std::runtime_error>([&] { e.mps.swap_qubits_location(2, 8); },
                                          "position 8 is outside the register of 8 qubits.");
}

TEST(QStateMPS, GatesOnDistantAndReversedQubits) {
    Eigen::MatrixXcd cnot = Eigen::MatrixXcd::Zero(4, 4);
    // Rows 2 and 3 swapped: the high bit of the index controls a flip of the low bit.
    cnot(0, 0) = cnot(1, 1) = cnot(2, 3) = cnot(3, 2) = 1.0;
    QStateMPS mps;
    mps.init_state(0, basis(4, 1));
    mps.init_state(0, 0, 4);
    mps.move_all_qubits_to_sorted_ordering();
    Amplitudes flat = flat_of(cnot);
    // Qubit 0 is set (index 1) and acts as control, so qubit 3 flips, giving index 9. Qubit 3 is
    // left beside qubit 0 on site 1.
    mps.apply_double_gate(0, 3, flat, false, CNOT);
    EXPECT_LT(max_distance(mps.get_state_vector(), basis(4, 9)), 1e-14);
    EXPECT_EQ(mps.qubit_site[3], 1u);

    // Qubit 2 is the high bit whichever site lies further left.
    QStateMPS pair;
    pair.init_state(0, basis(3, 4));  // qubit 2 = 1
    pair.init_state(0, 0, 3);
    // Qubit 2 set (index 4) controls a flip of qubit 0, giving index 5.
    pair.apply_double_gate(2, 0, flat, false, CNOT);
    EXPECT_LT(max_distance(pair.get_state_vector(), basis(3, 5)), 1e-14);

    // One control: a CNOT, and the caller's list gains the target.
    QStateMPS controlled;
    controlled.init_state(0, basis(2, 1));
    controlled.init_state(0, 0, 2);
    std::vector<size_t> controls{0};
    Amplitudes x{0, 1, 1, 0};
    // Qubit 0 set controls X on qubit 1, giving index 3.
    controlled.apply_single_gate_with_control(1, controls, x, false, X);
    EXPECT_EQ(controls, (std::vector<size_t>{0, 1}));
    EXPECT_LT(max_distance(controlled.get_state_vector(), basis(2, 3)), 1e-14);

    // A gate on (3, 1, 2) gathers the sites in list order.
    QStateMPS run;
    run.init_state(0, 0, 5);
    std::vector<size_t> qubits{3, 1, 2};
    Amplitudes identity8 = flat_of(Eigen::MatrixXcd::Identity(8, 8));
    // The identity leaves the state as it is but still gathers qubits 3, 1, 2 onto sites 1 to 3.
    run.apply_gate(qubits, identity8, false);
    EXPECT_EQ(std::vector<size_t>(run.site_qubit.begin() + 1, run.site_qubit.begin() + 4), (std::vector<size_t>{3, 1, 2}));
}

TEST(QStateMPS, MultiQubitGatesMatchDenseAndDaggerUndoes) {
    Entangled e = entangled(7);
    // The Q factor of a QR decomposition is unitary.
    const Eigen::MatrixXcd u = Eigen::MatrixXcd::Random(8, 8).householderQr().householderQ();
    Amplitudes flat = flat_of(u);
    std::vector<size_t> targets{5, 1, 3}, controls{0};
    e.mps.apply_control_gate(targets, controls, flat, false);
    // Unlike apply_single_gate_with_control, the caller's target and control lists stay unchanged.
    EXPECT_EQ(targets, (std::vector<size_t>{5, 1, 3}));
    EXPECT_EQ(controls, (std::vector<size_t>{0}));
    // The reference lists the targets reversed, so the first target passed to the register is the
    // most significant bit of the matrix.
    QGate reference = QOracle({3, 1, 5}, u);  // ORACLE: target j is bit j
    reference.add_control_in_place({0});
    circuit_test::apply_reference(e.dense, reference);
    EXPECT_LT(max_distance(e.mps.get_state_vector(), e.dense), 1e-12);
    expect_canonical_bonds(e.mps);

    const Amplitudes before = e.mps.get_state_vector();
    std::vector<size_t> three{6, 2, 4};
    Amplitudes copy = flat;
    // Applying the daggered gate and then the plain one must return the state, with the flat
    // matrix copied afresh for each call.
    e.mps.apply_gate(three, copy, true);
    copy = flat;
    e.mps.apply_gate(three, copy, false);
    EXPECT_LT(max_distance(e.mps.get_state_vector(), before), 1e-12);

    // A one-qubit matrix through apply_gate changes only that site.
    const std::vector<Eigen::VectorXd> bonds = e.mps.bond_values;
    std::vector<size_t> one{4};
    Amplitudes h{std::sqrt(0.5), std::sqrt(0.5), std::sqrt(0.5), -std::sqrt(0.5)};
    e.mps.apply_gate(one, h, false);
    // A one-site change must leave every bond value as it was.
    for (size_t p = 0; p < bonds.size(); ++p) EXPECT_LT((bonds[p] - e.mps.bond_values[p]).norm(), 1e-14);

    Amplitudes wrong(15);
    expect_throw_with<std::runtime_error>([&] { e.mps.apply_gate(one, wrong, false); },
                                          "a matrix on 1 qubits needs 4^1 entries, 15 given.");
    std::vector<size_t> repeated{1, 1};
    Amplitudes cz = flat_of(Eigen::MatrixXcd::Identity(4, 4));
    expect_throw_with<std::runtime_error>([&] { e.mps.apply_gate(repeated, cz, false); }, "the qubits are not distinct.");
}

TEST(QStateMPS, IdentityOnTwoSitesRestoresCanonicalBonds) {
    Entangled e = entangled(6);
    const Eigen::VectorXd canonical = e.mps.bond_values[2];
    // Passing the qubits that currently sit on sites 2 and 3 keeps the gate on that adjacent pair.
    e.mps.execute_two_qubit_gate(e.mps.site_qubit[2], e.mps.site_qubit[3], Eigen::MatrixXcd::Identity(4, 4));
    EXPECT_LT((e.mps.bond_values[2] - canonical).norm(), 1e-12);
    // Scaling a bond and compensating in the sites leaves the state but breaks the form.
    e.mps.bond_values[2] *= 2.0;
    e.mps.site_tensors[3].handle_gamma_by_lambda(Eigen::VectorXd::Constant(canonical.size(), 2.0), false, false);
    // Re-splitting the pair recovers the canonical bond values, undoing the doubled bond.
    e.mps.execute_two_qubit_gate(e.mps.site_qubit[2], e.mps.site_qubit[3], Eigen::MatrixXcd::Identity(4, 4));
    EXPECT_LT((e.mps.bond_values[2] - canonical).norm(), 1e-12);
}
