/*
 * Tests the program data types: measurement and Karus fields, condition checkers' branch choice,
 * QProg's qubit and bit caches, flattening and gate listing, the QProgProcessor walk, remapping,
 * layering and depth, and small state evolutions. The helpers build a measurement, a two-operator
 * Karus with gamma 0.3 and a one-gate program flagged dynamic. Several tests append that program
 * to check that gate-only queries throw on dynamic content, while walking and flattening open it
 * in place.
 */
#include <gtest/gtest.h>

#include "CircuitTestSupport.h"
#include "Core/QuantumCircuit/OperationHandler.h"
#include "TestSupport.h"

using namespace Vexil3;
using namespace circuit_test;
using Qubits = std::vector<size_t>;

namespace {

// The CBit's first field is its reserved field, left at 0.
QMeasure measure(size_t qubit, size_t bit) { return QMeasure(Qubit{qubit}, CBit{0, bit}); }

Karus damping(size_t qubit) {
    const double gamma = 0.3;
    // Two 2x2 operators stored as four flat entries each, built from gamma = 0.3.
    return Karus({qubit}, {{1, 0, 0, std::sqrt(1 - gamma)}, {0, std::sqrt(gamma), 0, 0}});
}

QProg dynamic_program() {
    QProg nested;
    nested.append(QGate(H, {0}, {}));
    // The flag alone makes the program dynamic; its content is an ordinary H.
    nested.is_dynamic_circuit = true;
    return nested;
}

}  // namespace

TEST(QMeasure, Fields) {
    // CBit{42, 5} shows the field order: reserved first, then index.
    QMeasure m(Qubit{3}, CBit{42, 5});
    EXPECT_EQ(m.qubits(), Qubits{3});
    EXPECT_EQ(m.get_qubit(), 3u);
    EXPECT_EQ(m.get_cbit().index, 5u);
    EXPECT_EQ(m.get_cbit().reserved, 42u);
    EXPECT_TRUE(m.m_targets.empty() && m.m_controls.empty());
    EXPECT_EQ(m.m_name, "unknown");
    EXPECT_EQ(m.m_kind, 1);
    EXPECT_EQ(m.get_read_out_probs(), (std::vector<std::vector<double>>{{1, 0}, {0, 1}}));
    // Changing the copy's readout error leaves the original at the identity table.
    QMeasure copy = m;
    copy.set_read_out_error({{0.9, 0.1}, {0.2, 0.8}});
    EXPECT_EQ(m.get_read_out_probs()[0][0], 1.0);
    // An empty table is accepted and stored as empty.
    copy.set_read_out_error({});
    EXPECT_TRUE(copy.get_read_out_probs().empty());
}

TEST(Karus, HoldsQubitsAndOperators) {
    const Karus k = damping(1);
    EXPECT_EQ(k.qubits(), Qubits{1});
    ASSERT_EQ(k.karus_matrices().size(), 2u);
    EXPECT_EQ(k.karus_matrices()[1][1], std::complex<double>(std::sqrt(0.3), 0));
    // An empty operator list is accepted.
    EXPECT_TRUE(Karus({0}, {}).karus_matrices().empty());
}

