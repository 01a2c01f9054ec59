/*
 * Tests the two-qubit block resynthesis and oracle decomposition of the optimisation pass. The
 * first test checks the tensor-product test and split on Kronecker products. The next tests check
 * what `unitary_synthesis` does to small DAGs, whether it reports a change, and how a blocked
 * sweep compares with running `task` on each block. The last tests check that a failing worker
 * leaves the DAG untouched, and that `decompose_oracle` removes two-qubit oracles while keeping
 * the unitary up to phase.
 */
#include <gtest/gtest.h>

#include <unsupported/Eigen/KroneckerProduct>

#include "SynthesisTestSupport.h"
#include "TranspilerTestSupport.h"
#include "Transpiler/OptimizationPass.h"

using namespace Vexil3;
using namespace synth_test;
using transpiler_test::built_dag;
using transpiler_test::cnot;
using transpiler_test::gate1;
using transpiler_test::kinds;

namespace {

// One const pass object shared by every test; each test calls it on a DAG of its own.
const OptimizationPass kPass("pre", 0);

Eigen::Matrix4cd kron(const Eigen::Matrix2cd& a, const Eigen::Matrix2cd& b) { return Eigen::kroneckerProduct(a, b); }

// `count` blocks on (0, 1), each a CNOT pair around a rotation (so each
// resynthesises), separated by barriers.
std::vector<QGate> separated_blocks(size_t count) {
    std::vector<QGate> gates;
    for (size_t k = 0; k < count; ++k) {
        gates.push_back(cnot(0, 1));
        // The rotation angle grows with the block, so each block has its own unitary; for example,
        // k = 2 gives RY(0.003) on qubit 0.
        gates.push_back(QGate(RY, {k % 2}, {0.001 * double(k + 1)}));
        // When k is a multiple of three the second CNOT is reversed (k = 0 gives cnot(1, 0), k = 1
        // gives cnot(0, 1)), so blocks differ in structure as well as angle.
        gates.push_back(cnot(k % 3 == 0 ? 1 : 0, k % 3 == 0 ? 0 : 1));
        // The barrier on both qubits ends each block, so `collect_2q_blocks` finds exactly `count`
        // of them.
        gates.push_back(QGate(BARRIER, {0, 1}, {}));
    }
    return gates;
}

}  // namespace

TEST(BlockResynthesis, TensorProductTest) {
    EXPECT_TRUE(is_tensor_product(Eigen::Matrix4cd::Identity()));
    // CNOT entangles, so its matrix must not count as a product of two one-qubit factors.
    EXPECT_FALSE(is_tensor_product(Eigen::Matrix4cd(cnot(0, 1).matrix(true))));
    const Eigen::Matrix2cd x = haar_unitary(2, 1), y = haar_unitary(2, 2);
    const Eigen::Matrix2cd pauli_x = gate1(X, 0).matrix(false);
    for (const Eigen::Matrix4cd& u : {kron(x, y), kron(pauli_x, y), kron(y, pauli_x), kron(pauli_x * x, x)}) {
        EXPECT_TRUE(is_tensor_product(u));
        Eigen::Matrix2cd a, b;
        decomposeTensorProduct(u, a, b);
        EXPECT_LT((kron(a, b) - u).cwiseAbs().maxCoeff(), 1e-12);
        // Since kron(a, b) must rebuild u and b must have determinant 1, any phase of the split
        // has to sit in a.
        EXPECT_NEAR(std::abs(b.determinant() - 1.0), 0.0, 1e-12);
    }
    // exp(i 1e-9 XX) entangles, if only a little: a product of two factors
    // would miss it by 1e-9.
    const Eigen::Matrix4cd near_product =
        kron(x, y) * (std::cos(1e-9) * Eigen::Matrix4cd::Identity() + cd(0, std::sin(1e-9)) * kron(pauli_x, pauli_x));
    EXPECT_FALSE(is_tensor_product(near_product));
}

