/*
 * Exercises OptimizationPass at whole-pass levels 0 to 2 and through its single passes: CNOT and H
 * cancellation, rotation merges, one-qubit fusion, commutation checks and cancellation, and the
 * key-string helpers. Most tests share the constant kPre, named "pre", and build a fresh DAG for
 * each case with built_dag, so no case sees another case's state. Correctness is judged by
 * comparing unitaries up to global phase through gates_unitary with an explicit qubit order. Some
 * cases also check which node indices survive, since passes remove nodes without renumbering the
 * rest.
 */
#include <gtest/gtest.h>

#include <random>

#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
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

TranspilationParameter level(int optimization_level) {
    // Only the optimization level is set; every other field is empty.
    return TranspilationParameter({}, "", "", "", "", "", "", optimization_level, {});
}

// With dagger set, the merge tests expect the angle to count as negative.
QGate rotation(GateType type, size_t q, double angle, bool dagger = false) {
    QGate g(type, {q}, {angle});
    g.set_dagger(dagger);
    return g;
}

size_t two_qubit_gates(const std::vector<QGate>& gates) {
    // Only gates on exactly two qubits are counted; a TOFFOLI would not be.
    return size_t(std::count_if(gates.begin(), gates.end(), [](const QGate& g) { return g.qubits_num() == 2; }));
}

// Returns the message of any std::exception, and an empty string when nothing throws.
std::string message_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// pre_pass is true only for the exact name "pre"; a trailing space gives false.
const OptimizationPass kPre("pre", 0);

}  // namespace

TEST(OptimizationPass, LevelsAndRefusals) {
    DAGQCircuit dag = built_dag({gate1(H, 0), gate1(H, 0)});
    // Level 0 makes no change, so H H stays as two gates.
    kPre.operate(dag, level(0));
    EXPECT_EQ(dag.get_num_gates(), 2u);
    for (int bad : {3, -1})
        EXPECT_EQ(message_of([&] { kPre.operate(dag, level(bad)); }), "optimization_level only supports 0,1,2");
    EXPECT_EQ(message_of([&] { kPre.operate(QCircuit(), level(1)); }),
              "OptimizationPass::operate(const QCircuit& circuit, const TranspilationParameter& param) is an "
              "unimplemented function");
    EXPECT_TRUE(kPre.pre_pass);
    EXPECT_FALSE(OptimizationPass("pre ", 0).pre_pass);
}

TEST(OptimizationPass, PostInstanceLeavesARoutedDagAlone) {
    // With m_is_mapped set and no initial mapping, the post instance leaves the CNOT pair alone.
    // Once an identity mapping is set, the same level-2 call cancels both CNOTs.
    const OptimizationPass post("post", 0);
    DAGQCircuit dag;
    dag.add_vertices({cnot(0, 1), cnot(0, 1)});
    dag.m_is_mapped = true;
    post.operate(dag, level(2));
    EXPECT_EQ(dag.get_num_gates(), 2u);
    dag.m_init_mapping = {{0, 0}, {1, 1}};
    post.operate(dag, level(2));
    EXPECT_EQ(dag.get_num_gates(), 0u);
}