TEST(ConditionChecker, Kinds) {
    ConditionChecker fresh;
    // A default ConditionChecker holds a QIfChecker with counter 0, and with no branches every
    // value gives -1.
    EXPECT_EQ(fresh.get_type(), 0);
    EXPECT_TRUE(fresh.get_operand().empty());
    EXPECT_EQ(fresh.next_branch(0), -1);
    EXPECT_EQ(std::get<QIfChecker>(fresh.m_checker).counter, 0);
    fresh.reset();
    EXPECT_EQ(std::get<QIfChecker>(fresh.m_checker).counter, 1);

    QIfChecker with_else;
    with_else.branches = {{1, 0}, {ConditionCheckerBase::kDefaultBranch, 1}};
    QIfChecker other = with_else;
    // A match on value 1 gives branch 0 once; the second call gets -1 because the decision is used
    // up.
    EXPECT_EQ(with_else.next_branch(1), 0);
    EXPECT_EQ(with_else.next_branch(1), -1);
    // The copy made before any call still has its decision, and 5 matches no value, so it takes
    // the default branch 1.
    EXPECT_EQ(other.next_branch(5), 1);
    QSwitchChecker no_default;
    no_default.branches = {{1, 0}};
    EXPECT_EQ(no_default.next_branch(5), -1);
    EXPECT_EQ(no_default.next_branch(1), -1);  // the decision is used up

    QWhileChecker loop;
    loop.branches = {{0, 0}};
    // The while checker returns 0 for as long as the value matches, then -1 on the first mismatch.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(loop.next_branch(0), 0);
    EXPECT_EQ(loop.next_branch(1), -1);

    ConditionChecker counted{QForChecker(3)};
    // The for checker ignores the value and yields branch 0 exactly three times; reset restores
    // the count.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(counted.next_branch(99), 0);
    EXPECT_EQ(counted.next_branch(0), -1);
    counted.reset();
    EXPECT_EQ(counted.next_branch(0), 0);

    struct Plain final : ConditionCheckerBase {
        void reset() override {}
    } base;
    base.counter = 2;
    base.branches = {{7, 4}};
    // A non-match returns -1 without spending the counter of 2, so the next two matches still
    // yield 4.
    EXPECT_EQ(base.next_branch(8), -1);
    EXPECT_EQ(base.next_branch(7), 4);
    EXPECT_EQ(base.next_branch(7), 4);
    EXPECT_EQ(base.next_branch(7), -1);
}

TEST(QProg, QubitAndBitCaches) {
    QProg three(3);
    // QProg(3) starts with qubits 0 to 2.
    EXPECT_EQ(three.qubits_num(), 3u);
    EXPECT_EQ(three.qubits(), (Qubits{0, 1, 2}));
    EXPECT_EQ(three.cbits_num(), 0u);
    three.append(QGate(H, {5}, {}));
    EXPECT_EQ(three.qubits(), (Qubits{0, 1, 2, 5}));
    // qubits_num is the largest index plus one: 6 after qubit 5 is added, although only four
    // qubits are listed.
    EXPECT_EQ(three.qubits_num(), 6u);

    QProg p;
    p.append(QGate(H, {2}, {}));
    p.append(QGate(CNOT, {0, 1}, {}));
    // Without a preset size, qubits are listed in first-seen order.
    EXPECT_EQ(p.qubits(), (Qubits{2, 0, 1}));
    EXPECT_EQ(p.qubits_num(), 3u);
    EXPECT_EQ(p.quantum_register.cached_op_count, 2u);
    p.append(damping(7));
    EXPECT_EQ(p.qubits(), (Qubits{2, 0, 1, 7}));

    QProg bits;
    for (size_t b : {4, 1, 4}) bits.append(measure(0, b));
    QProg nested;
    nested.append(measure(1, 9));
    bits.append(nested);
    // cbits lists distinct bits in first-seen order, including the nested program's bit 9.
    EXPECT_EQ(bits.cbits(), (Qubits{4, 1, 9}));
    EXPECT_EQ(bits.cbits_num(), 3u);
    // The measurement queries read only top-level nodes: bit 9 and qubit 1 of the nested program
    // are absent, the bit list is sorted, and all three top-level measurements are counted.
    EXPECT_EQ(bits.measure_cbits(), (Qubits{1, 4}));
    EXPECT_EQ(bits.measure_qubits(), Qubits{0});
    EXPECT_EQ(bits.get_measure_nodes().size(), 3u);

    const QProg copy = bits;
    EXPECT_EQ(copy.name, bits.name);
}