TEST(BlockResynthesis, SweepCases) {
    DAGQCircuit empty;
    // With no gates there is no block, so nothing changes and the call returns false.
    EXPECT_FALSE(kPass.unitary_synthesis(empty));
    DAGQCircuit narrow = built_dag({gate1(H, 0), gate1(X, 1)});
    EXPECT_FALSE(kPass.unitary_synthesis(narrow));

    DAGQCircuit pair = built_dag({cnot(0, 1), cnot(0, 1)});
    // Two equal CNOTs multiply to the identity, so the block is dropped whole. A second sweep then
    // finds nothing and returns false.
    EXPECT_TRUE(kPass.unitary_synthesis(pair));
    EXPECT_EQ(pair.get_num_gates(), 0u);
    EXPECT_FALSE(kPass.unitary_synthesis(pair));

    DAGQCircuit swapped = built_dag({cnot(0, 1), cnot(1, 0)});
    // CNOT(0, 1) followed by CNOT(1, 0) is entangling, so the block becomes a single two-qubit
    // oracle.
    EXPECT_TRUE(kPass.unitary_synthesis(swapped));
    ASSERT_EQ(kinds(swapped.gate_list()), std::vector<GateType>{ORACLE});
    EXPECT_EQ(swapped.gate_list()[0].qubits(), (Qubits{0, 1}));

    DAGQCircuit xx = built_dag({cnot(0, 1), gate1(X, 0), cnot(0, 1)});
    EXPECT_TRUE(kPass.unitary_synthesis(xx));
    const auto gates = xx.gate_list();
    // X on the control between two CNOTs equals X on both qubits, a product. It is therefore
    // rebuilt as two one-qubit U4 gates, the one on qubit 1 first.
    ASSERT_EQ(kinds(gates), (std::vector<GateType>{U4, U4}));
    EXPECT_EQ(gates[0].qubits(), Qubits{1});
    EXPECT_EQ(gates[1].qubits(), Qubits{0});

    DAGQCircuit single = built_dag({gate1(H, 0), cnot(0, 1), gate1(T, 1)});
    // A block holding a single CNOT is left as it is, so the call returns false and all three
    // gates remain.
    EXPECT_FALSE(kPass.unitary_synthesis(single));
    EXPECT_EQ(single.get_num_gates(), 3u);
}

// Threaded (1000 blocks) and serial (999) sweeps both give, block by block,
// what task gives on its own, then the barrier.
TEST(BlockResynthesis, ThreadedSweepMatchesTaskByTask) {
    for (size_t count : {999u, 1000u, 1001u}) {
        DAGQCircuit dag = built_dag(separated_blocks(count));
        const std::vector<Block2q> blocks = dag.collect_2q_blocks();
        ASSERT_EQ(blocks.size(), count);
        std::vector<QGate> expected;
        for (size_t k = 0; k < count; ++k) {
            std::vector<QCircuit> circuits(1);
            std::vector<char> flags(1, 0);
            // `task` writes its circuit into slot 0 and sets flag 0 when it resynthesised the
            // block.
            task(dag, blocks[k], 0, circuits, flags);
            EXPECT_TRUE(flags[0]);
            for (const QGate& g : circuits[0].gate_operations(false)) expected.push_back(g);
            expected.push_back(QGate(BARRIER, {0, 1}, {}));
        }
        EXPECT_TRUE(kPass.unitary_synthesis(dag));
        const auto got = dag.gate_list();
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].gate_type(), expected[i].gate_type());
            EXPECT_EQ(got[i].qubits(), expected[i].qubits());
            EXPECT_EQ(got[i].parameters(), expected[i].parameters());
            // The matrices are compared too, so the sweep must give exactly the per-task result
            // and not just the same gate kinds.
            EXPECT_EQ(got[i].m_matrix, expected[i].m_matrix);
        }
    }
}

// A gate of a kind without a unitary fails its block on a worker; the
// caller sees the error and the DAG stays as it was.
TEST(BlockResynthesis, WorkerErrorReachesTheCaller) {
    std::vector<QGate> gates = separated_blocks(1200);
    // With four gates per block, index 4 * 1100 is the first CNOT of block 1100, deep inside the
    // sweep.
    gates[4 * 1100].m_gate_type = CONTROLLED_H;
    DAGQCircuit dag = built_dag(gates);
    EXPECT_THROW(kPass.unitary_synthesis(dag), std::runtime_error);
    EXPECT_EQ(dag.get_num_gates(), gates.size());
}

TEST(BlockResynthesis, OraclesThroughTheDecomposer) {
    const Dense u = haar_unitary(4, 9);
    // The daggered oracle lists the qubits in reverse order, which exercises both the inverse and
    // the qubit reordering.
    QGate daggered = QOracle({3, 1}, u);
    daggered.set_dagger(true);
    const std::vector<QGate> gates = {QOracle({1, 3}, u), gate1(H, 1), daggered};
    DAGQCircuit dag;
    dag.add_vertices(gates);
    kPass.decompose_oracle(dag);
    for (const QGate& g : dag.gate_list()) EXPECT_NE(g.gate_type(), ORACLE);
    // Both sides are built over qubits (1, 3) and compared up to a global phase.
    EXPECT_LT(distance_up_to_phase(gates_unitary(dag.gate_list(), {1, 3}), gates_unitary(gates, {1, 3})), 1e-9);

    DAGQCircuit wide;
    wide.add_vertices({QOracle({0, 1, 2}, haar_unitary(8, 1))});
    // Only two-qubit oracles are decomposed; a three-qubit one throws, and the DAG keeps its
    // single gate.
    EXPECT_THROW(kPass.decompose_oracle(wide), std::invalid_argument);
    EXPECT_EQ(wide.get_num_gates(), 1u);
}
