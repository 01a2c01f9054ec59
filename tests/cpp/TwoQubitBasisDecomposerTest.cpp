/*
 * Checks that the two-qubit basis decomposer rebuilds each target from CZ gates and one-qubit U4
 * gates, using the fewest CZ gates the target's Weyl coordinates allow. Each synthesised circuit
 * is multiplied back out into a 4x4 matrix and compared with the target, up to global phase. When
 * a U4 gate sits on the high qubit after the last CZ, the global phase must match too. Most tests
 * seed the synthesis through the fixture so that their factors repeat from run to run. The last
 * test runs unseeded and only checks that each fresh decomposer is correct.
 */
#include <gtest/gtest.h>

#include "Core/QuantumCircuit/QCircuit.h"
#include "TestSupport.h"
#include "Transpiler/TwoQubitBasisDecomposer.h"
#include "TwoQubitTestSupport.h"

using namespace Vexil3;
using namespace two_qubit_test;

namespace {

struct Synthesis {
    // The index bits follow the kron helper: qubits[1] is the more significant bit of the 4x4
    // matrix.
    Matrix4cd unitary;  // qubits[0] on the low bit
    int cz = 0;
    int u4 = 0;
    // Reset by every CZ and set by any later U4 on qubits[1], so it is true only if such a gate
    // follows the last CZ (or there is no CZ at all).
    bool final_high_kept = false;  // a U4 on qubits[1] after the last CZ
};

// The circuit multiplied out with Kronecker products, gate by gate.
Synthesis multiply_out(const QCircuit& circuit, const std::vector<size_t>& qubits) {
    Synthesis s{Matrix4cd::Identity()};
    for (const QGate& gate : circuit.gate_operations(false)) {
        EXPECT_TRUE(gate.control_qubits().empty());
        EXPECT_FALSE(gate.is_dagger());
        Matrix4cd g;
        if (gate.gate_type() == CZ) {
            std::vector<size_t> targets = gate.target_qubits();
            // CZ is symmetric in its two qubits, so either target order is accepted, as long as
            // the pair is exactly the requested qubits.
            if (targets != qubits) std::swap(targets[0], targets[1]);
            EXPECT_EQ(targets, qubits);
            g = controlled_phase(kPi);
            ++s.cz;
            s.final_high_kept = false;
        } else {
            EXPECT_EQ(gate.gate_type(), U4);
            const Matrix2cd m = gate.matrix(false);
            const bool high = gate.target_qubits() == std::vector<size_t>{qubits[1]};
            EXPECT_TRUE(high || gate.target_qubits() == std::vector<size_t>{qubits[0]});
            g = high ? kron(m, Matrix2cd::Identity()) : kron(Matrix2cd::Identity(), m);
            ++s.u4;
            s.final_high_kept = s.final_high_kept || high;
        }
        // Later gates multiply on the left, so the product reads right to left in circuit order.
        s.unitary = g * s.unitary;
    }
    return s;
}

// The smallest CZ count for each class of target.
int minimum_cz(double a, double b, double c) {
    const double eps = 1e-9;
    // The identity class needs no CZ; CP(0.0) lands here.
    if (a < eps && b < eps && std::abs(c) < eps) return 0;
    // Only the CNOT class (pi/4, 0, 0) takes one CZ; CNOT, CZ and CP(pi) match, while CP(0.3) at a
    // = 0.075 does not.
    if (std::abs(a - kPi / 4) < eps && b < eps && std::abs(c) < eps) return 1;
    // With c = 0 two CZ suffice (ISWAP, SQISWAP, B, CP(0.3)); a nonzero c, as for SWAP or the
    // square roots of SWAP, needs three.
    return std::abs(c) < eps ? 2 : 3;
}

void expect_synthesises(const Matrix4cd& u, const std::vector<size_t>& qubits, int expected_cz,
                        const std::string& label) {
    const QCircuit circuit = TwoQubitBasisDecomposer::getInstance().decompose(u, qubits);
    const Synthesis s = multiply_out(circuit, qubits);
    EXPECT_EQ(s.cz, expected_cz) << label;
    // With k CZ gates there are k + 1 layers of at most two one-qubit gates, e.g. at most 8 U4
    // gates for 3 CZ.
    EXPECT_LE(s.u4, 2 * s.cz + 2) << label;
    EXPECT_TRUE(equal_up_to_phase(s.unitary, u, 1e-12)) << label << "\n" << s.unitary << "\n" << u;
    // A U4 on the high qubit after the last CZ can carry the global phase, so in that case the
    // circuit has to equal u entry by entry, without the phase freedom.
    if (s.final_high_kept) EXPECT_LT((s.unitary - u).cwiseAbs().maxCoeff(), 1e-12) << label;
}

class BasisDecomposer : public testing::Test {
protected:
    // The seed fixes the synthesis factors for each test, and TearDown clears it again so that
    // later tests are not affected.
    void SetUp() override { set_synthesis_seed(99); }
    void TearDown() override { clear_synthesis_seed(); }
};

}  // namespace

