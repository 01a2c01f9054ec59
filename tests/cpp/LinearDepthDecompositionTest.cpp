/*
 * Tests the linear-depth decomposition, which breaks controlled gates into gates with at most one
 * control each, and root_matrix, which builds a controlled U4 from a k-th root of a 2x2 unitary.
 * Most checks multiply the emitted gates into one matrix over the gate's sorted qubits and compare
 * it with the gate's own matrix. Kinds with a direct ladder must match exactly, and kinds that go
 * through the Shannon route need only match up to a global phase. Further tests fix the exact gate
 * sequence for a Toffoli and cover cases that emit nothing or a single gate. They also check that
 * daggered gates mirror the plain sequence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "SynthesisTestSupport.h"
#include "Transpiler/Decomposition.h"

using namespace Vexil3;
using namespace synth_test;

namespace {

const double kPi = std::numbers::pi;

QGate gate(GateType type, Qubits targets, Qubits controls, std::vector<double> params = {}, bool dagger = false) {
    // Gates come from the factory's singleton, and the dagger flag is set afterwards on the copy
    // that is returned.
    QGate g = QGateImplementation::getInstance().implement(type, targets, controls, params);
    g.set_dagger(dagger);
    return g;
}

Eigen::Matrix2cd u4_matrix(const std::vector<double>& params) { return gate(U4, {0}, {}, params).matrix(true); }

// A unitary with eigenphases a and a + gap in a random basis.
Eigen::Matrix2cd with_eigenphases(double a, double gap, unsigned seed) {
    // U = B diag(e^{ia}, e^{i(a+gap)}) B†, with B Haar-random from the seed; a gap of 0 makes U a
    // multiple of the identity in any basis.
    const Eigen::Matrix2cd basis = haar_unitary(2, seed);
    const Eigen::Vector2cd phases(std::polar(1.0, a), std::polar(1.0, a + gap));
    return basis * phases.asDiagonal() * basis.adjoint();
}

Qubits sorted_qubits(const QGate& g) {
    Qubits q = g.qubits();
    // Both the decomposed product and the expected matrix are laid out over this ascending order,
    // so their entries line up.
    std::sort(q.begin(), q.end());
    return q;
}

double decomposition_error(const QGate& g, bool up_to_phase) {
    const Qubits order = sorted_qubits(g);
    const Dense got = gates_unitary(LinearDepthDecomposition().decompose(g), order);
    const Dense expected = g.matrix(true);
    // The exact mode takes the largest entrywise difference, so even a global phase counts as an
    // error.
    return up_to_phase ? distance_up_to_phase(got, expected) : (got - expected).cwiseAbs().maxCoeff();
}

Qubits controls_for(size_t count) {
    Qubits c;
    for (size_t i = 0; i < count; ++i) c.push_back(2 * i + 3);  // interleaved with the targets 0..2
    return c;
}

}  // namespace

TEST(RootMatrix, PowerGivesBackNearlyDegenerateUnitaries) {
    // Gaps shrink to 0, where the two eigenphases coincide, to test the roots when U is close to a
    // multiple of the identity.
    const double gaps[] = {1.3, 1e-6, 1e-10, 1e-12, 0.0};
    unsigned seed = 1;
    for (double gap : gaps)
        for (int k : {1, 2, 4, 64}) {
            // The seed advances for each case, so each one uses a new random basis.
            const Eigen::Matrix2cd u = with_eigenphases(2.9, gap, seed++);
            const QGate root = root_matrix(5, 2, u, k);
            EXPECT_EQ(root.gate_type(), U4);
            EXPECT_EQ(root.target_qubits(), Qubits({5}));
            EXPECT_EQ(root.control_qubits(), Qubits({2}));
            Eigen::Matrix2cd power = Eigen::Matrix2cd::Identity();
            // Raising the root to the k-th power must give back u within 1e-12, even for k = 64.
            const Eigen::Matrix2cd r = u4_matrix(root.parameters());
            for (int i = 0; i < k; ++i) power *= r;
            EXPECT_LT((power - u).cwiseAbs().maxCoeff(), 1e-12) << "gap " << gap << " k " << k;
        }
    // The principal root: eigenphases divided by k, not shifted by 2 pi / k.
    const Eigen::Matrix2cd z = gate(Z, {0}, {}).matrix(true);
    const Eigen::Matrix2cd s = u4_matrix(root_matrix(1, 0, z, 2).parameters());
    // Z has eigenphases 0 and pi; halving them gives 0 and pi/2, which is S.
    EXPECT_LT((s - gate(S, {0}, {}).matrix(true)).cwiseAbs().maxCoeff(), 1e-15);
}

TEST(LinearDepthDecomposition, MultiControlledKindsAreExact) {
    const std::vector<double> angles = {0.3, -1.1, 2.2, 0.7};
    struct Kind {
        GateType type;
        size_t params;
        size_t targets;
    };
    const Kind kinds[] = {{X, 0, 1},  {Y, 0, 1},   {Z, 0, 1},    {H, 0, 1},    {T, 0, 1},     {S, 0, 1},
                          {X1, 0, 1}, {RX, 1, 1},  {RY, 1, 1},   {RZ, 1, 1},   {RPHI, 2, 1},  {U1, 1, 1},
                          {U2, 2, 1}, {U3, 3, 1},  {U4, 4, 1},   {CNOT, 0, 2}, {CZ, 0, 2},    {CU, 4, 2},
                          {CP, 1, 2}, {SWAP, 0, 2}, {ISWAP, 0, 2}, {SQISWAP, 0, 2}};
    auto check = [&](const Kind& kind, size_t controls, bool dagger) {
        // Two-target kinds use targets {2, 0}, out of ascending order, to check that the qubit
        // order survives decomposition.
        const Qubits targets = kind.targets == 1 ? Qubits{1} : Qubits{2, 0};
        const QGate g = gate(kind.type, targets, controls_for(controls),
                             {angles.begin(), angles.begin() + long(kind.params)}, dagger);
        EXPECT_LT(decomposition_error(g, false), 1e-9) << g.name() << " controls " << controls << " dagger " << dagger;
    };
    for (const Kind& kind : kinds)
        for (size_t controls : {1, 2, 3})
            for (bool dagger : {false, true}) check(kind, controls - (kind.targets - 1), dagger);
    // The widest ladders, for a few kinds.
    check({T, 0, 1}, 6, true);
    check({U4, 4, 1}, 6, false);
    check({SQISWAP, 0, 2}, 4, true);
}

TEST(LinearDepthDecomposition, OtherKindsThroughShannon) {
    const QGate cases[] = {
        gate(P, {1}, {0, 4}, {0.4}),
        gate(RXX, {0, 2}, {1}, {0.9}, true),
        gate(RZX, {3, 1}, {0, 2}, {1.3}),
        QOracle({2, 0, 1}, haar_unitary(8, 3)),
    };
    for (const QGate& g : cases) {
        // These kinds are only held to a global phase, and every gate they emit must be free of
        // controls.
        EXPECT_LT(decomposition_error(g, true), 1e-9) << g.name();
        for (const QGate& out : LinearDepthDecomposition().decompose(g)) EXPECT_TRUE(out.control_qubits().empty());
    }
}

TEST(LinearDepthDecomposition, ToffoliShape) {
    const auto gates = LinearDepthDecomposition().decompose(gate(X, {7}, {3, 5}));
    ASSERT_EQ(gates.size(), 5u);
    const struct {
        GateType type;
        size_t target, control;
        bool dagger;
    } expected[] = {{RX, 5, 3, true}, {U4, 7, 5, true}, {RX, 5, 3, false}, {U4, 7, 3, false}, {U4, 7, 5, false}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(gates[i].gate_type(), expected[i].type) << i;
        EXPECT_EQ(gates[i].target_qubits(), Qubits({expected[i].target})) << i;
        EXPECT_EQ(gates[i].control_qubits(), Qubits({expected[i].control})) << i;
        EXPECT_EQ(gates[i].is_dagger(), expected[i].dagger) << i;
    }
    // The first RX carries an angle of exactly pi.
    EXPECT_DOUBLE_EQ(gates[0].parameters()[0], kPi);
}

TEST(LinearDepthDecomposition, EdgeCases) {
    const LinearDepthDecomposition ld;
    // An identity under controls and a barrier each emit no gates.
    EXPECT_TRUE(ld.decompose(gate(I, {0}, {1, 2})).empty());
    EXPECT_TRUE(ld.decompose(QGate(BARRIER, {0, 1, 2}, {})).empty());

    // One control: a single controlled U4 carrying the gate itself.
    const auto one = ld.decompose(gate(RY, {1}, {0}, {0.8}));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].control_qubits(), Qubits({0}));
    // The single controlled U4 must match RY(0.8) up to phase.
    EXPECT_LT(distance_up_to_phase(u4_matrix(one[0].parameters()), gate(RY, {0}, {}, {0.8}).matrix(true)), 1e-15);

    // No control: the gate's own matrix as one U4.
    const auto single = ld.decompose(gate(H, {4}, {}));
    ASSERT_EQ(single.size(), 1u);
    EXPECT_TRUE(single[0].control_qubits().empty());

    // CU and CP daggered: the same gates reversed, each inverted.
    for (const auto& [type, params] : {std::pair{CU, std::vector<double>{0.1, 0.2, 0.3, 0.4}}, std::pair{CP, std::vector<double>{0.6}}}) {
        const auto plain = ld.decompose(gate(type, {0, 1}, {2, 3}, params));
        const auto inverse = ld.decompose(gate(type, {0, 1}, {2, 3}, params, true));
        ASSERT_EQ(plain.size(), inverse.size());
        for (size_t i = 0; i < plain.size(); ++i) {
            // Gate i of the plain sequence is matched with gate i counted from the end of the
            // daggered one; only the dagger flag may differ.
            const QGate& mirror = inverse[inverse.size() - 1 - i];
            EXPECT_EQ(mirror.gate_type(), plain[i].gate_type());
            EXPECT_EQ(mirror.qubits(), plain[i].qubits());
            EXPECT_EQ(mirror.parameters(), plain[i].parameters());
            EXPECT_NE(mirror.is_dagger(), plain[i].is_dagger());
        }
    }

    // Controlled SWAP: three blocks with X targets b, a, b.
    const QCircuit swap_steps = [&] {
        QCircuit c;
        const Eigen::Matrix2cd x = gate(X, {0}, {}).matrix(true);
        c.append_circuit(ld.CnU({9, 0, 1}, x, false));
        c.append_circuit(ld.CnU({9, 1, 0}, x, false));
        c.append_circuit(ld.CnU({9, 0, 1}, x, false));
        return c;
    }();
    // Only the qubit list of each gate is compared with the three CnU blocks, not the gate kinds
    // or parameters.
    const auto swap = ld.decompose(gate(SWAP, {0, 1}, {9}));
    const auto reference = swap_steps.gate_operations(false);
    ASSERT_EQ(swap.size(), reference.size());
    for (size_t i = 0; i < swap.size(); ++i) EXPECT_EQ(swap[i].qubits(), reference[i].qubits());
}