TEST(QProg, NodesAppendedAfterAQueryReachTheCaches) {
    QProg p;
    EXPECT_TRUE(p.qubits().empty());
    EXPECT_TRUE(p.cbits().empty());
    std::vector<QProgNode> nodes{QGate(H, {3}, {}), measure(3, 2)};
    // The caches were read while empty; the later nodes must still show up in them.
    p.from_qprog_nodes(nodes);
    EXPECT_EQ(p.qubits(), Qubits{3});
    EXPECT_EQ(p.qubits_num(), 4u);
    EXPECT_EQ(p.cbits(), Qubits{2});
}

TEST(QProg, OperationsOpenCircuitsAndPrograms) {
    QCircuit c;
    c.append_gate(QGate(RX, {0}, {1.0}));
    c.append_gate(QGate(RY, {1}, {2.0}));
    const QProg from_circuit(c.dagger());
    // The program holds the daggered circuit as one operation, and operations() opens it into
    // gates in reverse order, each daggered.
    const auto ops = from_circuit.operations();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(std::get<QGate>(ops[0]).gate_type(), RY);
    EXPECT_TRUE(std::get<QGate>(ops[0]).is_dagger());
    EXPECT_EQ(from_circuit.operation_list.size(), 1u);

    QProg p;
    p.append(QGate(H, {0}, {}));
    p.append(dynamic_program());
    p.append(measure(0, 0));
    p.append(damping(0));
    // operations() keeps the nested program as its own alternative, while flatten_operations()
    // puts its H gate in that place.
    EXPECT_EQ(p.operations()[1].index(), 4u);
    EXPECT_EQ(p.flatten_operations()[1].index(), 0u);
    const QProg flat = p.flatten();
    // flatten gives a new program with a new name and no dynamic flag.
    EXPECT_NE(flat.name, p.name);
    EXPECT_FALSE(flat.is_dynamic_circuit);
    EXPECT_EQ(flat.operation_list.size(), 4u);

    QProg five(5);
    five.append(QGate(H, {1}, {}));
    // Flattening keeps only used qubits: the largest index is 1, so qubits_num is 2 instead of 5.
    EXPECT_EQ(five.flatten().qubits_num(), 2u);
}

TEST(QProg, GateOperationsAndCircuit) {
    QProg p;
    p.append(QGate(H, {0}, {}));
    p.append(measure(0, 0));
    p.append(damping(1));
    // to_circuit keeps only gates and drops the measurement and the Karus.
    EXPECT_EQ(p.to_circuit().gate_operations(false).size(), 1u);

    QProg q;
    q.append(QGate(CNOT, {0, 1}, {}));
    q.append(QGate(H, {2}, {}));
    QCircuit controlled;
    controlled.append_gate(QGate(X, {3}, {}));
    controlled.control_in_place({4});
    q.append(controlled);
    // With true, only the two multi-qubit gates come back, the CNOT and the controlled X, with the
    // circuit's control moved onto the gate.
    const auto two = q.gate_operations(true);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].control_qubits(), Qubits{4});

    q.append(dynamic_program());
    const std::string err = expect_throw_with<std::runtime_error>([&] { q.gate_operations(false); },
                                                                  "Dynamic Circuit can not use gate_operations() ");
    EXPECT_TRUE(err.empty());
    expect_throw_with<std::runtime_error>([&] { q.to_circuit(); }, "Dynamic Circuit can not use gate_operations() ");
    expect_throw_with<std::runtime_error>([&] { dynamic_program().depth(false); },
                                          "Dynamic Circuit can not use gate_operations() ");
    expect_throw_with<std::runtime_error>([&] { dynamic_program().layers_of_operation({}); },
                                          "Dynamic Circuit can not use layers_of_operation() ");
}

