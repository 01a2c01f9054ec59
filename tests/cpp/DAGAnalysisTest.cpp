/*
 * Checks the analyses of DAGQCircuit over DAGs made by built_dag: depth and layering, per-qubit
 * wires and flat lists, runs of gates, two-qubit blocks and the longest path. Hand-made circuits
 * pin exact results. Seeded random circuits are checked against helpers defined here: an
 * as-soon-as-possible depth over scanned_edges, a full reachability table built from reaches, and
 * an exhaustive longest-path search. Gate types from BARRIER upward count as cuts (barriers and
 * measurements), which blocks must never include or straddle.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "TranspilerTestSupport.h"

using namespace Vexil3;
using namespace transpiler_test;
using Qubits = std::vector<size_t>;
using Indices = std::vector<int>;

namespace {

// Layer of each gate as soon as possible over the scanned edges, from 1.
size_t asap_depth(const std::vector<QGate>& gates) {
    // Levels start at 1, so a gate with no predecessor sits in layer 1, and an empty list gives
    // depth 0 rather than 1.
    std::vector<size_t> level(gates.size(), 1);
    for (const auto& [from, to] : scanned_edges(gates))
        level[size_t(to)] = std::max(level[size_t(to)], level[size_t(from)] + 1);
    return gates.empty() ? 0 : *std::max_element(level.begin(), level.end());
}

// reach[a][b]: a path runs from node a to node b (dense indices).
std::vector<std::vector<bool>> reachability(const DAGQCircuit& dag) {
    // Indexed over the whole node table, so slots of removed nodes are included. reaches is asked
    // about every ordered pair of distinct indices, n squared calls in all.
    const size_t n = dag.m_node_table.size();
    std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
    for (size_t a = 0; a < n; ++a)
        for (size_t b = 0; b < n; ++b) reach[a][b] = a != b && reaches(dag, a, b);
    return reach;
}

// The exhaustive search, over the live nodes by ascending index.
Indices exhaustive_longest_path(DAGQCircuit& dag) {
    // marks, path and best are shared across all start nodes, so best ends as the longest path
    // found from any start.
    std::vector<int> marks(dag.m_node_table.size(), 0), path, best;
    // Null entries are removed nodes and are skipped.
    for (const DAGNode* node : dag.m_node_table)
        if (node) longest_path_dfs(dag, int(node->index), marks, path, best);
    // Reversed so it can be compared with longest_path, which lists a path from its start, as the
    // tie test shows with {0, 2}.
    std::reverse(best.begin(), best.end());
    return best;
}

bool uses(const QGate& gate, size_t qubit) {
    const auto qubits = gate.qubits();
    return std::find(qubits.begin(), qubits.end(), qubit) != qubits.end();
}

// Blocks are taken from a built DAG, so they depend on the edges that build adds.
std::vector<Block2q> blocks_of(const std::vector<QGate>& gates) { return built_dag(gates).collect_2q_blocks(); }

}  // namespace

// Every analysis of an empty DAG gives an empty result, and the depth is 0.
TEST(DAGAnalysis, EmptyGraph) {
    const DAGQCircuit dag;
    EXPECT_EQ(dag.get_depth(), 0u);
    EXPECT_TRUE(dag.layers().empty());
    EXPECT_TRUE(dag.collect_runs(true).empty());
    EXPECT_TRUE(dag.collect_runs(std::set<GateType>{H}).empty());
    EXPECT_TRUE(dag.collect_2q_blocks().empty());
    EXPECT_TRUE(dag.gates().empty() && dag.nodes().empty() && dag.edges().empty());
    EXPECT_TRUE(dag.to_qubits_dag().empty());
    EXPECT_TRUE(dag.longest_path().empty());
}

TEST(DAGAnalysis, OnlyABarrier) {
    // A lone barrier is one node in one layer. It forms a run only when BARRIER is among the
    // requested types, and it is never part of a two-qubit block.
    const DAGQCircuit dag = built_dag({QGate(BARRIER, Qubits{0, 1}, {})});
    EXPECT_EQ(dag.get_depth(), 1u);
    EXPECT_EQ(dag.layers(), (std::vector<Indices>{{0}}));
    EXPECT_TRUE(dag.collect_runs(std::set<GateType>{H, CNOT}).empty());
    EXPECT_EQ(dag.collect_runs(std::set<GateType>{BARRIER}), (std::vector<Indices>{{0}}));
    EXPECT_TRUE(dag.collect_2q_blocks().empty());
}

TEST(DAGAnalysis, SharedSuccessorJoinsTheNextLayerOnce) {
    // The CNOT follows both H q0 and X q1 but appears only once, in layer 2. Z q2 has no
    // predecessor and sits in layer 1.
    const DAGQCircuit dag = built_dag({gate1(H, 0), gate1(X, 1), cnot(0, 1), gate1(Z, 2)});
    EXPECT_EQ(dag.layers(), (std::vector<Indices>{{0, 1, 3}, {2}}));
    EXPECT_EQ(dag.get_depth(), 2u);
}

// The barrier ends qubit 0's chain only: X q1 still follows the CNOT.
TEST(DAGAnalysis, BarrierOnOneQubitKeepsTheOtherInOrder) {
    const DAGQCircuit dag = built_dag({gate1(H, 1), cnot(0, 1), QGate(BARRIER, Qubits{0}, {}), gate1(X, 1)});
    EXPECT_EQ(dag.layers(), (std::vector<Indices>{{0, 2}, {1}, {3}}));
    EXPECT_EQ(dag.get_depth(), 3u);
}

TEST(DAGAnalysis, LayersAreATopologicalOrderOfAsapDepth) {
    std::mt19937 rng(21);
    for (int trial = 0; trial < 30; ++trial) {
        // Two to six qubits and 50 gates per trial, with cuts on even trials.
        const auto gates = random_gates(rng, 2 + rng() % 5, 50, trial % 2 == 0);
        DAGQCircuit dag = built_dag(gates);
        const auto layers = dag.layers();
        std::map<int, size_t> layer_of;
        for (size_t l = 0; l < layers.size(); ++l)
            for (const int node : layers[l]) EXPECT_TRUE(layer_of.emplace(node, l).second);
        EXPECT_EQ(layer_of.size(), gates.size());
        // Every edge runs from an earlier layer to a later one, so the layers form a topological
        // order.
        for (const auto& [from, to] : dag.edges()) EXPECT_LT(layer_of.at(from), layer_of.at(to));
        EXPECT_EQ(dag.get_depth(), asap_depth(gates)) << trial;
        EXPECT_EQ(sorted_edges(dag), scanned_edges(gates));  // the graph itself is untouched
        expect_layers_keep_wire_order(dag);
    }
}

TEST(DAGAnalysis, WiresAndFlatLists) {
    const DAGQCircuit dag = built_dag({gate1(H, 0), cnot(0, 2), gate1(X, 2), QGate(SWAP, Qubits{2, 0}, {})});
    const auto wires = dag.to_qubits_dag();
    // One wire for each qubit up to the highest used, so qubit 1, which no gate touches, gets an
    // empty list.
    ASSERT_EQ(wires.size(), 3u);
    EXPECT_EQ(wires[0], (std::list<size_t>{0, 1, 3}));
    EXPECT_TRUE(wires[1].empty());
    EXPECT_EQ(wires[2], (std::list<size_t>{1, 2, 3}));
    EXPECT_EQ(kinds(dag.gates()), (std::vector<GateType>{H, CNOT, X, SWAP}));
    EXPECT_EQ(dag.nodes(), (Indices{0, 1, 2, 3}));
    // The edges follow the wires: 0→1 and 1→3 on qubit 0, 1→2 and 2→3 on qubit 2, and 1→3 is
    // listed once. Only H has no predecessor, so it alone makes up the initial front layer.
    EXPECT_EQ(dag.edges(), (std::vector<Edge>{{0, 1}, {1, 2}, {1, 3}, {2, 3}}));
    EXPECT_EQ(kinds(dag.two_qubit_gates()), (std::vector<GateType>{CNOT, SWAP}));
    EXPECT_EQ(dag.two_qubit_gate_nodes(), (Indices{1, 3}));
    EXPECT_EQ(kinds(dag.get_initial_front_layer_gates()), (std::vector<GateType>{H}));
}

TEST(DAGAnalysis, RunsFollowSingleSuccessors) {
    const std::set<GateType> cx{CNOT};
    // With two chained CNOTs the second is the first's only successor, which gives one run. Adding
    // H q0 gives the first CNOT a second successor and splits the run in two.
    EXPECT_EQ(built_dag({cnot(0, 1), cnot(1, 2)}).collect_runs(cx), (std::vector<Indices>{{0, 1}}));
    EXPECT_EQ(built_dag({cnot(0, 1), cnot(1, 2), gate1(H, 0)}).collect_runs(cx), (std::vector<Indices>{{0}, {1}}));
    const DAGQCircuit dag = built_dag({gate1(H, 0), gate1(X, 0), cnot(0, 1), gate1(Z, 0)});
    // With true the runs hold H, X and Z, split by the CNOT; with false they hold only the CNOT.
    EXPECT_EQ(dag.collect_runs(true), (std::vector<Indices>{{0, 1}, {3}}));
    EXPECT_EQ(dag.collect_runs(false), (std::vector<Indices>{{2}}));
    // A run entered from the middle yields nothing new.
    EXPECT_EQ(built_dag({gate1(H, 0), gate1(X, 0), gate1(Z, 0)}).collect_runs(true), (std::vector<Indices>{{0, 1, 2}}));
}

// Two CNOTs on one pair stay joined through the qubit without a cut, yet a
// measurement or barrier on the other qubit stands between them: they form
// neither a run nor one block.
TEST(DAGAnalysis, RunsStopAtACutOnASharedQubit) {
    const std::set<GateType> cx{CNOT};
    // Each cut touches a single qubit of the pair.
    for (const QGate& cut : {measure(1, 0), QGate(BARRIER, Qubits{0}, {})}) {
        const DAGQCircuit dag = built_dag({cnot(0, 1), cut, cnot(0, 1)});
        // The only edge is the one through the uncut qubit, and the cut node gets no edges at all.
        EXPECT_EQ(dag.edges(), (std::vector<Edge>{{0, 2}}));
        EXPECT_EQ(dag.collect_runs(cx), (std::vector<Indices>{{0}, {2}})) << cut.name();
        EXPECT_EQ(dag.collect_runs(false), (std::vector<Indices>{{0}, {2}})) << cut.name();
        // Each CNOT ends up as a block of its own.
        EXPECT_EQ(dag.collect_2q_blocks().size(), 2u) << cut.name();
    }
}

TEST(DAGAnalysis, BlocksOfTheWorkedExamples) {
    // H, X and both CNOTs touch only qubits 0 and 1, so all four fall into one block.
    const auto with_x = blocks_of({gate1(H, 0), cnot(0, 1), gate1(X, 1), cnot(0, 1)});
    ASSERT_EQ(with_x.size(), 1u);
    EXPECT_EQ(with_x[0].qubits, (Qubits{0, 1}));
    EXPECT_EQ(with_x[0].nodes, (Qubits{0, 1, 2, 3}));
    const auto without_x = blocks_of({gate1(H, 0), cnot(0, 1), cnot(0, 1)});
    ASSERT_EQ(without_x.size(), 1u);
    EXPECT_EQ(without_x[0].nodes, (Qubits{0, 1, 2}));
    // A gate on another pair ends the walk and starts its own block.
    const auto other_pair = blocks_of({cnot(1, 0), gate1(H, 1), cnot(1, 2), gate1(X, 0)});
    ASSERT_EQ(other_pair.size(), 2u);
    EXPECT_EQ(other_pair[0].qubits, (Qubits{1, 0}));
    EXPECT_EQ(other_pair[0].nodes, (Qubits{0, 1, 3}));
    EXPECT_EQ(other_pair[1].nodes, Qubits{2});
}

TEST(DAGAnalysis, BlocksNeverReachAcrossAMeasurement) {
    // The measurement at node 3 cuts qubit 0, which separates the final CNOT from the earlier
    // gates. The measurement itself belongs to no block.
    const auto blocks = blocks_of({gate1(X, 1), cnot(1, 0), gate1(X, 1), measure(0, 0), cnot(0, 1)});
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].qubits, (Qubits{1, 0}));
    EXPECT_EQ(blocks[0].nodes, (Qubits{0, 1, 2}));
    EXPECT_EQ(blocks[1].qubits, (Qubits{0, 1}));
    EXPECT_EQ(blocks[1].nodes, Qubits{4});
    // A barrier on one wire cuts in the same way.
    EXPECT_EQ(blocks_of({cnot(0, 1), gate1(X, 1), QGate(BARRIER, Qubits{0}, {}), cnot(0, 1)}).size(), 2u);
}

TEST(DAGAnalysis, ThreeQubitSuccessorIsRefused) {
    DAGQCircuit dag = built_dag({cnot(0, 1)});
    // The Toffoli is added after build, and the edge is added by hand, so the block walk meets it
    // as a successor of the CNOT and throws.
    dag.add_vertex(QGate(TOFFOLI, Qubits{0, 1, 2}, {}));
    dag.add_edge(size_t{0}, size_t{1});
    expect_throw_with<std::runtime_error>([&] { dag.collect_2q_blocks(); },
                                          "collect_2q_blocks not support more then 2q gate.");
}

TEST(DAGAnalysis, BlocksAreConvexDisjointAndNeverStraddleACut) {
    std::mt19937 rng(8);
    for (int trial = 0; trial < 40; ++trial) {
        // Two to four qubits and 36 gates, with cuts on every trial except each fourth one.
        const auto gates = random_gates(rng, 2 + rng() % 3, 36, trial % 4 != 0);
        const DAGQCircuit dag = built_dag(gates);
        const auto reach = reachability(dag);
        std::set<size_t> taken;
        for (const Block2q& block : dag.collect_2q_blocks()) {
            const std::set<size_t> inside(block.nodes.begin(), block.nodes.end());
            // No node appears twice within one block.
            EXPECT_EQ(inside.size(), block.nodes.size());
            for (const size_t node : block.nodes) {
                // taken spans all blocks, so each node may belong to at most one block.
                EXPECT_TRUE(taken.insert(node).second);
                EXPECT_LT(gates[node].gate_type(), BARRIER);
                for (const size_t q : gates[node].qubits())
                    EXPECT_NE(std::find(block.qubits.begin(), block.qubits.end(), q), block.qubits.end());
            }
            // No measurement or barrier on a block qubit stands between
            // two block nodes on that qubit.
            for (size_t w = 0; w < gates.size(); ++w) {
                if (gates[w].gate_type() < BARRIER) continue;
                for (const size_t q : gates[w].qubits()) {
                    const auto on_q = [&](size_t node) { return uses(gates[node], q); };
                    // inside is ordered by index, which is gate order here, so lower_bound and
                    // upper_bound split the block nodes into those before the cut and those after
                    // it.
                    const bool before = std::any_of(inside.begin(), inside.lower_bound(w), on_q);
                    const bool after = std::any_of(inside.upper_bound(w), inside.end(), on_q);
                    EXPECT_FALSE(before && after) << "trial " << trial << " cut " << w;
                }
            }
            // Convexity: no outside node may both be reached from the block and reach back into
            // it.
            for (size_t w = 0; w < gates.size(); ++w) {
                if (inside.count(w)) continue;
                bool from_block = false, into_block = false;
                for (const size_t node : block.nodes) {
                    from_block = from_block || reach[node][w];
                    into_block = into_block || reach[w][node];
                }
                EXPECT_FALSE(from_block && into_block) << "trial " << trial << " node " << w;
            }
        }
    }
}

TEST(DAGAnalysis, LongestPathMatchesTheExhaustiveSearch) {
    std::mt19937 rng(4);
    for (int trial = 0; trial < 40; ++trial) {
        DAGQCircuit dag = built_dag(random_gates(rng, 2 + rng() % 4, 18, trial % 3 == 0));
        // Odd trials remove four live nodes, leaving null slots that both searches must handle.
        if (trial % 2) {  // gaps in the numbering
            for (int k = 0; k < 4; ++k) dag.remove_vertex(size_t(dag.nodes()[rng() % dag.nodes().size()]));
        }
        EXPECT_EQ(dag.longest_path(), exhaustive_longest_path(dag)) << trial;
    }
}

TEST(DAGAnalysis, LongestPathTieGoesToTheFirstFound) {
    // Sources 0 and 1 both reach node 2 in one step; node 3 hangs off 0.
    // Node 2's predecessors are listed by its qubits' order.
    DAGQCircuit dag = built_dag({gate1(H, 0), gate1(H, 1), cnot(0, 1), gate1(X, 3)});
    EXPECT_EQ(dag.in_neighbors(2), (Qubits{0, 1}));
    // Both candidate paths have two nodes. longest_path keeps 0→2 because node 0 is listed first
    // among node 2's predecessors, and reversing the CNOT's qubit order flips the choice to 1→2.
    EXPECT_EQ(dag.longest_path(), (Indices{0, 2}));
    EXPECT_EQ(exhaustive_longest_path(dag), (Indices{0, 2}));
    DAGQCircuit flipped = built_dag({gate1(H, 0), gate1(H, 1), cnot(1, 0), gate1(X, 3)});
    EXPECT_EQ(flipped.in_neighbors(2), (Qubits{1, 0}));
    EXPECT_EQ(flipped.longest_path(), (Indices{1, 2}));
}
