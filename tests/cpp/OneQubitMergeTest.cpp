// RPhi conversion of single gates, one-qubit merging over programs, and
// pre_handle.

#include <gtest/gtest.h>

#include "TranslationTestSupport.h"
#include "Transpiler/InitPass.h"

namespace {

using namespace translation_test;

// Any std::exception message is returned so tests can compare exact texts; the sentinel marks a
// normal return.
std::string error_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

// ---- decompose_to_RPhi ----------------------------------------------------------

TEST(DecomposeToRPhi, CarriesZRotationsAsPhases) {
    // phases holds one accumulated phase per qubit. X on qubit 2 becomes RPHI(pi, phases[2]) and
    // leaves phases unchanged.
    std::vector<double> phases{0, 0, 0.3, 0};
    const QGate x = decompose_to_RPhi(QGate(X, {2}, {}), phases, {}, false);
    EXPECT_EQ(x.gate_type(), RPHI);
    EXPECT_EQ(x.target_qubits(), std::vector<size_t>{2});
    EXPECT_EQ(x.parameters(), (std::vector<double>{kPi, 0.3}));
    EXPECT_EQ(phases[2], 0.3);

    const QGate placeholder = decompose_to_RPhi(QGate(RZ, {1}, {0.5}), phases, {}, false);
    EXPECT_EQ(placeholder.gate_type(), I);
    EXPECT_EQ(placeholder.target_qubits(), std::vector<size_t>{0});
    EXPECT_EQ(phases[1], -0.5);
    const QGate x1 = decompose_to_RPhi(QGate(X1, {1}, {}), phases, {}, false);
    EXPECT_EQ(x1.parameters(), (std::vector<double>{kPi / 2, -0.5}));
}

// CZ(1, 3) and CZ(3, 1) are one unitary and take the same corrections: the
// first value of the pair's entry belongs to qubit 1, the second to qubit 3.
TEST(DecomposeToRPhi, CompensatesCzByQubitWhateverTheGateOrder) {
    // The map entry for the pair (1, 3) holds (0.1, 0.2). With compensation on, qubit 1 loses 0.1
    // and qubit 3 loses 0.2, and the CZ keeps its own qubit order.
    const CompensationMap compensation{{{1, 3}, {0.1, 0.2}}};
    for (const std::vector<size_t>& qubits : {std::vector<size_t>{1, 3}, std::vector<size_t>{3, 1}}) {
        std::vector<double> phases(4, 0.0);
        const QGate cz = decompose_to_RPhi(QGate(CZ, qubits, {}), phases, compensation, true);
        EXPECT_EQ(cz.gate_type(), CZ);
        EXPECT_EQ(cz.target_qubits(), qubits);
        EXPECT_EQ(phases, (std::vector<double>{0.0, -0.1, 0.0, -0.2})) << qubits[0];
    }

    std::vector<double> untouched(4, 0.0);
    // The pair (2, 0) has no entry, so the call throws while compensation is enabled. With the
    // flag off the map is not consulted and the phases stay zero.
    EXPECT_EQ(error_of([&] { decompose_to_RPhi(QGate(CZ, {2, 0}, {}), untouched, compensation, true); }),
              "invaild compensate qubit pair 2, 0");
    decompose_to_RPhi(QGate(CZ, {2, 0}, {}), untouched, compensation, false);
    EXPECT_EQ(untouched, std::vector<double>(4, 0.0));
    EXPECT_EQ(error_of([&] { decompose_to_RPhi(QGate(H, {0}, {}), untouched, {}, false); }),
              "decompose_to_RPhi: Not case H");
}

// ---- optimization_q1_gate --------------------------------------------------------

std::vector<GateType> op_kinds(const QProg& prog) {
    // Each operation maps to one GateType so a whole program can be compared as a single vector.
    std::vector<GateType> kinds;
    for (const QProgOp& op : prog.operation_list) {
        if (const auto* gate = std::get_if<QGate>(&op)) kinds.push_back(gate->gate_type());
        else if (std::holds_alternative<QMeasure>(op)) kinds.push_back(Measure);
        else if (std::holds_alternative<Karus>(op)) kinds.push_back(GATE_NOP);  // stands for a Kraus operation
        else kinds.push_back(GATE_UNDEFINED);
    }
    return kinds;
}

TEST(OneQubitMerge, RunsBecomeOneTranslatedU4) {
    const BasicTranslationPass pass("default", 0);
    // With basis {CNOT, U3}, H H is the identity and the run disappears entirely.
    QProg cancel;
    cancel.append(QGate(H, {0}, {})).append(QGate(H, {0}, {}));
    pass.optimization_q1_gate(cancel, {CNOT, U3});
    EXPECT_TRUE(cancel.operation_list.empty());

    QProg st;
    st.append(QGate(S, {0}, {})).append(QGate(T, {0}, {}));
    // S then T with a U4 basis merges into one U4 whose third parameter the test expects to be
    // about zero.
    pass.optimization_q1_gate(st, {CNOT, U4});
    ASSERT_EQ(op_kinds(st), std::vector<GateType>{U4});
    EXPECT_NEAR(std::get<QGate>(st.operation_list[0]).parameters()[2], 0, 1e-12);

    QProg around;
    // The CNOT touches qubit 0, so it ends the run. Each X becomes its own U3 on either side.
    around.append(QGate(X, {0}, {})).append(QGate(CNOT, {0, 1}, {})).append(QGate(X, {0}, {}));
    pass.optimization_q1_gate(around, {CNOT, U3});
    EXPECT_EQ(op_kinds(around), (std::vector<GateType>{U3, CNOT, U3}));

    // The RX on qubit 2 is appended first, yet the gate for qubit 0 comes out first.
    QProg order;  // pending runs close in ascending qubit order
    order.append(QGate(RX, {2}, {0.3})).append(QGate(RX, {0}, {0.4}));
    pass.optimization_q1_gate(order, {CNOT, U3});
    ASSERT_EQ(order.operation_list.size(), 2u);
    EXPECT_EQ(std::get<QGate>(order.operation_list[0]).target_qubits(), std::vector<size_t>{0});

    QProg measured;
    // The measurement closes the run on qubit 1, so the merged U3 comes before it.
    measured.append(QGate(RX, {1}, {0.3})).append(QMeasure(Qubit{1}, CBit{0, 0}));
    pass.optimization_q1_gate(measured, {CNOT, U3});
    EXPECT_EQ(op_kinds(measured), (std::vector<GateType>{U3, Measure}));

    QProg wide;  // two-qubit gates pass untranslated
    wide.append(QGate(SWAP, {0, 1}, {}));
    pass.optimization_q1_gate(wide, {CNOT, U3});
    EXPECT_EQ(op_kinds(wide), std::vector<GateType>{SWAP});
}

TEST(OneQubitMerge, NestedCircuitsFlattenAndKrausKeepsItsPlace) {
    const BasicTranslationPass pass("default", 0);
    QCircuit nested;
    nested.append_gate(QGate(H, {0}, {}));
    nested.append_gate(QGate(CNOT, {0, 1}, {}));
    QProg inner;
    inner.append(QGate(RZ, {1}, {0.2}));
    QProg prog;
    // The nested circuit and program are flattened. H(0) becomes a U3 before the CNOT and RZ(1) a
    // U3 after it. The Kraus operation on qubit 1 stops RZ and the later RX from merging, which
    // leaves two separate U3s on qubit 1.
    prog.append(nested).append(inner);
    prog.append(Karus({1}, {{1, 0, 0, 1}}));
    prog.append(QGate(RX, {1}, {0.5}));
    pass.optimization_q1_gate(prog, {CNOT, U3});
    EXPECT_EQ(op_kinds(prog), (std::vector<GateType>{U3, CNOT, U3, GATE_NOP, U3}));

    QProg echo;  // one-qubit BARRIER, ECHO and IDLE end the run and pass
    echo.append(QGate(RX, {0}, {0.5})).append(QGate(ECHO, {0}, {})).append(QGate(BARRIER, {0}, {}));
    pass.optimization_q1_gate(echo, {CNOT, U3});
    EXPECT_EQ(op_kinds(echo), (std::vector<GateType>{U3, ECHO, BARRIER}));
}

TEST(OneQubitMerge, MergedProgramKeepsItsUnitary) {
    const BasicTranslationPass pass("default", 0);
    std::mt19937 rng(108);
    // A seeded 80-gate circuit on 3 qubits must keep its unitary up to global phase within 1e-8.
    const std::vector<QGate> gates = random_circuit(rng, 3, 80);
    QProg prog;
    for (const QGate& gate : gates) prog.append(gate);
    pass.optimization_q1_gate(prog, {CZ, U3});
    EXPECT_LT(distance_up_to_phase(unitary_of(program_gates(prog), 3), unitary_of(gates, 3)), 1e-8);
}

TEST(OneQubitMerge, FailureLeavesTheProgramUnchanged) {
    const BasicTranslationPass pass("default", 0);
    QGate untagged(RX, {1}, {0.3});
    untagged.m_gate_type = CONTROLLED_RX;  // a controlled-kind tag without its control has no unitary
    QProg prog;
    prog.append(QGate(H, {0}, {})).append(QGate(CNOT, {0, 1}, {})).append(untagged);
    // The expected kinds show that the H and CNOT ahead of the failing gate were not rewritten.
    // The same holds when the basis {CNOT} has no one-qubit gate.
    EXPECT_THROW(pass.optimization_q1_gate(prog, {CNOT, U3}), std::runtime_error);
    EXPECT_EQ(op_kinds(prog), (std::vector<GateType>{H, CNOT, CONTROLLED_RX}));
    EXPECT_THROW(pass.optimization_q1_gate(prog, {CNOT}), std::runtime_error);
    EXPECT_EQ(prog.operation_list.size(), 3u);
}

// ---- pre_handle -------------------------------------------------------------------

const std::set<GateType> kPreHandleKinds{CU, CZ, CP, ORACLE, CNOT, TOFFOLI, H, I,  RX, RY, RZ, U1, U2, U3,
                                         U4, X,  X1, Y,      Y1,   Z,       Z1, S, P,  T,  Measure, BARRIER};

DAGQCircuit dag_of(const std::vector<QGate>& gates) {
    // The DAG is built directly from the gate list, with no extra steps.
    DAGQCircuit dag;
    dag.add_vertices(gates);
    return dag;
}

TEST(PreHandle, ControlledGatesStayExact) {
    // RPHI and SQISWAP translate exactly only up to a phase: under controls
    // the phase is put back on the controls.
    std::vector<QGate> gates{
        QGate(RPHI, {0}, {1}, {0.7, 1.1}),
        QGate(RPHI, {2}, {0, 1}, {2.1, -0.4}).dagger(),
        QGate(SQISWAP, {0, 2}, {1}, {}),
        QGate(SQISWAP, {1, 3}, {2, 0}, {}).dagger(),
        QGate(ISWAP, {3, 0}, {2}, {}),
        QGate(RXX, {1, 2}, {3}, {0.9}),
        QGate(RPHI, {3}, {0.3, 0.2}),
    };
    DAGQCircuit dag = dag_of(gates);
    pre_handle(dag);
    const std::vector<QGate> output = dag.gate_list();
    // Every output kind must be in kPreHandleKinds. The 4-qubit unitary must match up to phase,
    // and every node must have empty pre_nodes and post_nodes after the call.
    for (const QGate& gate : output) EXPECT_EQ(kPreHandleKinds.count(gate.gate_type()), 1u) << gate.name();
    EXPECT_LT(distance_up_to_phase(unitary_of(output, 4), unitary_of(gates, 4)), 1e-9);
    for (const DAGNode& node : dag.m_nodes) EXPECT_TRUE(node.pre_nodes.empty() && node.post_nodes.empty());
}

TEST(PreHandle, ThreadedRunGivesTheSerialGates) {
    std::mt19937 rng(2002);
    // Oracles and controlled gates are left out of the 2001 random gates. The helper compares the
    // threaded run with the serial one.
    const std::vector<QGate> gates = random_circuit(rng, 4, 2001, {.oracles = false, .controlled = false});
    expect_threaded_matches_serial(gates, [](DAGQCircuit& dag) { pre_handle(dag); });
}

TEST(PreHandle, FailureLeavesTheDagUnchanged) {
    DAGQCircuit dag = dag_of({QGate(H, {0}, {}), QGate(MS, {0, 1}, {})});
    // The message text is matched exactly as produced. The H is left in place as well.
    EXPECT_EQ(error_of([&] { pre_handle(dag); }), "gate typeMS cannot convert to the current basic gates");
    EXPECT_EQ(dag.get_num_gates(), 2u);
}

}  // namespace