TEST(QProgProcessor, WalkOrderFollowsFlattening) {
    QProg p;
    p.append(QGate(H, {0}, {}));
    p.append(dynamic_program());
    p.append(measure(0, 0));
    RecordingProcessor walker;
    // The nested dynamic program is walked in place, but the walker skips a program that is itself
    // dynamic.
    walker.process_program(p);
    EXPECT_EQ(walker.gates.size(), 2u);  // a nested dynamic program is walked in place
    EXPECT_EQ(walker.measures.size(), 1u);

    RecordingProcessor skip;
    skip.process_program(dynamic_program());
    EXPECT_TRUE(skip.gates.empty());

    // The walker's own state is restored around circuits.
    QCircuit inner;
    inner.append_gate(QGate(X, {0}, {}));
    inner.control_in_place({2});
    QCircuit outer;
    outer.append_circuit(inner.dagger());
    outer.append_gate(QGate(H, {1}, {}));
    outer.dagger_in_place();
    RecordingProcessor nested_walker;
    // Controls preset on the walker are added to each gate's own controls and restored after the
    // circuit.
    nested_walker.m_control_qubits = {7};
    nested_walker.process_circuit(outer);
    EXPECT_FALSE(nested_walker.m_is_dagger);
    EXPECT_EQ(nested_walker.m_control_qubits, Qubits{7});
    ASSERT_EQ(nested_walker.gates.size(), 2u);
    EXPECT_EQ(nested_walker.gates[0].gate_type(), H);
    EXPECT_TRUE(nested_walker.gates[0].is_dagger());
    EXPECT_EQ(nested_walker.gates[1].gate_type(), X);
    // Inner X was daggered when appended and again by the outer dagger, so the two cancel.
    EXPECT_FALSE(nested_walker.gates[1].is_dagger());  // daggered twice
    EXPECT_EQ(nested_walker.gates[1].control_qubits(), (Qubits{2, 7}));
}

TEST(QProgProcessor, BaseOperationsMustBeOverridden) {
    // A processor with no overrides throws on the first gate it meets, naming process_gate.
    struct Bare : QProgProcessor {} bare;
    QProg p;
    p.append(QGate(H, {0}, {}));
    const std::string line = expect_throw_with<std::runtime_error>([&] { bare.process_program(p); },
                                                                   "must be implemented by subclass.");
    EXPECT_NE(line.find(" process_gate must be implemented by subclass.\n"), std::string::npos);
}

TEST(QProgProcessor, MeasureAtEndPrePass) {
    struct Case {
        std::vector<QProgOp> operations;
        bool stays;
        Qubits qubits, cbits;
    };
    QCircuit controlled_by_0;
    controlled_by_0.append_gate(QGate(H, {1}, {}));
    controlled_by_0.control_in_place({0});
    QCircuit empty_controlled;
    empty_controlled.control_in_place({0});
    // Any later operation that touches a measured qubit prevents moving the measurements,
    // including a gate controlled by it, a CNOT targeting it and a circuit controlled by it. An
    // empty controlled circuit does not. A second measurement into cbit 0 replaces the first
    // record, and one qubit measured into two bits keeps both.
    const Case cases[] = {
        {{measure(0, 0), QGate(H, {1}, {})}, true, {0}, {0}},
        {{measure(0, 0), QGate(X, {1}, {0}, {}), damping(0)}, false, {0}, {0}},
        {{measure(0, 0), QGate(CNOT, {1, 0}, {})}, false, {0}, {0}},
        {{measure(0, 0), controlled_by_0}, false, {0}, {0}},
        {{measure(0, 0), empty_controlled}, true, {0}, {0}},
        {{measure(0, 0), measure(1, 0)}, true, {1}, {0}},
        {{measure(0, 0), measure(0, 1)}, true, {0, 0}, {0, 1}},
        // A Kraus operation makes the final state unfit for sampling.
        {{QGate(H, {0}, {}), damping(0), measure(0, 0)}, false, {}, {}},
    };
    for (const Case& c : cases) {
        RecordingProcessor walker;
        // Clears the walker's state before the pre-pass.
        walker.reset_walk_state();
        walker.pre_process_operations(c.operations);
        EXPECT_EQ(walker.is_optimize_measure(), c.stays);
        EXPECT_EQ(walker.m_measure_qubits, c.qubits);
        EXPECT_EQ(walker.m_measure_cbits, c.cbits);
    }
}

