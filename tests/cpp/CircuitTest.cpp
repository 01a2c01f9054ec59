/*
 * Unit tests for the circuit core: name counters, QuantumRegister construction, qubit caching, the
 * dagger and control segment bookkeeping of QCircuit, flattening, two-qubit filtering, remapping
 * and layering. Small hand-built circuits pin exact segment lists and error messages. Seeded
 * random nested circuits from circuit_test are checked against dense unitaries built by
 * unitary_of. The RX helper G carries a tag in its angle, so signed_tags shows both the order of
 * the flattened gates and which of them are daggered.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <thread>

#include "CircuitTestSupport.h"
#include "Core/QuantumCircuit/NameGenerator.h"
#include "Core/QuantumCircuit/OperationHandler.h"
#include "TestSupport.h"

using namespace Vexil3;
using namespace circuit_test;
using Qubits = std::vector<size_t>;

namespace {

// An RX on q whose only parameter serves as a label; a dagger shows up as a negated tag in
// signed_tags.
QGate G(size_t q, double tag) { return QGate(RX, {q}, {tag}); }

// The tag parameters of the flattened gates, negated for daggered ones.
std::vector<double> signed_tags(const QCircuit& circuit) {
    std::vector<double> tags;
    for (const QGate& gate : circuit.gate_operations(false))
        tags.push_back(gate.is_dagger() ? -gate.parameters()[0] : gate.parameters()[0]);
    return tags;
}

// Reads the digits after the last underscore, so "QCircuit_12" gives 12; stoul throws if nothing
// numeric follows.
size_t number_of(const std::string& name) { return std::stoul(name.substr(name.rfind('_') + 1)); }

}  // namespace

// Fresh circuits draw consecutive numbers from the QCircuit prefix even with a QProg created
// between them, while a copy keeps its source's name and draws none.
TEST(Names, CountersArePerPrefixAndCopiesDrawNone) {
    const QCircuit first;
    const QProg program;
    const QCircuit second;
    EXPECT_EQ(first.name.rfind("QCircuit_", 0), 0u);
    EXPECT_EQ(number_of(second.name), number_of(first.name) + 1);
    EXPECT_EQ(program.name.rfind("QProg_", 0), 0u);
    const QCircuit copy = second;
    EXPECT_EQ(copy.name, second.name);
    EXPECT_EQ(number_of(QCircuit().name), number_of(second.name) + 1);

    // The generator appends _N per prefix: "a_b" takes 0 and then 1, and the empty prefix gives
    // "_0".
    EXPECT_EQ(NameGenerator::generate_name("a_b"), "a_b_0");
    EXPECT_EQ(NameGenerator::generate_name("a_b"), "a_b_1");
    EXPECT_EQ(NameGenerator::generate_name(""), "_0");
    // The default print options hold exactly these three keys.
    EXPECT_EQ(VexilOptions::cout_options.size(), 3u);
    EXPECT_EQ(VexilOptions::cout_options.at("precision"), 8);
    EXPECT_EQ(VexilOptions::cout_options.at("param_show"), 1);
    EXPECT_EQ(VexilOptions::cout_options.at("linewidth"), 120);
}

// Sixteen threads each create 200 circuits and programs, and all 3200 names per prefix must be
// distinct.
TEST(Names, UniqueUnderSixteenThreads) {
    constexpr int kThreads = 16, kEach = 200;
    std::vector<std::vector<std::string>> names(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&names, t] {
            // Each thread writes only its own names[t], so the vectors need no lock; the two names
            // are joined by '/' so they can be split apart afterwards.
            for (int k = 0; k < kEach; ++k) names[t].push_back(QCircuit().name + "/" + QProg().name);
        });
    for (auto& thread : threads) thread.join();
    std::set<std::string> circuits, programs, registers;
    for (const auto& list : names)
        for (const std::string& pair : list) {
            circuits.insert(pair.substr(0, pair.find('/')));
            programs.insert(pair.substr(pair.find('/') + 1));
        }
    EXPECT_EQ(circuits.size(), size_t{kThreads * kEach});
    EXPECT_EQ(programs.size(), size_t{kThreads * kEach});
}

// A register without a name gets the QuantumRegister prefix plus a counter, and without a qubit
// list it gets 0..size-1.
TEST(QuantumRegister, ConstructionAndAddQubits) {
    const QuantumRegister three(3, "", {});
    EXPECT_EQ(three.name.rfind("QuantumRegister", 0), 0u);
    EXPECT_EQ(three.qubits, (Qubits{0, 1, 2}));
    EXPECT_FALSE(three.cache_valid);
    const QuantumRegister next(0, "", {});
    // What follows the 15-character prefix is read as the counter, which must rise by one for the
    // next unnamed register.
    EXPECT_EQ(std::stoul(next.name.substr(15)), std::stoul(three.name.substr(15)) + 1);
    const QuantumRegister named(2, "mine", {5, 7});
    EXPECT_EQ(named.name, "mine");
    EXPECT_EQ(named.qubits, (Qubits{5, 7}));
    EXPECT_EQ(named.size, 2u);
    // A qubit list whose length differs from the size throws, and the text returned by
    // expect_throw_with must carry the register's label before the message.
    const std::string line = expect_throw_with<std::runtime_error>([] { QuantumRegister(2, "", {1}); },
                                                                   "error number of qubits provided.");
    EXPECT_NE(line.find(" QuantumRegister error number of qubits provided.\n"), std::string::npos);

    QuantumRegister grow(0, "x", {});
    // The repeated 3 is dropped and first-seen order is kept, while size is checked on its own.
    grow.add_qubits({3, 1, 3});
    EXPECT_EQ(grow.qubits, (Qubits{3, 1}));
    EXPECT_EQ(grow.size, 4u);
    QuantumRegister fixed(2, "y", {5, 7});
    // Adding a qubit the register already holds leaves its size at 2.
    fixed.add_qubits({7});
    EXPECT_EQ(fixed.size, 2u);
}

TEST(QCircuit, QubitsInFirstSeenOrder) {
    QCircuit empty;
    EXPECT_TRUE(empty.qubits().empty());
    // QCircuit(3) reports qubits 0..2 before any gate is appended.
    QCircuit three(3);
    EXPECT_EQ(three.qubits(), (Qubits{0, 1, 2}));
    three.append_gate(QGate(H, {5}, {}));
    EXPECT_EQ(three.qubits(), (Qubits{0, 1, 2, 5}));

    QCircuit c;
    c.append_gate(QGate(H, {2}, {}));
    // For this X, with target 1 and control 0, the control is listed before the target in
    // qubits().
    c.append_gate(QGate(X, {1}, {0}, {}));
    EXPECT_EQ(c.qubits(), (Qubits{2, 0, 1}));
    c.clear();
    EXPECT_EQ(c.qubits(), (Qubits{2, 0, 1}));  // the cache keeps the removed qubits
}

// Each dagger_in_place reverses the whole circuit and flips every gate's dagger flag, and the
// segments record the runs as {length, daggered}. After G1..G3 are daggered and H1, H2 are
// appended, a second dagger gives H2†, H1† followed by G1..G3 restored, hence {2,true},{3,false}.
TEST(QCircuit, DaggerSegmentsWorkedExample) {
    QCircuit c;
    for (double tag : {1.0, 2.0, 3.0}) c.append_gate(G(0, tag));  // G1..G3
    c.dagger_in_place();
    EXPECT_EQ(c.dagger_segments, (std::vector<DaggerSegment>{{3, true}}));
    for (double tag : {11.0, 12.0}) c.append_gate(G(0, tag));  // H1, H2
    c.dagger_in_place();
    EXPECT_EQ(c.dagger_segments, (std::vector<DaggerSegment>{{2, true}, {3, false}}));
    EXPECT_EQ(signed_tags(c), (std::vector<double>{-12, -11, 1, 2, 3}));
    for (size_t i : {0, 1}) EXPECT_TRUE(c.is_dagger(i));
    for (size_t i : {2, 3, 4, 5}) EXPECT_FALSE(c.is_dagger(i));

    QCircuit again = c;
    // Daggering the copy flips both runs: G3†G2†G1† first, then H1 and H2 undaggered.
    again.dagger_in_place();
    EXPECT_EQ(again.dagger_segments, (std::vector<DaggerSegment>{{3, true}, {2, false}}));
    EXPECT_EQ(signed_tags(again), (std::vector<double>{-3, -2, -1, 11, 12}));

    c.append_gate(G(0, 21.0));  // P1
    // With P1 appended, a third dagger puts P1† first and inverts the two earlier runs again, so
    // the segments grow to three.
    c.dagger_in_place();
    EXPECT_EQ(c.dagger_segments, (std::vector<DaggerSegment>{{1, true}, {3, true}, {2, false}}));
    EXPECT_TRUE(c.is_dagger(3));
    EXPECT_FALSE(c.is_dagger(4));
    EXPECT_EQ(signed_tags(c), (std::vector<double>{-21, -3, -2, -1, 11, 12}));
}

// An empty circuit gets no segment, and dagger() returns a new circuit, leaving the original's
// segments and dagger_op_count as they were.
TEST(QCircuit, DaggerCopiesAndEdgeCases) {
    QCircuit empty;
    empty.dagger_in_place();
    EXPECT_TRUE(empty.dagger_segments.empty());

    QCircuit c;
    for (double tag : {1.0, 2.0}) c.append_gate(G(0, tag));
    const QCircuit d = c.dagger();
    EXPECT_TRUE(c.dagger_segments.empty());
    EXPECT_EQ(c.dagger_op_count, 0u);
    EXPECT_EQ(signed_tags(d), (std::vector<double>{-2, -1}));
    QCircuit twice = d;
    twice.dagger_in_place();
    // Daggering the copy again leaves one undaggered run of two with the original order restored.
    EXPECT_EQ(twice.dagger_segments, (std::vector<DaggerSegment>{{2, false}}));
    EXPECT_EQ(signed_tags(twice), (std::vector<double>{1, 2}));
}

// set_dagger follows the flag rather than toggling: true daggers once and false undoes it.
TEST(QCircuit, SetDaggerFollowsTheFlag) {
    QCircuit c;
    for (double tag : {1.0, 2.0}) c.append_gate(G(0, tag));
    c.set_dagger(false);
    EXPECT_EQ(signed_tags(c), (std::vector<double>{1, 2}));
    c.set_dagger(true);
    EXPECT_EQ(signed_tags(c), (std::vector<double>{-2, -1}));
    c.set_dagger(false);
    EXPECT_EQ(signed_tags(c), (std::vector<double>{1, 2}));
}

// clear drops the dagger and control segments and the dagger count, so a later dagger starts over
// with a single run.
TEST(QCircuit, ClearResetsSegments) {
    QCircuit c;
    for (double tag : {1.0, 2.0, 3.0}) c.append_gate(G(0, tag));
    c.dagger_in_place();
    c.control_in_place({4});
    c.clear();
    EXPECT_TRUE(c.dagger_segments.empty());
    EXPECT_TRUE(c.control_segments.empty());
    EXPECT_EQ(c.dagger_op_count, 0u);
    c.append_gate(G(0, 5.0));
    c.dagger_in_place();
    EXPECT_EQ(c.dagger_segments, (std::vector<DaggerSegment>{{1, true}}));
    EXPECT_EQ(signed_tags(c), (std::vector<double>{-5}));
}

// Each control_in_place adds its qubits to every operation so far. The first two gates get 1 from
// the first call and 4 from the second, and the last two get only 4, giving segments {2,{1,4}} and
// {4,{4}}.
TEST(QCircuit, ControlSegments) {
    QCircuit c;
    c.append_gate(G(0, 1));
    c.append_gate(G(0, 2));
    c.control_in_place({1});
    c.append_gate(G(2, 3));
    c.append_gate(G(2, 4));
    c.control_in_place({4});
    EXPECT_EQ(c.control_segments, (std::vector<ControlSegment>{{2, {1, 4}}, {4, {4}}}));
    EXPECT_EQ(c.control_qubits(), (Qubits{1, 4}));
    const auto gates = c.gate_operations(false);
    EXPECT_EQ(gates[0].control_qubits(), (Qubits{1, 4}));
    EXPECT_EQ(gates[1].control_qubits(), (Qubits{1, 4}));
    EXPECT_EQ(gates[2].control_qubits(), (Qubits{4}));
    EXPECT_EQ(gates[3].control_qubits(), (Qubits{4}));

    // An empty control list adds no segment, and clear_control removes every control while qubit 0
    // stays first in qubits().
    c.control_in_place({});
    EXPECT_EQ(c.control_segments.size(), 2u);
    c.clear_control();
    EXPECT_TRUE(c.control_qubits().empty());
    EXPECT_EQ(c.qubits().front(), 0u);
}

TEST(QCircuit, IllegalControlChangesNothing) {
    QCircuit c;
    c.append_gate(QGate(CNOT, {0, 1}, {}));
    // A control qubit that is already a target is refused before any segment is written, and the
    // returned text is empty for this throw.
    const std::string err = expect_throw_with<std::runtime_error>([&] { c.control_in_place({3, 1}); },
                                                                  "You have set an illegal control qubit 1.");
    EXPECT_TRUE(err.empty());
    EXPECT_TRUE(c.control_segments.empty());
    // Repeats within one list collapse to a single control, and asking for 3 again is then refused
    // because it is already a control.
    c.control_in_place({3, 3});
    EXPECT_EQ(c.control_qubits(), Qubits{3});
    expect_throw_with<std::runtime_error>([&] { c.control_in_place({3}); }, "You have set an illegal control qubit 3.");

    // A gate appended on a control qubit after the control was added is listed twice.
    c.append_gate(QGate(H, {3}, {}));
    EXPECT_EQ(c.qubits(), (Qubits{3, 0, 1, 3}));
}

TEST(QCircuit, NestedControlsFlattenOnce) {
    // Later segments' controls reach earlier operations once, even for nested circuits.
    QCircuit inner;
    inner.append_gate(QGate(X, {0}, {}));
    QCircuit outer;
    outer.append_circuit(inner);
    outer.control_in_place({1});
    outer.append_gate(QGate(H, {0}, {}));
    outer.control_in_place({2});
    // The inner X picks up 1 from the first call and 2 from the later one, each once; the H
    // appended between the calls gets only 2.
    const auto gates = outer.gate_operations(false);
    ASSERT_EQ(gates.size(), 2u);
    EXPECT_EQ(gates[0].control_qubits(), (Qubits{1, 2}));
    EXPECT_EQ(gates[1].control_qubits(), (Qubits{2}));
}

TEST(QCircuit, TwoQubitCountsAndFilters) {
    QCircuit c;
    c.append_gate(QGate(CNOT, {0, 1}, {}));
    c.append_gate(QGate(X, {2}, {3}, {}));
    c.append_gate(QGate(H, {4}, {}));
    QCircuit controlled;
    controlled.append_gate(QGate(H, {5}, {}));
    controlled.control_in_place({6});
    c.append_circuit(controlled);
    // The CNOT and the singly controlled X count, but the H inside the controlled subcircuit does
    // not, because it becomes two-qubit only when flattened.
    EXPECT_EQ(c.num_2q_gate(), 2);
    EXPECT_EQ(c.gate_operations(true).size(), 3u);  // the circuit-controlled H counts after flattening

    QCircuit d;
    d.append_gate(QGate(H, {0}, {}));
    d.append_gate(QGate(CNOT, {0, 1}, {}));
    QCircuit nested;
    nested.append_gate(QGate(RX, {2}, {3}, {0.5}));
    nested.append_gate(QGate(X, {4}, {2, 3}, {}));
    // Daggering reverses the nested circuit, so the X with two controls (three qubits, filtered
    // out) comes first and the RX with one control follows the CNOT.
    nested.dagger_in_place();
    d.append_circuit(nested);
    const auto two = d.gate_operations(true);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].gate_type(), CNOT);
    EXPECT_EQ(two[1].gate_type(), RX);
    EXPECT_TRUE(two[1].is_dagger());
    EXPECT_EQ(d.gate_operations(false).size(), 4u);
}

// For 40 seeded six-qubit circuits, the flattened unitary must be unitary and a RecordingProcessor
// walk must reproduce it. dagger() and a walker with m_is_dagger set must both give its adjoint,
// and a control on the fresh qubit n must give a block-diagonal matrix.
TEST(QCircuit, RandomNestedCircuitsKeepOneMeaning) {
    std::mt19937 rng(2024);
    constexpr size_t n = 6;
    for (int trial = 0; trial < 40; ++trial) {
        const QCircuit c = random_circuit(rng, n, 2);
        const Eigen::MatrixXcd u = unitary_of(c.gate_operations(false), n);
        ASSERT_TRUE((u * u.adjoint()).isIdentity(1e-10));

        RecordingProcessor walker;
        walker.process_circuit(c);
        EXPECT_TRUE(unitary_of(walker.gates, n).isApprox(u, 1e-10)) << "trial " << trial;

        EXPECT_TRUE(unitary_of(c.dagger().gate_operations(false), n).isApprox(u.adjoint(), 1e-10)) << trial;
        RecordingProcessor dagger_walker;
        dagger_walker.m_is_dagger = true;
        dagger_walker.process_circuit(c);
        EXPECT_TRUE(unitary_of(dagger_walker.gates, n).isApprox(u.adjoint(), 1e-10)) << trial;

        // Control on a fresh qubit: identity where it is 0, U where it is 1.
        const QCircuit controlled = c.control({n});
        const Eigen::MatrixXcd cu = unitary_of(controlled.gate_operations(false), n + 1);
        // 2 << n is the dimension with the extra qubit; qubit n is the top bit, so its 1 half is
        // the lower right block of size 1 << n.
        Eigen::MatrixXcd expected = Eigen::MatrixXcd::Identity(2 << n, 2 << n);
        expected.bottomRightCorner(1 << n, 1 << n) = u;
        EXPECT_TRUE(cu.isApprox(expected, 1e-10)) << trial;
    }
}

// Only the two rotations carry control 2, so the dagger must reverse the order and still control
// only them to match the adjoint.
TEST(QCircuit, DaggerOfPartiallyControlledCircuit) {
    QCircuit c;
    c.append_gate(QGate(RX, {0}, {0.3}));
    c.append_gate(QGate(RY, {1}, {0.7}));
    c.control_in_place({2});
    c.append_gate(QGate(CNOT, {0, 1}, {}));
    const Eigen::MatrixXcd u = unitary_of(c.gate_operations(false), 3);
    EXPECT_TRUE(unitary_of(c.dagger().gate_operations(false), 3).isApprox(u.adjoint(), 1e-12));
}

TEST(QCircuit, Remap) {
    QCircuit c;
    c.append_gate(QGate(X, {0}, {1}, {}));
    c.append_gate(QGate(H, {2}, {}));
    QCircuit nested;
    nested.append_gate(QGate(Z, {1}, {}));
    c.append_circuit(nested);
    // Qubits 0, 1 and 2 map to 2, 0 and 1: the X's target 0 becomes 2 and its control 1 becomes 0,
    // the H moves to 1, the nested Z moves to 0, and the cached qubit order is mapped in place.
    c.remap({2, 0, 1});
    const auto gates = c.gate_operations(false);
    EXPECT_EQ(gates[0].target_qubits(), Qubits{2});
    EXPECT_EQ(gates[0].control_qubits(), Qubits{0});
    EXPECT_EQ(gates[1].target_qubits(), Qubits{1});
    EXPECT_EQ(gates[2].target_qubits(), Qubits{0});
    EXPECT_EQ(c.qubits(), (Qubits{0, 2, 1}));
}

// The circuit uses qubits 0, 2 and 5, so a two-entry list is too short; every bad list must throw
// before anything is rewritten.
TEST(QCircuit, RemapChecksBeforeWriting) {
    QCircuit c;
    c.append_gate(QGate(CNOT, {0, 2}, {}));
    c.control_in_place({5});
    const QCircuit before = c;
    const std::string line =
        expect_throw_with<std::runtime_error>([&] { c.remap({1, 2}); }, "remap qubits size error.");
    EXPECT_NE(line.find(" remap remap qubits size error.\n"), std::string::npos);
    expect_throw_with<std::invalid_argument>([&] { c.remap({1, 2, 3, -4}); },
                                             "remap_qubits contains negative values.");
    expect_throw_with<std::invalid_argument>([&] { c.remap({1, 2, 3, 7, 7}); },
                                             "remap_qubits contains duplicate values.");
    EXPECT_EQ(c.gate_operations(false)[0].target_qubits(), before.gate_operations(false)[0].target_qubits());

    // Non-contiguous qubits {0, 2, 5}: the k-th lowest takes the k-th index; controls move too.
    c.remap({7, 8, 9, 99});
    // 0 goes to 7, 2 to 8 and 5 to 9, and the spare entry 99 is never used.
    const QGate moved = c.gate_operations(false)[0];
    EXPECT_EQ(moved.target_qubits(), (Qubits{7, 8}));
    EXPECT_EQ(moved.control_qubits(), Qubits{9});
    EXPECT_EQ(c.qubits(), (Qubits{9, 7, 8}));

    QCircuit empty;
    // An empty circuit accepts an empty list.
    empty.remap(std::vector<int>{});
    EXPECT_TRUE(empty.qubits().empty());
}

// Identity gates on all five qubits make the permutation cover every qubit, so the remapped
// unitary must be P U P†, where P moves bit q of each basis index to bit perm[q].
TEST(QCircuit, RemappedUnitaryIsPermuted) {
    std::mt19937 rng(7);
    constexpr size_t n = 5;
    for (int trial = 0; trial < 10; ++trial) {
        QCircuit c = random_circuit(rng, n, 1);
        for (size_t q = 0; q < n; ++q) c.append_gate(QGate(I, {q}, {}));  // occupy every qubit
        const Eigen::MatrixXcd u = unitary_of(c.gate_operations(false), n);
        std::vector<int> perm{0, 1, 2, 3, 4};
        std::shuffle(perm.begin(), perm.end(), rng);
        c.remap(perm);
        Eigen::MatrixXcd p = Eigen::MatrixXcd::Zero(1 << n, 1 << n);
        for (size_t k = 0; k < (size_t{1} << n); ++k) {
            size_t image = 0;
            // For example, with perm starting {1, 0}, index 0b01 maps to 0b10.
            for (size_t q = 0; q < n; ++q) image |= ((k >> q) & 1) << perm[q];
            p(image, k) = 1;
        }
        EXPECT_TRUE(unitary_of(c.gate_operations(false), n).isApprox(p * u * p.adjoint(), 1e-10)) << trial;
    }
}

// After a further append, set_dagger(false) must not undo the earlier dagger of the first two
// gates.
TEST(QCircuit, SetDaggerFalseCannotUndoAfterAnAppend) {
    QCircuit c;
    c.append_gate(G(0, 1.0));
    c.append_gate(G(0, 2.0));
    c.dagger_in_place();
    c.append_gate(QGate(H, {1}, {}));
    c.set_dagger(false);  // the H appended after the dagger must stay as it is
    const std::vector<QGate> gates = c.gate_operations(false);
    ASSERT_EQ(gates.size(), 3u);
    EXPECT_EQ(gates.back().gate_type(), H);
    EXPECT_FALSE(gates.back().is_dagger());
    EXPECT_DOUBLE_EQ(gates[0].parameters()[0], 2.0);  // still the daggered pair, in reverse
    EXPECT_TRUE(gates[0].is_dagger());
}

// Indices up to SIZE_MAX must still layer: the H and the X share layer 0, and the CNOT, which
// shares the H's qubit, goes to layer 1.
TEST(Layers, LargeQubitIndicesNeedNoLargeTables) {
    QCircuit c;
    const size_t top = std::numeric_limits<size_t>::max();
    c.append_gate(QGate(H, {top}, {}));
    c.append_gate(QGate(CNOT, {top, 7}, {}));
    c.append_gate(QGate(X, {5}, {}));
    EXPECT_EQ(c.depth(false), 2u);
    EXPECT_EQ(c.layers_of_gate(), (Layers{{0, 2}, {1}}));
}
