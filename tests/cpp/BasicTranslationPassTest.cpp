// The basic translation pass: controlled one-qubit gates as two-qubit kinds,
// the DAG operation over random circuits and several bases, serial and
// threaded runs, and the DAG-to-program operation.

#include <gtest/gtest.h>

#include "TranslationTestSupport.h"

namespace {

using namespace translation_test;

// Five target gate sets; the DAG test and the merging test run each of them in turn.
const std::vector<std::vector<GateType>> kBases{
    {CNOT, U3}, {CZ, RZ, X1}, {CP, U3}, {RX, RY, RZ, CNOT}, {CZ, U4},
};

// Only the basis goes into the constructor's last argument; every other argument is left empty or
// zero.
TranspilationParameter parameter_with(const std::vector<GateType>& basis) {
    return TranspilationParameter({}, "", "", "", "", "", "", 0, basis);
}

// Adds the gates without calling build(), so the DAG starts with no edges; the empty-basis test
// calls build() itself to get one.
DAGQCircuit dag_of(const std::vector<QGate>& gates) {
    DAGQCircuit dag;
    dag.add_vertices(gates);
    return dag;
}

TEST(BasicTranslationPass, HandleControlGivesTwoQubitKinds) {
    const BasicTranslationPass pass("default", 0);
    struct Case {
        GateType source;
        GateType result;
        size_t parameters;
    };
    // A gate with one control becomes its two-qubit kind. The control comes first and the target
    // second in target_qubits, the control list is emptied, and the dagger flag and parameters are
    // kept. Example: X on 3 controlled by 1 becomes CNOT on {1, 3}.
    for (const Case& c : {Case{X, CNOT, 0}, Case{Z, CZ, 0}, Case{P, CP, 1}, Case{U4, CU, 4}}) {
        QGate gate(c.source, {3}, {1}, std::vector<double>(c.parameters, 0.7));
        gate.set_dagger(true);
        pass.handle_control(gate);
        EXPECT_EQ(gate.gate_type(), c.result);
        EXPECT_EQ(gate.target_qubits(), (std::vector<size_t>{1, 3}));
        EXPECT_TRUE(gate.control_qubits().empty());
        EXPECT_TRUE(gate.is_dagger());
        EXPECT_EQ(gate.parameters(), std::vector<double>(c.parameters, 0.7));
    }
    QGate rx(RX, {3}, {1}, {0.25});
    pass.handle_control(rx);
    EXPECT_EQ(rx.gate_type(), CONTROLLED_RX);
    EXPECT_EQ(rx.qubits(), (std::vector<size_t>{1, 3}));
    EXPECT_EQ(rx.parameters(), std::vector<double>{0.25});
    // For these kinds the test asks only for some controlled kind whose base_kind is the original.
    for (const GateType kind : {Y, X1, Y1, Z1, H, T, S, RX, RY, RZ, RPHI, U1, U2, U3}) {
        QGate gate(kind, {0}, {1}, std::vector<double>(parameter_count(kind), 0.1));
        pass.handle_control(gate);
        EXPECT_EQ(base_kind(gate.gate_type()), kind);
        EXPECT_NE(gate.gate_type(), kind);
    }
    QGate identity(I, {0}, {1}, {});
    pass.handle_control(identity);
    EXPECT_EQ(identity.gate_type(), I);
    QGate plain(H, {0}, {});
    pass.handle_control(plain);
    EXPECT_EQ(plain.gate_type(), H);
    // Two controls are refused with this exact message.
    QGate wide(X, {0}, {1, 2}, {});
    try {
        pass.handle_control(wide);
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "BasicTranslationPass only supports one and two qubit gates.");
    }
}

TEST(BasicTranslationPass, DagOperationKeepsTheUnitaryInEveryBasis) {
    const BasicTranslationPass pass("default", 0);
    std::mt19937 rng(1801);
    for (const auto& basis : kBases) {
        // 60 random gates on 4 qubits with cuts, plus a trailing measure. The output must hold
        // only basis kinds and match the input's unitary up to global phase within 1e-8. The
        // measure must stay last, and the nodes must be numbered from 0 with no edges.
        std::vector<QGate> gates = random_circuit(rng, 4, 60, {.cuts = true});
        gates.push_back(QGate(Measure, {2}, {2.0}));
        DAGQCircuit dag = dag_of(gates);
        pass.operate(dag, parameter_with(basis));
        const std::vector<QGate> output = dag.gate_list();
        expect_only_kinds(output, basis);
        EXPECT_LT(distance_up_to_phase(unitary_of(output, 4), unitary_of(gates, 4)), 1e-8)
            << ::testing::PrintToString(std::vector<int>(basis.begin(), basis.end()));
        EXPECT_EQ(output.back().gate_type(), Measure);
        size_t expected_index = 0;
        for (const DAGNode& node : dag.m_nodes) {
            EXPECT_EQ(node.index, expected_index++);
            EXPECT_TRUE(node.pre_nodes.empty() && node.post_nodes.empty());
        }
    }
}

TEST(BasicTranslationPass, EmptyBasisLeavesTheDagUntouched) {
    const BasicTranslationPass pass("default", 0);
    // build() is called here so that an edge exists; with an empty basis the X keeps its kind and
    // the edge count stays at one.
    DAGQCircuit dag = dag_of({QGate(H, {0}, {}), QGate(X, {1}, {0}, {})});
    dag.build();
    pass.operate(dag, parameter_with({}));
    EXPECT_EQ(dag.gate_list()[1].gate_type(), X);
    EXPECT_EQ(dag.edges().size(), 1u);
}