TEST(QProg, Remap) {
    QProg p;
    p.append(damping(0));
    p.append(Karus({0, 1}, {}));
    p.append(measure(0, 0));
    p.append(measure(1, 1));
    QCircuit c;
    c.append_gate(QGate(CNOT, {0, 1}, {}));
    p.append(c);
    // Maps qubit and cbit indices by position, swapping 0 and 1 in every operation, including the
    // Karus, the measurements and the circuit's gates.
    p.remap({1, 0}, {1, 0});
    EXPECT_EQ(std::get<Karus>(p.operation_list[1]).qubits(), (Qubits{1, 0}));
    EXPECT_EQ(std::get<QMeasure>(p.operation_list[2]).get_qubit(), 1u);
    EXPECT_EQ(std::get<QMeasure>(p.operation_list[2]).get_cbit().index, 1u);
    EXPECT_EQ(std::get<QMeasure>(p.operation_list[3]).get_cbit().index, 0u);
    EXPECT_EQ(p.gate_operations(false)[0].target_qubits(), (Qubits{1, 0}));
    EXPECT_EQ(p.qubits(), (Qubits{1, 0}));
    EXPECT_EQ(p.cbits(), (Qubits{1, 0}));

    QProg five(5);
    five.append(QGate(CNOT, {0, 1}, {}));
    // Five preset qubits need a five-entry map, so two entries are refused.
    expect_throw_with<std::runtime_error>([&] { five.remap({1, 0}, {}); }, "remap qubits size error.");
    QProg bits;
    bits.append(measure(0, 3));
    expect_throw_with<std::runtime_error>([&] { bits.remap({0}, {}); }, "remap cbits size error.");
    expect_throw_with<std::invalid_argument>([&] { bits.remap({0}, {-1}); }, "remap_cbits contains negative values.");
    expect_throw_with<std::invalid_argument>([&] { bits.remap({0, 0}, {1}); },
                                             "remap_qubits contains duplicate values.");
    // The only cbit, 3, is mapped by position to 6.
    bits.remap({4}, {6});
    EXPECT_EQ(std::get<QMeasure>(bits.operation_list[0]).get_cbit().index, 6u);
}

TEST(Layers, GateLayering) {
    QCircuit c;
    c.append_gate(QGate(H, {0}, {}));
    c.append_gate(QGate(CNOT, {0, 1}, {}));
    c.append_gate(QGate(X, {2}, {}));
    // Layers hold gate positions: H(0) and X(2) share layer 0, and the CNOT waits for H on qubit
    // 0.
    EXPECT_EQ(c.layers_of_gate(), (Layers{{0, 2}, {1}}));
    EXPECT_EQ(c.layer_of_gate_with_single_double_gates_seperated(), (SplitLayers{{{0, 2}, {}}, {{}, {1}}}));
    EXPECT_EQ(c.depth(false), 2u);

    QCircuit wide;
    wide.append_gate(QGate(CNOT, {0, 2}, {}));
    wide.append_gate(QGate(H, {1}, {}));
    // CNOT(0,2) and H(1) share a layer: layering looks at shared qubits, not at the span between
    // them.
    EXPECT_EQ(wide.layers_of_gate(), (Layers{{0, 1}}));
    wide.append_gate(QGate(X, {1}, {0, 2}, {}));
    expect_throw_with<std::runtime_error>([&] { wide.layers_of_gate(); },
                                          "QCircuit::get_qubits_of_gates not support circuits with more than two qubits");
    // depth still works on the three-qubit gate, which count_ops names CCX, although
    // layers_of_gate throws.
    EXPECT_EQ(wide.depth(false), 2u);
    EXPECT_EQ(wide.count_ops(false), (std::unordered_map<std::string, int>{{"CNOT", 1}, {"H", 1}, {"CCX", 1}}));

    QCircuit d;
    d.append_gate(QGate(H, {0}, {}));
    d.append_gate(QGate(CNOT, {0, 1}, {}));
    d.append_gate(QGate(H, {2}, {}));
    d.append_gate(QGate(CNOT, {1, 2}, {}));
    EXPECT_EQ(d.depth(false), 3u);
    // depth(true) counts only the two CNOTs, which share qubit 1, giving 2.
    EXPECT_EQ(d.depth(true), 2u);

    QCircuit empty;
    EXPECT_TRUE(empty.layers_of_gate().empty());
    EXPECT_EQ(empty.depth(false), 0u);
    EXPECT_TRUE(empty.count_ops(false).empty());
}