TEST(OptimizationPass, RemoveCxCases) {
    struct Case {
        std::vector<QGate> gates;
        std::vector<int> left;
    };
    // left lists the node indices of surviving CNOTs. An odd run keeps its first node. Swapping
    // control and target, or an H on the control, blocks cancellation.
    const Case cases[] = {
        {{cnot(0, 1), cnot(0, 1), cnot(0, 1)}, {0}},
        {{cnot(0, 1), cnot(0, 1), cnot(0, 1), cnot(0, 1)}, {}},
        {{cnot(0, 1), cnot(1, 0)}, {0, 1}},
        {{cnot(0, 1), gate1(H, 0), cnot(0, 1)}, {0, 2}},
        // A measurement or barrier on one qubit of the pair stands between them.
        {{cnot(0, 1), transpiler_test::measure(1, 0), cnot(0, 1)}, {0, 2}},
        {{cnot(0, 1), QGate(BARRIER, std::vector<size_t>{0}, {}), cnot(0, 1)}, {0, 2}},
    };
    for (const Case& c : cases) {
        DAGQCircuit dag = built_dag(c.gates);
        kPre.remove_cx(dag);
        // nodes() gives the indices of the remaining nodes, which are not renumbered, so the
        // filter keeps only the CNOT indices.
        std::vector<int> left = dag.nodes();
        left.erase(std::remove_if(left.begin(), left.end(), [&](int i) { return dag.node(size_t(i)).gate.gate_type() != CNOT; }),
                   left.end());
        EXPECT_EQ(left, c.left);
        transpiler_test::expect_consistent(dag);
    }
    DAGQCircuit h = built_dag({gate1(H, 0), gate1(H, 0), gate1(H, 0), gate1(H, 1)});
    kPre.remove_h(h);
    // Of three H on qubit 0, nodes 1 and 2 cancel and node 0 remains. The H on qubit 1 is
    // untouched.
    EXPECT_EQ(h.nodes(), (std::vector<int>{0, 3}));
}

TEST(OptimizationPass, RotationMergesCountDaggersNegative) {
    // On qubit 0 the merge gives 0.5 - 0.2 + 0.1 = 0.4 as a non-dagger RZ. The RZ on qubit 1 stays
    // separate.
    DAGQCircuit dag = built_dag({rotation(RZ, 0, 0.5), rotation(RZ, 0, 0.2, true), rotation(RZ, 0, 0.1), rotation(RZ, 1, 0.3)});
    kPre.merge_rz(dag);
    const auto gates = dag.gate_list();
    ASSERT_EQ(gates.size(), 2u);
    EXPECT_NEAR(gates[0].parameters()[0], 0.4, 1e-15);
    EXPECT_FALSE(gates[0].is_dagger());
    DAGQCircuit daggered = built_dag({rotation(RX, 2, 0.5, true), rotation(RX, 2, 0.25, true)});
    kPre.merge_rx(daggered);
    // Two daggered RX gates of 0.5 and 0.25 must equal RX(-0.75) up to phase.
    EXPECT_LT(distance_up_to_phase(gates_unitary(daggered.gate_list(), {2}), rotation(RX, 0, -0.75).matrix(true)),
              1e-12);
    DAGQCircuit ry = built_dag({rotation(RY, 0, 0.5), cnot(0, 1), rotation(RY, 0, 0.5)});
    kPre.merge_ry(ry);
    // The CNOT on qubit 0 separates the two RY gates, so all three gates stay.
    EXPECT_EQ(ry.get_num_gates(), 3u);
}

TEST(OptimizationPass, OneQubitFusion) {
    DAGQCircuit hh = built_dag({gate1(H, 0), gate1(H, 0)});
    kPre.merge_q1_gate(hh);
    EXPECT_EQ(hh.get_num_gates(), 0u);

    DAGQCircuit t_cx = built_dag({gate1(T, 0), cnot(0, 1)});
    kPre.merge_q1_gate(t_cx);
    // The lone T becomes a U4, and the node indices stay 0 and 1.
    EXPECT_EQ(kinds(t_cx.gate_list()), (std::vector<GateType>{U4, CNOT}));
    EXPECT_EQ(t_cx.nodes(), (std::vector<int>{0, 1}));

    DAGQCircuit s = built_dag({gate1(S, 0).dagger(), gate1(S, 0)});
    kPre.merge_q1_gate(s);
    EXPECT_EQ(s.get_num_gates(), 0u);

    // Given a gate list and a qubit, H H gives one U4 here, while the DAG form removes the pair. A
    // gate on qubit 3 with qubit 2 given throws.
    const auto listed = kPre.merge_q1_gate(std::vector<QGate>{gate1(H, 0), gate1(H, 0)}, 0);
    EXPECT_EQ(kinds(listed), std::vector<GateType>{U4});
    EXPECT_THROW(kPre.merge_q1_gate(std::vector<QGate>{gate1(H, 3)}, 2), std::runtime_error);
}