TEST_F(BasisDecomposer, NamedTargetsUseTheFewestCz) {
    std::mt19937_64 rng(21);
    for (const NamedGate& gate : named_gates()) {
        const int expected = minimum_cz(gate.a, gate.b, gate.c);
        expect_synthesises(gate.matrix, {0, 1}, expected, gate.name);
        // Random local layers on both sides leave the Weyl class, and so the expected CZ count,
        // unchanged. The dressed target is also placed on qubits (4, 2), which are neither sorted
        // nor adjacent.
        const Matrix4cd dressed = kron(haar_unitary<2>(rng), haar_unitary<2>(rng)) * gate.matrix *
                                  kron(haar_unitary<2>(rng), haar_unitary<2>(rng));
        expect_synthesises(dressed, {4, 2}, expected, gate.name + " dressed");
    }
}

TEST_F(BasisDecomposer, HaarRandomTargetsTakeThreeCz) {
    std::mt19937_64 rng(22);
    for (int n = 0; n < 200; ++n) {
        // The low qubit cycles through 0, 1 and 2 while the high qubit stays 3, so a generic
        // target always takes three CZ.
        expect_synthesises(haar_unitary<4>(rng), {static_cast<size_t>(n % 3), 3}, 3, std::to_string(n));
        // Stops after the first failing sample so that one fault does not flood the log with 200
        // reports.
        if (HasFailure()) break;
    }
}

TEST_F(BasisDecomposer, TargetsJustOffASpecialFamilyAreExact) {
    // Coordinates 1e-6 to 3e-5 off the identity, controlled, partial SWAP,
    // SWAP and fSim families (the first is a leaf that the Shannon
    // decomposition of a Toffoli times RX(pi/2) produced) stay where they are.
    const double points[][3] = {{kPi / 8, kPi / 8, kPi / 8 - 2.6e-5}, {1e-6, 0, 0},
                                {kPi / 4 - 1e-6, 0, 0},              {0.3, 0.3, 0.3 - 1e-6},
                                {kPi / 4, kPi / 4, kPi / 4 - 1e-6},  {0.6, 0.3, -0.3 + 1e-6},
                                {0.6, 0.6 - 1e-6, 0.2}};
    std::mt19937_64 rng(24);
    for (const auto& p : points) {
        const Matrix4cd u = kron(haar_unitary<2>(rng), haar_unitary<2>(rng)) * ud(p[0], p[1], p[2]) *
                            kron(haar_unitary<2>(rng), haar_unitary<2>(rng));
        // The 1e-9 tolerance of minimum_cz leaves these points off their families: {1e-6, 0, 0}
        // and {pi/4 - 1e-6, 0, 0} expect 2 CZ, not 0 or 1. Points with a nonzero c expect 3.
        expect_synthesises(u, {0, 1}, minimum_cz(p[0], p[1], p[2]),
                           std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]));
    }
}