TEST(Layers, DepthMatchesAsSoonAsPossibleCount) {
    std::mt19937 rng(3);
    for (int trial = 0; trial < 20; ++trial) {
        const QCircuit c = random_circuit(rng, 6, 2);
        const auto gates = c.gate_operations(false);
        // Independent count: each gate lands one layer after the latest gate
        // before it that shares a qubit.
        std::vector<size_t> layer_of(gates.size(), 0);
        // For H(0), CNOT(0,1), H(2), CNOT(1,2), the layers are 0, 1, 0 and 2, so layers_needed is
        // 3.
        size_t layers_needed = 0;
        for (size_t i = 0; i < gates.size(); ++i) {
            for (size_t j = 0; j < i; ++j) {
                const auto a = gates[i].qubits(), b = gates[j].qubits();
                const bool shared = std::any_of(a.begin(), a.end(), [&](size_t q) {
                    return std::find(b.begin(), b.end(), q) != b.end();
                });
                if (shared) layer_of[i] = std::max(layer_of[i], layer_of[j] + 1);
            }
            layers_needed = std::max(layers_needed, layer_of[i] + 1);
        }
        EXPECT_EQ(c.depth(false), layers_needed);

        std::vector<std::vector<size_t>> lists;
        for (const QGate& gate : gates) lists.push_back(gate.qubits());
        const Layers layers = layers_of_qubits(lists);
        // layers_of_qubits works on raw qubit lists and must give the same count and placement.
        EXPECT_EQ(layers.size(), layers_needed);
        for (size_t k = 0; k < layers.size(); ++k) {
            std::set<size_t> seen;  // no two operations of a layer share a qubit
            for (size_t position : layers[k]) {
                EXPECT_EQ(layer_of[position], k);
                for (size_t q : lists[position]) EXPECT_TRUE(seen.insert(q).second);
            }
        }
    }
}

TEST(Layers, OperationLayering) {
    QCircuit inner;
    inner.append_gate(QGate(H, {1}, {}));
    inner.append_gate(QGate(X, {2}, {}));
    inner.control_in_place({3});
    QCircuit outer;
    outer.append_gate(QGate(H, {0}, {}));
    outer.append_circuit(inner);
    // With no opening rules, the controlled circuit stays one operation beside H(0) in a single
    // layer.
    const auto whole = outer.layers_of_operation({});
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0][1].index(), 1u);
    const auto opened = outer.layers_of_operation({{"all", 1}});
    // Opening one level gives H(1) and X(2) control qubit 3 each, which forces them into separate
    // layers.
    ASSERT_EQ(opened.size(), 2u);  // the two opened gates share their control qubit 3
    ASSERT_EQ(opened[0].size(), 2u);
    EXPECT_EQ(opened[0][1].get<QGate>().control_qubits(), Qubits{3});
    EXPECT_EQ(opened[1][0].get<QGate>().gate_type(), X);
    const auto one_level = outer.layers_of_operation({{inner.name, 2}});
    EXPECT_TRUE(one_level[0][1].get<QGate>().control_qubits().empty());

    QProg p;
    p.append(QGate(H, {0}, {}));
    p.append(measure(0, 0));
    p.append(measure(1, 1));
    p.append(damping(2));
    const auto layers = p.layers_of_operation({});
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].size(), 2u);
    EXPECT_EQ(layers[1][0].index(), 3u);

    QCircuit twice;
    twice.append_gate(QGate(RX, {0}, {1.0}));
    twice.append_gate(QGate(RX, {0}, {2.0}));
    twice.dagger_in_place();
    twice.dagger_in_place();
    const auto plain = twice.layers_of_operation({});
    // Two daggers cancel: the first gate keeps its parameter 1.0 and is not daggered.
    EXPECT_EQ(plain[0][0].get<QGate>().parameters()[0], 1.0);
    EXPECT_FALSE(plain[0][0].get<QGate>().is_dagger());
}

