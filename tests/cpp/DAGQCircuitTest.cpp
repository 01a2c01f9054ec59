/*
 * Tests the life cycle of DAGQCircuit. This covers building from a QCircuit or QProg and
 * converting back, the cached circuit form and its m_circuit_dirty flag, edge construction by
 * build, node edits, edge queries, and copy and move. Nodes are reached by index through
 * m_node_table, where a removed index holds null, and m_next_index is the next index to hand out.
 * Removals leave m_next_index unchanged, while reallocate_index renumbers the nodes and resets it.
 * Constructing from a circuit adds nodes but no edges, which appear only when build runs.
 * expect_consistent and positions check the tables after each edit.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "TranspilerTestSupport.h"

using namespace Vexil3;
using namespace transpiler_test;
using Qubits = std::vector<size_t>;

// ---- construction and conversions ------------------------------------------------

TEST(DAGQCircuit, DefaultState) {
    // A new DAG has no gates, a node table reserved to kReservedNodes, an unmapped state and a
    // circuit form already marked out of date.
    const DAGQCircuit dag;
    EXPECT_EQ(dag.get_num_gates(), 0u);
    EXPECT_GE(dag.m_node_table.capacity(), DAGQCircuit::kReservedNodes);
    EXPECT_TRUE(dag.m_circuit_dirty);
    EXPECT_FALSE(dag.m_is_mapped);
    EXPECT_EQ(dag.m_next_index, 0u);
}

TEST(DAGQCircuit, CircuitRoundTripKeepsGatesAndOrder) {
    std::mt19937 rng(3);
    QCircuit inner;
    inner.append_gate(QGate(RX, Qubits{1}, {0.25}));
    inner.append_gate(cnot(1, 2));
    QCircuit outer;
    outer.append_gate(gate1(H, 0));
    // The nested circuit is daggered, so its gates carry the dagger flag in the flattened list,
    // and the round trip must keep that flag per gate.
    outer.append_circuit(inner.dagger());
    for (const QGate& gate : random_gates(rng, 4, 20, false)) outer.append_gate(gate);
    DAGQCircuit dag(outer);
    const auto flat = outer.gate_operations(false);
    ASSERT_EQ(dag.get_num_gates(), flat.size());
    // Construction alone adds no edges.
    EXPECT_TRUE(dag.edges().empty());
    EXPECT_EQ(dag.nodes().front(), 0);
    // Indices are handed out from 0 in gate order, so the next index equals the gate count.
    EXPECT_EQ(dag.m_next_index, flat.size());
    const auto gates = dag.circuit().gate_operations(false);
    ASSERT_EQ(gates.size(), flat.size());
    for (size_t k = 0; k < flat.size(); ++k) {
        EXPECT_EQ(gates[k].gate_type(), flat[k].gate_type());
        EXPECT_EQ(gates[k].qubits(), flat[k].qubits());
        EXPECT_EQ(gates[k].is_dagger(), flat[k].is_dagger());
        EXPECT_EQ(gates[k].parameters(), flat[k].parameters());
    }
}

TEST(DAGQCircuit, ProgramRoundTripKeepsMeasurements) {
    QProg nested;
    nested.append(cnot(0, 1)).append(QMeasure(Qubit{0}, CBit{0, 3}));
    QProg prog;
    prog.append(gate1(H, 0)).append(nested).append(QMeasure(Qubit{2}, CBit{0, 5})).append(gate1(X, 1));
    DAGQCircuit dag;
    dag.from_qprog(prog, false, false);
    // Nesting is flattened into five nodes: the nested measurement is node 2 and the outer one is
    // node 3. Each becomes a Measure gate whose single parameter is its classical bit index, and
    // both are also recorded in m_measure_gates.
    ASSERT_EQ(dag.get_num_gates(), 5u);
    const QGate& measured = dag.m_node_table[3]->gate;
    EXPECT_EQ(measured.gate_type(), Measure);
    EXPECT_EQ(measured.target_qubits(), Qubits{2});
    EXPECT_EQ(measured.parameters(), std::vector<double>{5.0});
    EXPECT_EQ(dag.m_measure_gates.size(), 2u);

    // to_qprog turns Measure nodes back into QMeasure, taking the qubit and bit from the gate and
    // keeping the flat order.
    const QProg back = dag.to_qprog();
    ASSERT_EQ(back.operation_list.size(), 5u);
    const auto& m = std::get<QMeasure>(back.operation_list[3]);
    EXPECT_EQ(m.get_qubit(), 2u);
    EXPECT_EQ(m.get_cbit().index, 5u);
    EXPECT_EQ(std::get<QMeasure>(back.operation_list[2]).get_cbit().index, 3u);
    EXPECT_EQ(std::get<QGate>(back.operation_list[1]).gate_type(), CNOT);
    EXPECT_EQ(std::get<QGate>(back.operation_list[4]).gate_type(), X);
    EXPECT_EQ(back.measure_qubits(), (Qubits{0, 2}));
    EXPECT_EQ(back.measure_cbits(), (Qubits{3, 5}));
}

TEST(DAGQCircuit, MeasureNodeWithoutABitIsRefused) {
    DAGQCircuit dag;
    // With no parameter a Measure node has no classical bit, so to_qprog refuses it.
    dag.add_vertex(QGate(Measure, Qubits{1}, {}));
    expect_throw_with<std::runtime_error>([&] { dag.to_qprog(); },
                                          "DAGQCircuit::to_qprog: a Measure node needs a qubit and a classical bit.");
}

TEST(DAGQCircuit, ProgramWithKrausOperationIsRefused) {
    const Karus damping({0}, {{1, 0, 0, 0.8}, {0, 0.6, 0, 0}});
    QProg direct, nested, outer;
    direct.append(gate1(H, 0)).append(damping);
    nested.append(damping);
    outer.append(gate1(H, 0)).append(nested);
    // A Kraus operation, whether direct or inside a nested program, makes from_qprog throw.
    for (const QProg& prog : {direct, outer}) {
        DAGQCircuit dag(circuit_of({gate1(X, 0)}));
        expect_throw_with<std::runtime_error>(
            [&] { dag.from_qprog(prog, false, false); },
            "DAGQCircuit::from_qprog: the program holds a Kraus operation, which a circuit DAG cannot hold.");
        // The DAG keeps its X q0, so the refusal happens before the existing nodes are replaced.
        EXPECT_EQ(dag.get_num_gates(), 1u);  // nothing lost
    }
}

TEST(DAGQCircuit, ManyControlsRefusedOnlyWhenAsked) {
    QProg prog;
    prog.append(gate1(X, 9).control({0, 1, 2, 3, 4, 5}));
    DAGQCircuit dag;
    dag.from_qprog(prog, false, false);
    EXPECT_EQ(dag.get_num_gates(), 1u);
    // With the last flag set, six controls throw; five are accepted.
    expect_throw_with<std::runtime_error>([&] { dag.from_qprog(prog, false, true); },
                                          "Your circuit contains control gates with more than 5 qubits.");
    // Unlike the Kraus refusal, this one leaves the DAG empty.
    EXPECT_EQ(dag.get_num_gates(), 0u);
    QProg five;
    five.append(gate1(X, 9).control({0, 1, 2, 3, 4}));
    dag.from_qprog(five, false, true);
    EXPECT_EQ(dag.get_num_gates(), 1u);
}

TEST(DAGQCircuit, CircuitCacheFollowsEveryNodeChange) {
    DAGQCircuit dag(circuit_of({gate1(H, 0), gate1(X, 1)}));
    // circuit() builds the cached form and clears the dirty flag. A second call with no change
    // returns the same form, which shows in the name staying equal.
    const QCircuit& first = dag.circuit();
    const std::string name = first.name;
    EXPECT_EQ(dag.circuit().name, name);  // not rebuilt without a change
    EXPECT_FALSE(dag.m_circuit_dirty);
    // build changes only edges, so the cache stays valid.
    dag.build();  // edges do not touch the circuit form
    EXPECT_FALSE(dag.m_circuit_dirty);
    dag.add_vertex(gate1(Z, 2));
    EXPECT_EQ(dag.circuit().gate_operations(false).size(), 3u);
    // Inserting after node 0 puts Y between H and X in circuit order.
    dag.insert(0, {gate1(Y, 0)});
    EXPECT_EQ(kinds(dag.circuit().gate_operations(false)), (std::vector<GateType>{H, Y, X, Z}));
    dag.remove_back();
    EXPECT_EQ(dag.circuit().gate_operations(false).size(), 3u);
}

TEST(DAGQCircuit, RemoveBackTakesItsEdges) {
    DAGQCircuit dag = built_dag({gate1(H, 0), cnot(0, 1), gate1(X, 1)});
    // Removing the last node drops its edge 1→2, but m_next_index stays 3, so indices are not
    // reused.
    dag.remove_back();
    EXPECT_EQ(dag.edges(), (std::vector<Edge>{{0, 1}}));
    EXPECT_EQ(dag.m_next_index, 3u);
    expect_consistent(dag);
    dag.remove_back();
    dag.remove_back();
    // Removing from an empty DAG does nothing.
    dag.remove_back();  // nothing left: nothing happens
    EXPECT_EQ(dag.get_num_gates(), 0u);
}

// ---- build -------------------------------------------------------------------------

TEST(DAGQCircuitBuild, ChainOnTwoWires) {
    DAGQCircuit dag = built_dag({gate1(H, 0), cnot(0, 1), gate1(X, 1)});
    EXPECT_EQ(dag.edges(), (std::vector<Edge>{{0, 1}, {1, 2}}));
    DAGQCircuit twice = built_dag({cnot(0, 1), cnot(0, 1)});
    // The two CNOTs share both qubits yet get a single edge.
    EXPECT_EQ(twice.edges(), (std::vector<Edge>{{0, 1}}));
}

// A barrier-like node cuts the chains of its own qubits only: the gate that
// last touched them keeps leading the chains of its other qubits.
TEST(DAGQCircuitBuild, BarrierAndMeasureCutOnlyTheirOwnChains) {
    const QGate barrier0(BARRIER, Qubits{0}, {});
    const struct {
        std::vector<QGate> gates;
        std::vector<Edge> edges;
    } cases[] = {
        {{cnot(0, 1), barrier0, gate1(X, 0), gate1(X, 1)}, {{0, 3}}},
        {{gate1(H, 1), cnot(0, 1), barrier0, gate1(X, 1)}, {{0, 1}, {1, 3}}},
        {{cnot(0, 1), measure(1, 0), gate1(X, 0), gate1(X, 1)}, {{0, 2}}},
        {{cnot(0, 1), QGate(BARRIER, Qubits{0, 1}, {}), gate1(X, 0), gate1(X, 1)}, {}},
        {{gate1(H, 2), measure(0, 0), gate1(X, 2)}, {{0, 2}}},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_EQ(sorted_edges(built_dag(cases[k].gates)), cases[k].edges) << "case " << k;
        // Each case is checked against both the DAG and the independent scan, so the two must
        // agree on these rules.
        EXPECT_EQ(scanned_edges(cases[k].gates), cases[k].edges) << "case " << k;
    }
}

TEST(DAGQCircuitBuild, MatchesIndependentScan) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 40; ++trial) {
        // Cuts appear on odd trials.
        const auto gates = random_gates(rng, 2 + rng() % 5, 60, trial % 2 == 1);
        DAGQCircuit dag = built_dag(gates);
        EXPECT_EQ(sorted_edges(dag), scanned_edges(gates)) << trial;
        expect_consistent(dag);
        // A second build must not duplicate edges.
        dag.build();  // rebuilding gives the same edges, no duplicates
        EXPECT_EQ(sorted_edges(dag), scanned_edges(gates)) << trial;
    }
}

TEST(DAGQCircuitBuild, RefusesGatesOnThreeQubits) {
    DAGQCircuit dag;
    dag.add_vertices({gate1(H, 0), gate1(H, 0), QGate(TOFFOLI, Qubits{0, 1, 2}, {}), gate1(H, 2)});
    // build adds edges gate by gate and throws at the Toffoli. The H q0 → H q0 edge made before it
    // stays, and nothing is added after it.
    expect_throw_with<std::runtime_error>([&] { dag.build(); },
                                          "DAGQCircuit::build:  Only supports single and double gate");
    EXPECT_EQ(dag.edges(), (std::vector<Edge>{{0, 1}}));
    // A barrier on three qubits is fine.
    EXPECT_NO_THROW(built_dag({QGate(BARRIER, Qubits{0, 1, 2}, {})}));
}

// ---- edits -------------------------------------------------------------------------

TEST(DAGQCircuitEdit, RemoveVertexBridgesPerQubit) {
    DAGQCircuit chain = built_dag({gate1(H, 0), gate1(X, 0), gate1(Z, 0)});
    // Removing the middle of a one-wire chain joins its two neighbours on that wire.
    chain.remove_vertex(size_t{1});
    EXPECT_EQ(chain.edges(), (std::vector<Edge>{{0, 2}}));
    DAGQCircuit apart = built_dag({gate1(H, 0), cnot(0, 1), gate1(Z, 1)});
    // H q0 and Z q1 share no qubit, so removing the CNOT between them adds no edge. The removal
    // marks the circuit dirty and nulls the node's slot.
    apart.remove_vertex(size_t{1});
    EXPECT_TRUE(apart.edges().empty());
    EXPECT_TRUE(apart.m_circuit_dirty);
    EXPECT_EQ(apart.m_node_table[1], nullptr);
}

// After an insertion the indices no longer follow the circuit: the inserted
// CNOT (index 5) stands before H q0 (index 1), so H q0 is the latest
// predecessor on qubit 0 of the removed CNOT and keeps its edge to X q0.
TEST(DAGQCircuitEdit, RemoveVertexAfterInsertFollowsCircuitOrder) {
    DAGQCircuit dag(circuit_of({gate1(H, 2), gate1(H, 0), cnot(0, 1), gate1(X, 0), gate1(X, 1)}));
    dag.insert(0, {cnot(0, 1)});
    dag.build();
    dag.remove_vertex(size_t{2});
    // The inserted CNOT 5 leads H q0 (node 1) on qubit 0 and X q1 (node 4) on qubit 1, and H q0
    // now leads X q0 (node 3).
    EXPECT_EQ(sorted_edges(dag), (std::vector<Edge>{{1, 3}, {5, 1}, {5, 4}}));
    expect_consistent(dag);
}

// Random circuits, with barriers and measurements on odd trials, grown by
// insertions in the middle and then thinned by removing gate nodes.
TEST(DAGQCircuitEdit, RemoveVertexKeepsEveryDependency) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 40; ++trial) {
        const size_t n = 2 + rng() % 4;
        const bool cuts = trial % 2 == 1;
        DAGQCircuit dag(circuit_of(random_gates(rng, n, 40, cuts)));
        for (int insertion = 0; insertion < 4; ++insertion) {
            const auto live = dag.nodes();
            // The insertion point is never the last live node in circuit order. Using live.size()
            // - 1 needs at least two live nodes, which 40 gates ensure.
            dag.insert(size_t(live[rng() % (live.size() - 1)]), random_gates(rng, n, 1 + int(rng() % 3), cuts));
        }
        dag.build();
        for (int removals = 0; removals < 15; ++removals) {
            std::vector<size_t> gates;
            // Removal candidates are the nodes in m_nodes whose type is below BARRIER, so barriers
            // and measurements are never removed.
            for (const DAGNode& node : dag.m_nodes)
                if (node.gate.gate_type() < BARRIER) gates.push_back(node.index);
            dag.remove_vertex(gates[rng() % gates.size()]);
        }
        expect_consistent(dag);
        const auto position = positions(dag);
        // Every remaining edge must point forward in circuit order.
        for (const auto& [from, to] : dag.edges()) EXPECT_LT(position.at(size_t(from)), position.at(size_t(to)));
        // Every edge of a fresh build of what is left is implied by a path.
        const auto left = dag.nodes();
        // gate_list gives the remaining gates in circuit order, so index k of the fresh build
        // matches the k-th live node. Every fresh edge must then be a path in the edited DAG,
        // meaning no dependency was lost.
        const DAGQCircuit fresh = built_dag(dag.gate_list());
        for (const auto& [from, to] : fresh.edges())
            EXPECT_TRUE(reaches(dag, size_t(left[size_t(from)]), size_t(left[size_t(to)]))) << trial;
        expect_layers_keep_wire_order(dag);
    }
}

TEST(DAGQCircuitEdit, InsertAfterANode) {
    DAGQCircuit dag(circuit_of({gate1(H, 0), gate1(X, 0), gate1(Z, 0)}));
    dag.insert(0, {gate1(Y, 0), gate1(S, 0)});
    // nodes() lists indices in circuit order: the new Y and S take indices 3 and 4 and follow node
    // 0.
    EXPECT_EQ(dag.nodes(), (std::vector<int>{0, 3, 4, 1, 2}));
    EXPECT_EQ(kinds(dag.gate_list()), (std::vector<GateType>{H, Y, S, X, Z}));
    expect_consistent(dag);
    // Inserting after the last node (2) is refused just like a missing index (9), and nothing is
    // inserted.
    for (const size_t bad : {size_t{2}, size_t{9}})
        expect_throw_with<std::runtime_error>([&] { dag.insert(bad, {gate1(T, 0)}); },
                                              "DAGQCircuit::insert: index out of range");
    EXPECT_EQ(dag.get_num_gates(), 5u);
}

TEST(DAGQCircuitEdit, BatchInsert) {
    DAGQCircuit dag(circuit_of({gate1(H, 0), gate1(X, 0), gate1(Z, 0)}));
    dag.insert(0, {gate1(T, 0)});  // index 3, between 0 and 1
    dag.circuit();
    dag.batch_insert({{3, {gate1(Y, 0)}}, {2, {gate1(S, 0), gate1(S, 1)}}, {0, {gate1(I, 0)}}});
    // Keys in ascending order take the new indices 4, 5, 6, 7.
    EXPECT_EQ(dag.nodes(), (std::vector<int>{0, 4, 3, 7, 1, 2, 5, 6}));
    EXPECT_EQ(kinds(dag.circuit().gate_operations(false)), (std::vector<GateType>{H, I, T, Y, X, Z, S, S}));
    expect_consistent(dag);

    dag.circuit();
    // Even an empty batch marks the circuit form dirty.
    dag.batch_insert({});
    EXPECT_TRUE(dag.m_circuit_dirty);
    dag.circuit();
    // The throw comes after key 1 was applied, so the dirty flag is still set.
    expect_throw_with<std::runtime_error>([&] { dag.batch_insert({{1, {gate1(Y, 1)}}, {42, {gate1(Y, 2)}}}); },
                                          "DAGQCircuit::insert: index out of range");
    EXPECT_EQ(dag.get_num_gates(), 9u);  // the key before the bad one stays handled
    EXPECT_TRUE(dag.m_circuit_dirty);
    expect_consistent(dag);
}

TEST(DAGQCircuitEdit, RemoveManyThenRebuildAndRenumber) {
    const std::vector<QGate> gates{gate1(H, 0), cnot(0, 1), gate1(X, 1), gate1(Z, 0), cnot(1, 0)};
    DAGQCircuit dag = built_dag(gates);
    dag.insert(0, {gate1(Y, 1)});  // index 5
    // 6 does not exist; in {1, 7}, 1 exists but 7 does not. The gate count staying at 6 shows that
    // the whole list is checked before anything is removed.
    for (const std::vector<size_t>& bad : {std::vector<size_t>{6}, std::vector<size_t>{1, 7}})
        expect_throw_with<std::runtime_error>([&] { dag.remove_vertexs_need_build(bad); },
                                              "DAGQCircuit::remove_vertexs_need_build: vertex not found.");
    EXPECT_EQ(dag.get_num_gates(), 6u);
    // Duplicates are accepted. Unlike remove_vertex, this removal bridges nothing: only Z q0 →
    // CNOT remains, and H q0 is left without edges until build.
    dag.remove_vertexs_need_build({5, 2, 5, 1});
    EXPECT_EQ(dag.nodes(), (std::vector<int>{0, 3, 4}));
    expect_consistent(dag);  // no neighbour points at a removed node
    EXPECT_EQ(dag.edges(), (std::vector<Edge>{{3, 4}}));
    // An index already removed counts as not found.
    expect_throw_with<std::runtime_error>([&] { dag.remove_vertexs_need_build({2}); },
                                          "DAGQCircuit::remove_vertexs_need_build: vertex not found.");
    dag.build();
    // After build the edges run H q0 → Z q0 → CNOT. reallocate_index renumbers the nodes 0 to 2 in
    // that order, so the next vertex gets index 3.
    dag.reallocate_index();
    EXPECT_EQ(dag.nodes(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(dag.m_next_index, 3u);
    EXPECT_EQ(dag.edges(), (std::vector<Edge>{{0, 1}, {1, 2}}));
    expect_consistent(dag);
    EXPECT_EQ(dag.add_vertex(gate1(H, 3)), 3u);
}

TEST(DAGQCircuitEdit, EdgeOperationsAndQueries) {
    DAGQCircuit dag(circuit_of({gate1(H, 0), gate1(X, 1), cnot(0, 1)}));
    dag.add_edge(size_t{0}, size_t{2});
    dag.add_edge(size_t{1}, size_t{2});
    // add_edge keeps duplicates: 1→2 is stored twice and counts twice in the degree.
    dag.add_edge(size_t{1}, size_t{2});
    EXPECT_EQ(dag.in_neighbors(2), (Qubits{0, 1, 1}));
    EXPECT_EQ(dag.in_edges(2), (std::vector<Qubits>{{0, 2}, {1, 2}, {1, 2}}));
    EXPECT_EQ(dag.out_edges(1), (std::vector<Qubits>{{1, 2}, {1, 2}}));
    EXPECT_EQ(dag.in_degree(2), 3u);
    dag.remove_edge(size_t{1}, size_t{2});  // every occurrence
    EXPECT_EQ(dag.in_neighbors(2), Qubits{0});
    EXPECT_EQ(dag.out_degree(1), 0u);
    // remove_pre_node edits only node 2's predecessor list, so node 0 still lists node 2 as a
    // successor.
    dag.m_node_table[2]->remove_pre_node(0);
    EXPECT_EQ(dag.in_degree(2), 0u);
    EXPECT_EQ(dag.out_degree(0), 1u);  // only its own list changes
    // Any query on an index with no node throws.
    expect_throw_with<std::runtime_error>([&] { dag.in_degree(7); }, "DAGQCircuit: no node with index 7.");
}

TEST(DAGQCircuitEdit, CheckGateConnectedBlocksSharedQubits) {
    std::set<int> blocked;
    // CNOTs that share a qubit give true and add the shared qubits to blocked, which builds up
    // across calls. The two single-qubit cases give false and leave it unchanged.
    EXPECT_TRUE(check_gate_connected(cnot(0, 1), cnot(1, 2), blocked));
    EXPECT_EQ(blocked, (std::set<int>{1}));
    EXPECT_FALSE(check_gate_connected(gate1(H, 1), gate1(X, 1), blocked));
    EXPECT_FALSE(check_gate_connected(gate1(H, 3), gate1(X, 4), blocked));
    EXPECT_TRUE(check_gate_connected(cnot(0, 1), cnot(0, 1), blocked));
    EXPECT_EQ(blocked, (std::set<int>{0, 1}));
}

// ---- copy and move -----------------------------------------------------------------

TEST(DAGQCircuitCopy, CopyOwnsItsNodes) {
    DAGQCircuit dag = built_dag({gate1(H, 0), cnot(0, 1), gate1(X, 1), gate1(Z, 0)});
    // Node 0 is removed first, so the copy must handle a null slot.
    dag.remove_vertex(size_t{0});
    dag.m_init_mapping = {{0, 3}, {1, 2}};
    dag.m_is_mapped = true;
    dag.m_measure_gates.push_back(measure(0, 0));
    DAGQCircuit copy(dag);
    // The copy starts unmapped and with no measure records but keeps the initial mapping. Its
    // table is sized to m_next_index, so indices match the source's.
    EXPECT_FALSE(copy.m_is_mapped);
    EXPECT_TRUE(copy.m_measure_gates.empty());
    EXPECT_EQ(copy.m_init_mapping, dag.m_init_mapping);
    EXPECT_EQ(copy.m_node_table.size(), dag.m_next_index);
    EXPECT_EQ(copy.edges(), dag.edges());
    expect_consistent(copy);
    // Each node of the copy is a new object, and its successor pointers point into the copy's own
    // table.
    for (const DAGNode& node : copy.m_nodes) {
        EXPECT_NE(&node, dag.m_node_table[node.index]);
        for (const DAGNode* post : node.post_nodes) EXPECT_EQ(post, copy.m_node_table[post->index]);
    }
    const auto before = dag.edges();
    // Editing the copy must leave the source's edges unchanged.
    copy.remove_vertex(size_t{1});
    EXPECT_EQ(dag.edges(), before);
    expect_consistent(dag);
}

TEST(DAGQCircuitCopy, MoveAssignmentTakesNodesKeepsOwnRecord) {
    DAGQCircuit source = built_dag({gate1(H, 0), cnot(0, 1)});
    source.m_init_mapping = {{0, 1}};
    const DAGNode* first = source.m_node_table[0];
    DAGQCircuit target;
    target.m_is_mapped = true;
    target.m_measure_gates.push_back(measure(1, 1));
    // Move assignment takes over the source's node objects, at the same addresses, along with its
    // mapping. The target keeps its own m_is_mapped and m_measure_gates.
    target = std::move(source);
    EXPECT_EQ(target.m_node_table[0], first);  // the nodes themselves moved over
    EXPECT_EQ(target.edges(), (std::vector<Edge>{{0, 1}}));
    EXPECT_TRUE(target.m_is_mapped);
    EXPECT_EQ(target.m_measure_gates.size(), 1u);
    EXPECT_EQ(target.m_init_mapping.at(0), 1);
    target.insert(0, {gate1(X, 1)});  // positions stay usable after the move
    expect_consistent(target);
    // Move construction also leaves the nodes usable for edits.
    DAGQCircuit moved(std::move(target));
    EXPECT_EQ(moved.get_num_gates(), 3u);
    moved.remove_vertex(size_t{2});
    expect_consistent(moved);
}
