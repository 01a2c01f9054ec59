/*
 * Checks that InitPass, in its DAG form and its circuit form, unrolls gates wider than two qubits
 * into gates on at most two qubits with the same unitary up to global phase. Random gates of every
 * listed kind, with random controls, angles and dagger flags, are compared with the unitary of the
 * originals. Fixed cases pin exact gate counts, the order of unrolled TOFFOLI and oracle gates,
 * the handling of ECHO, IDLE, barriers and narrow gates, and the controlled phase of an oracle.
 * Non-unitary oracles and controlled projectors must throw std::runtime_error and leave the DAG
 * holding its gates.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <random>

#include "SynthesisTestSupport.h"
#include "TranspilerTestSupport.h"
#include "Transpiler/InitPass.h"
#include "Transpiler/MultiControlled.h"

using namespace Vexil3;
using namespace synth_test;

namespace {

const double kPi = std::numbers::pi;

// Pairs a gate kind with its number of target qubits; random_wide_gate spends that many shuffled
// qubits on targets and may use the rest as controls. ORACLE appears with 1 to 4 targets.
struct KindShape {
    GateType kind;
    size_t targets;
};

// Every kind with a unitary, by its number of targets.
const KindShape kKinds[] = {
    {X, 1},   {Y, 1},    {Z, 1},     {X1, 1},  {Y1, 1},  {Z1, 1},      {H, 1},    {T, 1},   {S, 1},
    {P, 1},   {RX, 1},   {RY, 1},    {RZ, 1},  {RPHI, 1}, {U1, 1},     {U2, 1},   {U3, 1},  {U4, 1},
    {I, 1},   {CNOT, 2}, {CZ, 2},    {CU, 2},  {CP, 2},  {RYY, 2},     {RXX, 2},  {RZZ, 2}, {RZX, 2},
    {SWAP, 2}, {ISWAP, 2}, {SQISWAP, 2}, {TOFFOLI, 3}, {ORACLE, 1}, {ORACLE, 2}, {ORACLE, 3}, {ORACLE, 4},
};

// A gate of the kind on distinct random qubits of 0..n-1, with random
// controls (up to n qubits in all), angles and dagger flag.
QGate random_wide_gate(std::mt19937& rng, const KindShape& shape, size_t n) {
    Qubits qubits = iota_qubits(n);
    std::shuffle(qubits.begin(), qubits.end(), rng);
    // Shuffling 0..n-1 keeps targets and controls distinct. There are up to three controls, capped
    // by the qubits left over: with n = 4 and a two-target kind, rng() % 4 = 3 still gives only 2
    // controls.
    const size_t controls = std::min<size_t>(n - shape.targets, rng() % 4);
    Qubits targets(qubits.begin(), qubits.begin() + Eigen::Index(shape.targets));
    Qubits ctl(qubits.begin() + Eigen::Index(shape.targets),
               qubits.begin() + Eigen::Index(shape.targets + controls));
    std::uniform_real_distribution<double> angle(-kPi, kPi);
    // An ORACLE gets a Haar-random unitary of size 2^targets (8 x 8 for three targets) seeded from
    // rng; every other kind gets four angles drawn from -pi..pi.
    QGate gate = shape.kind == ORACLE
                     ? QOracle(targets, haar_unitary(Eigen::Index{1} << shape.targets, unsigned(rng())))
                     : QGate(shape.kind, targets, {angle(rng), angle(rng), angle(rng), angle(rng)});
    gate.control_in_place(ctl);
    gate.set_dagger(rng() % 2 == 1);
    return gate;
}

// Largest qubits_num over the list, 0 for an empty list.
size_t widest(const std::vector<QGate>& gates) {
    size_t w = 0;
    for (const QGate& g : gates) w = std::max(w, g.qubits_num());
    return w;
}

// In the DAG form the pass rewrites the DAG in place, and expect_consistent checks the rewritten
// graph before its gates come back through gate_list.
std::vector<QGate> dag_unrolled(const std::vector<QGate>& gates) {
    DAGQCircuit dag;
    dag.add_vertices(gates);
    InitPass("default", 0).unroll_quantum_circuit(dag);
    transpiler_test::expect_consistent(dag);
    return dag.gate_list();
}

std::vector<QGate> circuit_unrolled(const std::vector<QGate>& gates) {
    return InitPass("default", 0).unroll_quantum_circuit(transpiler_test::circuit_of(gates)).gate_operations(false);
}

QGate with_controls(QGate gate, const Qubits& controls, bool dagger = false) {
    gate.control_in_place(controls);
    gate.set_dagger(dagger);
    return gate;
}

}  // namespace

// Each kind in turn under random controls, both forms, on up to 8 qubits.
TEST(InitPass, BothFormsKeepTheUnitaryOfEveryKind) {
    std::mt19937 rng(2024);
    for (const KindShape& shape : kKinds) {
        // Oracles get one or two spare qubits beyond their targets, so a four-target oracle runs
        // on 5 or 6 qubits; other kinds get 4 or 5, which leaves TOFFOLI one or two controls.
        const size_t n = shape.kind == ORACLE ? shape.targets + 1 + rng() % 2 : 4 + rng() % 2;
        std::vector<QGate> gates;
        for (int k = 0; k < 2; ++k) gates.push_back(random_wide_gate(rng, shape, n));
        // The reference is the unitary of the two original gates on qubits 0..n-1, and each
        // unrolled list must match it to 1e-8 up to global phase.
        const Dense expected = gates_unitary(gates, iota_qubits(n));
        for (const auto& unrolled : {dag_unrolled(gates), circuit_unrolled(gates)}) {
            EXPECT_LE(widest(unrolled), 2u) << gates[0].name();
            EXPECT_LT(distance_up_to_phase(gates_unitary(unrolled, iota_qubits(n)), expected), 1e-8)
                << gates[0].name();
        }
    }
}

TEST(InitPass, MixedCircuitOnEightQubits) {
    std::mt19937 rng(7);
    std::vector<QGate> gates;
    // Ten gates with kinds drawn from kKinds, repeats allowed, all on eight qubits, so both forms
    // face a mix instead of one kind at a time.
    for (int k = 0; k < 10; ++k) gates.push_back(random_wide_gate(rng, kKinds[rng() % std::size(kKinds)], 8));
    const Dense expected = gates_unitary(gates, iota_qubits(8));
    for (const auto& unrolled : {dag_unrolled(gates), circuit_unrolled(gates)}) {
        EXPECT_LE(widest(unrolled), 2u);
        EXPECT_LT(distance_up_to_phase(gates_unitary(unrolled, iota_qubits(8)), expected), 1e-8);
    }
}

// A synthesis that drops a global phase must not drop it under controls.
TEST(InitPass, ControlledOracleKeepsItsPhase) {
    // On its own, psi times the identity on qubits 1 and 2 is only a global phase, but under
    // control by qubit 0 it equals P(psi) on qubit 0. The check below compares entries directly,
    // not up to phase, so an unrolling that drops psi fails.
    const double psi = 0.9;
    const Dense phase = std::polar(1.0, psi) * Dense::Identity(4, 4);
    const QGate oracle = with_controls(QOracle({1, 2}, phase), {0});
    const auto unrolled = dag_unrolled({oracle});
    const Dense expected = gates_unitary({single_gate(P, 0, {psi})}, iota_qubits(3));
    EXPECT_LT((gates_unitary(unrolled, iota_qubits(3)) - expected).cwiseAbs().maxCoeff(), 1e-10);

    // A daggered ISWAP with targets listed as 2, 1 and controls 0 and 3 must match its own matrix
    // exactly, to 1e-9.
    const QGate iswap = with_controls(QGate(ISWAP, {2, 1}, {}), {0, 3}, true);
    EXPECT_LT((gates_unitary(dag_unrolled({iswap}), iota_qubits(4)) - iswap.matrix(true)).cwiseAbs().maxCoeff(),
              1e-9);
}

TEST(InitPass, NarrowGatesAndBarriersStay) {
    const std::vector<QGate> gates = {transpiler_test::cnot(0, 1), transpiler_test::gate1(H, 2),
                                      QGate(BARRIER, {0, 1, 2}, {}), transpiler_test::cnot(2, 0)};
    DAGQCircuit dag;
    dag.add_vertices(gates);
    // Vertex 1 (the H on qubit 2) is removed and a new H is appended before the pass runs.
    // Afterwards the nodes must read 0..3 with the H last, and the edges must equal those found by
    // scanning the gate list in order.
    dag.remove_vertex(size_t(1));
    dag.add_vertex(transpiler_test::gate1(H, 2));
    InitPass("default", 0).unroll_quantum_circuit(dag);
    EXPECT_EQ(dag.nodes(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(transpiler_test::kinds(dag.gate_list()), (std::vector<GateType>{CNOT, BARRIER, CNOT, H}));
    EXPECT_EQ(transpiler_test::sorted_edges(dag), transpiler_test::scanned_edges(dag.gate_list()));
    EXPECT_EQ(transpiler_test::kinds(circuit_unrolled(gates)), transpiler_test::kinds(gates));
}

// ECHO and IDLE have no unitary and change no state: under any controls,
// daggered or not, both forms leave the gate on its target alone.
TEST(InitPass, EchoAndIdleUnderControlsKeepOnlyTheirTarget) {
    // Eight cases: two kinds, two control lists and both dagger flags. The gate sits between an H
    // and a CNOT on qubit 2, so its position in the output shows it stayed in place.
    for (const GateType kind : {ECHO, IDLE})
        for (const Qubits& controls : {Qubits{0, 1}, Qubits{3, 0, 1}})
            for (const bool dagger : {false, true}) {
                QGate wide(kind, {2}, {7});
                wide.add_control_in_place(controls).set_dagger(dagger);
                const std::vector<QGate> gates = {transpiler_test::gate1(H, 2), wide, transpiler_test::cnot(2, 0)};
                for (const auto& unrolled : {dag_unrolled(gates), circuit_unrolled(gates)}) {
                    ASSERT_EQ(unrolled.size(), 3u) << wide.name();
                    const QGate& kept = unrolled[1];
                    EXPECT_EQ(kept.gate_type(), kind);
                    EXPECT_EQ(kept.target_qubits(), Qubits{2});
                    EXPECT_TRUE(kept.control_qubits().empty());
                    EXPECT_EQ(kept.parameters(), wide.parameters());
                    EXPECT_EQ(kept.is_dagger(), dagger);
                }
            }
}

TEST(InitPass, DagFormGateCounts) {
    const QGate x = single_gate(X, 3);
    EXPECT_EQ(dag_unrolled({with_controls(x, {0, 1})}).size(), 15u);
    EXPECT_EQ(dag_unrolled({with_controls(x, {0, 1, 2})}).size(), 31u);
    EXPECT_EQ(dag_unrolled({with_controls(QGate(SWAP, {1, 2}, {}), {0})}).size(), 45u);
    EXPECT_TRUE(dag_unrolled({with_controls(single_gate(I, 2), {0, 1})}).empty());
    // TOFFOLI: its first two targets join the controls.
    EXPECT_EQ(dag_unrolled({QGate(TOFFOLI, {0, 1, 2}, {})}).size(), 15u);

    // The dagger of a doubly controlled RX must unroll to the mcr_decomposition of the plain gate
    // after invert_gates, matching kind and dagger flag at every position.
    const QGate rx = with_controls(single_gate(RX, 2, {0.6}), {0, 1});
    auto expected = mcr_decomposition(rx, 2, {0, 1}, 2);
    invert_gates(expected);
    const auto got = dag_unrolled({rx.dagger()});
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].gate_type(), expected[i].gate_type());
        EXPECT_EQ(got[i].is_dagger(), expected[i].is_dagger());
    }
}

TEST(InitPass, CircuitFormToffoliAndOracleOrder) {
    // In the circuit form, TOFFOLI on 4, 1, 3 must give the 15 gates of toffoli_gates(4, 1, 3), on
    // the same qubits and in the same order.
    const auto toffoli = circuit_unrolled({QGate(TOFFOLI, {4, 1, 3}, {})});
    const auto reference = toffoli_gates(4, 1, 3);
    ASSERT_EQ(toffoli.size(), 15u);
    for (size_t i = 0; i < 15; ++i) EXPECT_EQ(toffoli[i].qubits(), reference[i].qubits());

    const QGate oracle = QOracle({5, 2, 7}, haar_unitary(8, 3));
    const auto gates = circuit_unrolled({oracle});
    EXPECT_LE(widest(gates), 2u);
    // The oracle sits on qubits 5, 2, 7, and its unrolled gates, evaluated in the qubit order 2,
    // 5, 7, must give the oracle's matrix to 1e-8 up to phase.
    EXPECT_LT(distance_up_to_phase(gates_unitary(gates, {2, 5, 7}), oracle.matrix(true)), 1e-8);
}

TEST(InitPass, OperateFormsAndFailureLeavesTheDagAlone) {
    const TranspilationParameter param({}, "", "", "", "", "", "", 0, {});
    const InitPass pass("default", 0);
    const QGate ccx = with_controls(single_gate(X, 2), {0, 1});
    // operate on a circuit builds a DAG with no edges, yet its gate list must carry the CCX
    // unitary in gates of at most two qubits.
    const DAGQCircuit from_circuit = pass.operate(transpiler_test::circuit_of({ccx}), param);
    EXPECT_LE(widest(from_circuit.gate_list()), 2u);
    EXPECT_LT(distance_up_to_phase(gates_unitary(from_circuit.gate_list(), iota_qubits(3)), ccx.matrix(true)), 1e-9);
    EXPECT_TRUE(from_circuit.edges().empty());

    // An all-ones 8 x 8 matrix is not unitary; operate must throw, and the DAG must still hold
    // both gates afterwards.
    QGate bad = QOracle({0, 1, 2}, Dense::Ones(8, 8));
    DAGQCircuit dag;
    dag.add_vertices({transpiler_test::cnot(0, 1), bad});
    EXPECT_THROW(pass.operate(dag, param), std::runtime_error);
    EXPECT_EQ(dag.get_num_gates(), 2u);

    // Projectors and non-unitary oracles under controls are refused, not unrolled wrongly.
    for (const QGate& wrong : {with_controls(single_gate(P0, 2), {0, 1}), with_controls(QOracle({2}, Dense::Ones(2, 2)), {0, 1}),
                               with_controls(QGate(P11, {2, 3}, {}), {0})}) {
        DAGQCircuit projector;
        projector.add_vertex(wrong);
        // P0 under two controls, an all-ones 2 x 2 oracle under two controls and P11 under one
        // control are each refused with an exception, and the one-gate DAG keeps its gate.
        EXPECT_THROW(pass.unroll_quantum_circuit(projector), std::runtime_error) << wrong.name();
        EXPECT_EQ(projector.get_num_gates(), 1u);
    }
}