TEST(CircuitState, SmallEvolutions) {
    const QProg host;
    auto basis = [](size_t dim, size_t k) {
        std::vector<std::complex<double>> v(dim, 0.0);
        v[k] = 1.0;
        return v;
    };
    // Positions map each qubit index to its bit in the state index: qubit 3 is bit 0 and qubit 8
    // is bit 1.
    std::unordered_map<int, int> positions{{3, 0}, {8, 1}};
    auto state = basis(4, 0);
    host.get_circuit_state(state, {QGate(X, {8}, {})}, {3, 8}, positions);
    // X on qubit 8 sets bit 1, taking basis 0 to basis 2.
    EXPECT_EQ(state, basis(4, 2));
    state = basis(4, 2);
    // CNOT(8,3) uses qubit 8 as control: basis 2 becomes 3, while basis 1, with only qubit 3 set,
    // is unchanged.
    host.get_circuit_state(state, {QGate(CNOT, {8, 3}, {})}, {3, 8}, positions);
    EXPECT_EQ(state, basis(4, 3));
    state = basis(4, 1);
    host.get_circuit_state(state, {QGate(CNOT, {8, 3}, {})}, {3, 8}, positions);
    EXPECT_EQ(state, basis(4, 1));
    state = basis(4, 1);
    host.get_circuit_state(state, {QGate(X, {8}, {3}, {})}, {3, 8}, positions);
    EXPECT_EQ(state, basis(4, 3));

    // Positions that fall with the qubit index still give the gate's own action.
    std::unordered_map<int, int> reversed{{3, 1}, {8, 0}};
    state = basis(4, 2);  // qubit 3 set
    // With qubit 3 at bit 1, basis 2 has qubit 3 set, and the controlled X sets qubit 8's bit 0,
    // giving basis 3.
    host.get_circuit_state(state, {QGate(X, {8}, {3}, {})}, {3, 8}, reversed);
    EXPECT_EQ(state, basis(4, 3));

    std::vector<std::complex<double>> three(3, 0.0);
    // A three-entry state cannot be 2^2 = 4 amplitudes.
    expect_throw_with<std::runtime_error>([&] { host.get_circuit_state(three, {}, {0, 1}, positions); },
                                          "init_state.size() != std::pow(2, qubits.size())");
    state = basis(8, 0);
    std::unordered_map<int, int> wide{{0, 0}, {1, 1}, {2, 2}};
    expect_throw_with<std::runtime_error>(
        [&] { host.get_circuit_state(state, {QGate(X, {2}, {0, 1}, {})}, {0, 1, 2}, wide); },
        "get_circuit_state not support circuits with more than two qubits");

    std::unordered_map<int, int> missing;
    state = basis(2, 0);
    // Qubit 9 is absent from the map, so the call adds it at position 0, and X takes basis 0 to 1.
    host.get_circuit_state(state, {QGate(X, {9}, {})}, {9}, missing);
    EXPECT_EQ(state, basis(2, 1));
    EXPECT_EQ(missing.at(9), 0);
}