TEST_F(BasisDecomposer, ProductsOfOneQubitGates) {
    // On odd n the low factor is the identity: it is left out, and its phase
    // (+1 or -1 after the split) moves to the high factor, so the circuit
    // keeps the target's global phase.
    std::mt19937_64 rng(23);
    const Matrix2cd x = pauli('X');
    for (int n = 0; n < 20; ++n) {
        // Sample 0 uses Pauli X as the high factor, an entry pattern with zeros on the diagonal.
        const Matrix2cd high = n == 0 ? x : Matrix2cd(haar_unitary<2>(rng));
        const Matrix2cd low = n % 2 ? Matrix2cd::Identity() : Matrix2cd(haar_unitary<2>(rng));
        // The phase 0.4 n is a different global phase on each sample, which the synthesis has to
        // carry.
        const Matrix4cd u = std::exp(kI * (0.4 * n)) * kron(high, low);
        // With qubits {1, 0}, qubit 0 is the high bit, so `high` acts on qubit 0.
        expect_synthesises(u, {1, 0}, 0, std::to_string(n));
        const QCircuit circuit = TwoQubitBasisDecomposer::getInstance().decompose(u, {1, 0});
        // The same seeded decomposition is run again to count its gates: two U4 gates for even n,
        // a single high U4 for odd n.
        EXPECT_EQ(circuit.gate_operations(false).size(), n % 2 ? 1u : 2u) << n;
    }
}

TEST_F(BasisDecomposer, TheIdentityGivesAnEmptyCircuit) {
    // Both a unit and a non-trivial global phase times the identity must yield no gates at all.
    for (const cd phase : {cd(1, 0), std::exp(kI * 1.3)}) {
        const QCircuit circuit = TwoQubitBasisDecomposer::getInstance().decompose(phase * Matrix4cd::Identity(), {0, 1});
        EXPECT_TRUE(circuit.gate_operations(false).empty());
    }
}

TEST_F(BasisDecomposer, QubitOrderFollowsTheIndexBits) {
    // CNOT with its control on the low bit, synthesised on (5, 2): the circuit's
    // unitary over qubits 2 and 5 (2 the low bit) is the CNOT with the bits swapped.
    const Matrix4cd cnot = named_gates()[0].matrix;
    const QCircuit circuit = TwoQubitBasisDecomposer::getInstance().decompose(cnot, {5, 2});
    Matrix4cd swap = named_gates()[3].matrix;
    // Multiplying out over {2, 5} makes qubit 2 the low bit, the reverse of the order given to
    // decompose, so the result must be the target conjugated by SWAP.
    const Matrix4cd on_sorted = multiply_out(circuit, {2, 5}).unitary;
    EXPECT_TRUE(equal_up_to_phase(on_sorted, swap * cnot * swap, 1e-12));
}

TEST_F(BasisDecomposer, RefusesBadTargetsAndQubits) {
    const TwoQubitBasisDecomposer& decomposer = TwoQubitBasisDecomposer::getInstance();
    // Sizes 3 and 8 are both refused, on either side of 4.
    for (const int side : {3, 8}) {
        const std::string err = expect_throw_with<std::invalid_argument>(
            [&] { decomposer.decompose(Eigen::MatrixXcd::Identity(side, side), {0, 1}); },
            "Expected a 4x4 matrix for target.");
        EXPECT_TRUE(err.empty());
    }
    const struct {
        std::vector<size_t> qubits;
        const char* message;
    } cases[] = {
        {{}, "Expected two distinct qubits for a two-qubit target, got []."},
        {{3}, "Expected two distinct qubits for a two-qubit target, got [3]."},
        {{2, 2}, "Expected two distinct qubits for a two-qubit target, got [2, 2]."},
        {{0, 1, 2}, "Expected two distinct qubits for a two-qubit target, got [0, 1, 2]."},
    };
    for (const auto& c : cases)
        expect_throw_with<std::invalid_argument>([&] { decomposer.decompose(Matrix4cd::Identity(), c.qubits); },
                                                 c.message);
}

TEST_F(BasisDecomposer, NumBasisGatesAgreesWithDecompose) {
    const TwoQubitBasisDecomposer& decomposer = TwoQubitBasisDecomposer::getInstance();
    std::mt19937_64 rng(24);
    auto circuit_cz = [&](const Matrix4cd& u) {
        // The circuit's two-qubit gate count is the reference that num_basis_gates has to predict.
        return decomposer.decompose(u, {0, 1}).num_2q_gate();
    };
    for (const NamedGate& gate : named_gates()) {
        EXPECT_EQ(decomposer.num_basis_gates(gate.matrix), circuit_cz(gate.matrix)) << gate.name;
        const auto [a, b, c] = decomposer.weyl_coordinates(gate.matrix);
        EXPECT_NEAR(a, gate.a, 1e-9) << gate.name;
        EXPECT_NEAR(b, gate.b, 1e-9) << gate.name;
        // Only |c| is compared for named gates: at a = pi/4, as for SWAP, the sign of c may come
        // out either way.
        EXPECT_NEAR(std::abs(c), std::abs(gate.c), 1e-9) << gate.name;
    }
    for (int n = 0; n < 1000; ++n) {
        const Matrix4cd u = haar_unitary<4>(rng);
        // ASSERT ends the test at the first mismatch among the 1000 random targets.
        ASSERT_EQ(decomposer.num_basis_gates(u), circuit_cz(u)) << n;
        const auto [a, b, c] = decomposer.weyl_coordinates(u);
        // weyl_coordinates has to agree with a direct Weyl decomposition of the same matrix,
        // including the sign of c.
        const TwoQubitWeylDecomposition t(u, 1e-15);
        ASSERT_NEAR(a, t.weyl_a, 1e-9) << n;
        ASSERT_NEAR(b, t.weyl_b, 1e-9) << n;
        ASSERT_NEAR(c, t.weyl_c, 1e-9) << n;
    }
}