// Gates without a unitary on one qubit end a run and pass through.
TEST(OptimizationPass, OneQubitMarkersPassLevelOne) {
    for (GateType marker : {BARRIER, ECHO, IDLE, Measure}) {
        const QGate mark(marker, {0}, {0.0});
        // Each marker is given one parameter, 0.0. The X on qubit 1 is converted to U4 even though
        // it stands alone.
        DAGQCircuit dag = built_dag({gate1(H, 0), mark, gate1(H, 0), gate1(X, 1)});
        kPre.operate(dag, level(1));
        EXPECT_EQ(kinds(dag.gate_list()), (std::vector<GateType>{U4, marker, U4, U4})) << int(marker);
        const auto listed = kPre.merge_q1_gate(std::vector<QGate>{gate1(H, 0), mark, gate1(H, 0)}, 0);
        EXPECT_EQ(kinds(listed), (std::vector<GateType>{U4, marker, U4}));
    }
}

TEST(OptimizationPass, CommutationChecks) {
    struct Case {
        QGate a, b;
        bool commute;
    };
    // X and Z on one qubit are expected to commute, since XZ = -ZX differs only by a phase. Z on a
    // CNOT's control and X on its target commute, while X on the control does not.
    const Case cases[] = {
        {gate1(X, 0), gate1(H, 1), true},         {cnot(0, 1), cnot(1, 2), false},
        {gate1(Z, 0), rotation(RZ, 0, 0.3), true}, {gate1(X, 0), gate1(H, 0), false},
        {gate1(X, 0), gate1(Z, 0), true},         {gate1(Z, 0), cnot(0, 1), true},
        {cnot(0, 1), gate1(X, 1), true},          {gate1(X, 0), cnot(0, 1), false},
        {cnot(0, 1), cnot(0, 1), true},
    };
    for (const Case& c : cases) {
        DAGQCircuit dag;
        dag.add_vertices({c.a, c.b});
        EXPECT_EQ(kPre.check_commutation(dag, 0, 1, 0), c.commute) << c.a.name() << " " << c.b.name();
    }
    DAGQCircuit wide;
    wide.add_vertices({QGate(TOFFOLI, {0, 1, 2}, {}), gate1(X, 0)});
    // Any gate on three or more qubits throws.
    EXPECT_EQ(message_of([&] { kPre.check_commutation(wide, 0, 1, 0); }),
              "OptimizationPass::check_commutation only supports single and double gate");
}

TEST(OptimizationPass, Keys) {
    EXPECT_EQ(block_index_map_key("CNOT", 12, 3), "CNOT12qubit_wire3");
    // The expected text shows the name followed by the qubits, each prefixed with q, then the last
    // two arguments. The value 9 does not appear in it.
    EXPECT_EQ(cancellation_map_key(cnot(4, 1), 9, 2, -1), "CNOTq4q1,2,-1");
}