TEST(BasicTranslationPass, DaggeredChainComesOutReversedAndDaggered) {
    const BasicTranslationPass pass("default", 0);
    // Checks that a dagger on the input gate is carried onto every gate of its decomposition.
    DAGQCircuit dag = dag_of({QGate(H, {0}, {}).dagger()});
    pass.operate(dag, parameter_with({RZ, X1, CNOT}));
    const auto gates = dag.gate_list();
    ASSERT_EQ(gates.size(), 3u);  // RZ, X1, RZ reversed, each daggered
    for (const QGate& gate : gates) EXPECT_TRUE(gate.is_dagger());
    EXPECT_EQ(gates[1].gate_type(), X1);
}

TEST(BasicTranslationPass, ThreadedRunGivesTheSerialNodeList) {
    const BasicTranslationPass pass("default", 0);
    std::mt19937 rng(2001);
    // 2001 gates is more than the 2000 that this file's merging test gives as the point where runs
    // go threaded.
    const std::vector<QGate> gates = random_circuit(rng, 5, 2001, {.oracles = false});
    const TranspilationParameter parameter = parameter_with({CNOT, U3});

    expect_threaded_matches_serial(gates, [&](DAGQCircuit& dag) { pass.operate(dag, parameter); });
}

TEST(BasicTranslationPass, FailureLeavesTheDagAsItWas) {
    const BasicTranslationPass pass("default", 0);
    // A one-qubit ORACLE reaches the two-qubit synthesis, which refuses it.
    for (const size_t padding : {size_t{0}, size_t{2100}}) {
        std::vector<QGate> gates(padding, QGate(H, {1}, {}));
        gates.push_back(QOracle({0}, synth_test::haar_unitary(2, 1)));
        DAGQCircuit dag = dag_of(gates);
        EXPECT_THROW(pass.operate(dag, parameter_with({CNOT, U3})), std::invalid_argument);
        EXPECT_EQ(dag.get_num_gates(), gates.size());
        EXPECT_EQ(dag.gate_list().back().gate_type(), ORACLE);
    }
    // A doubly controlled X fails with std::runtime_error and also leaves its single gate in
    // place.
    DAGQCircuit wide = dag_of({QGate(X, {0}, {1, 2}, {})});
    EXPECT_THROW(pass.operate(wide, parameter_with({CNOT, U3})), std::runtime_error);
    EXPECT_EQ(wide.get_num_gates(), 1u);
}

TEST(BasicTranslationPass, EchoAndIdleNeedTheCallersBasis) {
    const BasicTranslationPass pass("default", 0);
    DAGQCircuit dag = dag_of({QGate(ECHO, {0}, {}), QGate(H, {0}, {})});
    try {
        pass.operate(dag, parameter_with({CNOT, U3}));
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "gate typeECHO cannot convert to the current basic gates");
    }
    // The same DAG is used again after the failure; with ECHO in the basis it passes through as
    // ECHO.
    pass.operate(dag, parameter_with({CNOT, U3, ECHO}));
    EXPECT_EQ(dag.gate_list().front().gate_type(), ECHO);
}

TEST(BasicTranslationPass, CircuitOperationIsWithdrawn) {
    const BasicTranslationPass pass("default", 0);
    try {
        // The QCircuit overload throws this message.
        pass.operate(QCircuit(), parameter_with({CNOT}));
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "DAGQCircuit BasicTranslationPass::operate() has been deprecated");
    }
}

TEST(BasicTranslationPass, DagToProgramTranslatesOnlyWideGates) {
    const BasicTranslationPass pass("default", 0);
    DAGQCircuit dag = dag_of({QGate(H, {0}, {}), QGate(CZ, {0, 1}, {}), QGate(Measure, {2}, {1.0})});
    std::vector<GateType> basis{CNOT, U3};
    QProg prog;
    // This overload writes into prog and appends Measure and BARRIER to the caller's basis. The
    // DAG keeps its three gates and H comes out first. The measure on qubit 2 with parameter 1.0
    // appears as the pair {2, 1}.
    pass.operate(dag, prog, basis);
    EXPECT_EQ(basis, (std::vector<GateType>{CNOT, U3, Measure, BARRIER}));
    ASSERT_FALSE(prog.operation_list.empty());
    EXPECT_EQ(std::get<QGate>(prog.operation_list.front()).gate_type(), H);
    EXPECT_EQ(program_measures(prog), (std::vector<std::pair<size_t, size_t>>{{2, 1}}));
    EXPECT_EQ(dag.get_num_gates(), 3u);
    pass.operate(dag, prog, basis);
    EXPECT_EQ(basis.size(), 6u);  // the caller's vector grows at every call
}

TEST(BasicTranslationPass, DagToProgramThenMergingReachesTheBasis) {
    const BasicTranslationPass pass("default", 0);
    std::mt19937 rng(77);
    for (const auto& basis : kBases) {
        // The first basis runs threaded (more than 2000 gates).
        const int count = basis == kBases.front() ? 2100 : 200;
        const std::vector<QGate> gates = random_circuit(rng, 4, count, {.oracles = false});
        DAGQCircuit dag = dag_of(gates);
        // operate grows its basis argument, so it gets a copy, while optimization_q1_gate and the
        // checks use the unchanged basis.
        std::vector<GateType> working = basis;
        QProg prog;
        pass.operate(dag, prog, working);
        // One-qubit gates are merged into the basis before the output is checked for its kinds and
        // for its unitary within 1e-7.
        pass.optimization_q1_gate(prog, basis);
        const auto output = program_gates(prog);
        expect_only_kinds(output, basis);
        EXPECT_LT(distance_up_to_phase(unitary_of(output, 4), unitary_of(gates, 4)), 1e-7);
    }
}

}  // namespace