TEST_F(BasisDecomposer, TracesAndFactorListsOfTheBasis) {
    const TwoQubitBasisDecomposer& decomposer = TwoQubitBasisDecomposer::getInstance();
    EXPECT_TRUE(decomposer.supercontrolled_basis);
    // The basis is CZ-class, a = pi/4, which is what makes it supercontrolled.
    EXPECT_NEAR(decomposer.basis_decomposition.weyl_a, kPi / 4, 1e-15);

    // Hand-worked traces for (a, b, c) = (0.5, 0.2, 0.1) against b = 0 for the basis.
    TwoQubitWeylDecomposition t(named_gates()[0].matrix, 1e-15);
    // The coordinates are overwritten by hand so that the traces can be checked against
    // closed-form values; the constructor's own result is not used.
    t.weyl_a = 0.5;
    t.weyl_b = 0.2;
    t.weyl_c = 0.1;
    const std::vector<cd> traces = decomposer.traces(t);
    ASSERT_EQ(traces.size(), 4u);
    const double a1 = kPi / 4 - 0.5, b1 = -0.2;
    // The hand value for traces[0] is 4 (cos a cos b cos c + i sin a sin b sin c) at the target's
    // own coordinates.
    const cd t0 = 4.0 * cd(std::cos(0.5) * std::cos(0.2) * std::cos(0.1), std::sin(0.5) * std::sin(0.2) * std::sin(0.1));
    // traces[1] has the same form at a1 = pi/4 - a and b1 = -b, with c unchanged.
    const cd t1 = 4.0 * cd(std::cos(a1) * std::cos(b1) * std::cos(0.1), std::sin(a1) * std::sin(b1) * std::sin(0.1));
    EXPECT_LT(std::abs(traces[0] - t0), 1e-14);
    EXPECT_LT(std::abs(traces[1] - t1), 1e-14);
    EXPECT_LT(std::abs(traces[2] - 4 * std::cos(0.1)), 1e-14);
    EXPECT_EQ(traces[3], cd(4, 0));

    // Each factor list has two one-qubit factors per layer, 2k + 2 for k basis gates: 2, 4, 6 and
    // 8.
    EXPECT_EQ(decomposer.decomp0(t, 0).size(), 2u);
    EXPECT_EQ(decomposer.decomp1(t).size(), 4u);
    EXPECT_EQ(decomposer.decomp2_supercontrolled(t).size(), 6u);
    EXPECT_EQ(decomposer.decomp3_supercontrolled(t).size(), 8u);
    for (const Matrix2cd& m : decomposer.decomp3_supercontrolled(t)) EXPECT_TRUE((m.adjoint() * m).isIdentity(1e-12));
}

// A plain TEST without the fixture, so no seed is set and each constructed decomposer draws its
// own factors.
TEST(BasisDecomposerInstances, EveryDecomposerIsValid) {
    // Unseeded decomposers hold different factors; each synthesises exactly.
    std::mt19937_64 rng(25);
    const Matrix4cd u = haar_unitary<4>(rng);
    for (int n = 0; n < 3; ++n) {
        const TwoQubitBasisDecomposer decomposer;
        const Synthesis s = multiply_out(decomposer.decompose(u, {0, 1}), {0, 1});
        EXPECT_EQ(s.cz, 3);
        EXPECT_TRUE(equal_up_to_phase(s.unitary, u, 1e-12));
    }
}