TEST(OptimizationPass, CommutationCancel) {
    struct Case {
        std::vector<QGate> gates;
        std::vector<GateType> left;
        bool changed;
    };
    const QGate rz = rotation(RZ, 0, 0.7);
    // Z RZ Z cancels the Z pair across the RZ. T T is not cancelled and reports no change. The
    // CNOT pair cancels across Z on the control and X on the target.
    const Case cases[] = {
        {{gate1(Z, 0), rz, gate1(Z, 0)}, {RZ}, true},
        {{gate1(X, 0), gate1(H, 0), gate1(X, 0)}, {X, H, X}, false},
        {{gate1(X, 0), gate1(Z, 0), gate1(X, 0)}, {Z}, true},
        {{}, {}, false},
        {{gate1(T, 0), gate1(T, 0)}, {T, T}, false},
        {{cnot(0, 1), gate1(Z, 0), gate1(X, 1), cnot(0, 1)}, {Z, X}, true},
        // Commutation is not transitive: RZ cannot pass the X gates.
        {{gate1(X, 0), gate1(Z, 0), rz, gate1(Z, 0), gate1(X, 0)}, {X, Z, RZ, Z, X}, false},
    };
    for (const Case& c : cases) {
        DAGQCircuit dag = built_dag(c.gates);
        EXPECT_EQ(kPre.commutation_cancel(dag), c.changed);
        EXPECT_EQ(kinds(dag.gate_list()), c.left);
        if (c.gates.empty()) continue;
        // Only the CNOT case has four gates, so it alone needs qubit order {0, 1}.
        const Qubits order = c.gates.size() == 4 ? Qubits{0, 1} : Qubits{0};
        EXPECT_LT(distance_up_to_phase(gates_unitary(dag.gate_list(), order), gates_unitary(c.gates, order)), 1e-12);
    }
    DAGQCircuit example = built_dag({gate1(X, 0), gate1(Z, 0), rz, gate1(Z, 0), gate1(X, 0)});
    kPre.commutation_cancel(example);
    // X Z RZ(0.7) Z X reduces to X RZ(0.7) X = RZ(-0.7), which the output must match up to phase.
    EXPECT_LT(distance_up_to_phase(gates_unitary(example.gate_list(), {0}), rotation(RZ, 0, -0.7).matrix(true)), 1e-12);
}

// Levels 1 and 2 keep the unitary, never add two-qubit gates, and level 2 ends.
TEST(OptimizationPass, LevelsKeepTheUnitary) {
    std::mt19937 rng(5);
    for (int round = 0; round < 6; ++round) {
        // Circuit sizes cycle through 3, 4 and 5 qubits, and odd rounds use the pre instance while
        // even rounds use post.
        const size_t n = 3 + size_t(round % 3);
        const std::vector<QGate> gates = transpiler_test::random_gates(rng, n, 60, false);
        const Dense expected = gates_unitary(gates, iota_qubits(n));
        for (int lvl : {1, 2}) {
            DAGQCircuit dag = built_dag(gates);
            OptimizationPass(round % 2 ? "pre" : "post", 0).operate(dag, level(lvl));
            const auto out = dag.gate_list();
            EXPECT_LE(two_qubit_gates(out), two_qubit_gates(gates));
            EXPECT_LT(distance_up_to_phase(gates_unitary(out, iota_qubits(n)), expected), 1e-8) << lvl;
            if (lvl == 2) {
                // The copy lets the fixed-point check run without touching dag. A false return
                // means level 2 left nothing more for synthesis to change.
                DAGQCircuit again = dag;
                EXPECT_FALSE(kPre.unitary_synthesis(again));
            }
        }
    }
}

// X(1); CNOT(1,0); X(1); Measure(0); CNOT(0,1): from |00> the bit reads 1.
TEST(OptimizationPass, MeasuredBitKeepsItsValue) {
    // Tracing from |00>: X(1) sets qubit 1, CNOT(1,0) sets qubit 0, and X(1) clears qubit 1, so
    // qubit 0 is 1 at the measurement. Optimization must not move anything across the measurement
    // in a way that changes that.
    const std::vector<QGate> gates = {gate1(X, 1), cnot(1, 0), gate1(X, 1), transpiler_test::measure(0, 0), cnot(0, 1)};
    for (int lvl : {1, 2}) {
        DAGQCircuit dag = built_dag(gates);
        kPre.operate(dag, level(lvl));
        std::vector<QGate> before;
        for (const QGate& g : dag.gate_list()) {
            if (g.gate_type() == Measure) break;
            before.push_back(g);
        }
        const Dense state = gates_unitary(before, {0, 1}).col(0);
        // Indices 1 and 3 are the basis states with qubit 0 set, so their weights must sum to 1.
        EXPECT_NEAR(std::norm(state(1)) + std::norm(state(3)), 1.0, 1e-12) << lvl;
    }
}
