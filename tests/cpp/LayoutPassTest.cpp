/*
 * Tests the layout pass, which looks for a placement of a circuit's two-qubit interaction graph on
 * the chip graph, along with the SABRE pre-layout search and the chip graph's matching that the
 * tests reach directly. Each case builds a DAG from gates with the routing_test helpers, runs
 * LayoutPass, then reads m_init_mapping and m_is_mapped. An embeddable circuit must then route
 * with no swap and keep its mapping. Searches run without a time limit, except in the test that
 * sets the budget to zero.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "RoutingTestSupport.h"
#include "Transpiler/LayoutPass.h"
#include "Transpiler/RoutingPass.h"
#include "Transpiler/SabrePreLayout.h"

using namespace Vexil3;
using namespace routing_test;

namespace {

// A parameter whose layout search has no time limit.
TranspilationParameter unhurried(const Topology& topology) {
    TranspilationParameter param = parameter(topology);
    // With the largest budget, the search can't time out, so each result depends on the graphs
    // alone and not on the speed of the machine.
    param.chip.m_search_budget = std::chrono::microseconds::max();
    return param;
}

DAGQCircuit laid_out(const std::vector<QGate>& gates, const TranspilationParameter& param) {
    DAGQCircuit dag = dag_of(gates);
    // The pass changes the DAG in place; its result is read from the DAG's mapping fields.
    LayoutPass("default", 0).operate(dag, param);
    return dag;
}

// Every pattern edge lands on a chip edge, on distinct chip vertices.
void expect_embedding(const PatternGraph& pattern, const Mapping& layout, const DAG& chip) {
    // The layout must cover every pattern vertex, including qubits that take part in no two-qubit
    // gate.
    ASSERT_EQ(layout.size(), pattern.size());
    std::set<int> images;
    for (const auto& [p, x] : layout) {
        images.insert(x);
        EXPECT_TRUE(chip.m_vertices.count(x));
        // Chip distance 1 means the two images are adjacent on the chip, so this pattern edge can
        // be run without a swap.
        for (const int r : pattern[size_t(p)]) EXPECT_EQ(chip.m_distances[size_t(x)][size_t(layout.at(r))], 1);
    }
    // The set drops repeated images, so equal sizes mean no two pattern vertices share a chip
    // vertex.
    EXPECT_EQ(images.size(), layout.size());
}

}  // namespace

TEST(LayoutPass, EmbeddableCircuitIsMappedAndRoutedWithoutSwap) {
    // The interaction graph is the path 2–0–3–1, which fits on each of the four chips below.
    const std::vector<QGate> gates{QGate(CNOT, {2, 0}, {}), QGate(H, {1}, {}), QGate(CZ, {0, 3}, {}),
                                   QGate(CNOT, {3, 1}, {}), QGate(CNOT, {2, 0}, {})};
    for (const Topology& topology : {line(6), grid(3, 3), heavy_hex(), gapped_line()}) {
        const TranspilationParameter param = unhurried(topology);
        DAGQCircuit dag = laid_out(gates, param);
        EXPECT_TRUE(dag.m_is_mapped);
        expect_embedding(interaction_graph(gates), dag.m_init_mapping, param.chip);
        const Mapping layout = dag.m_init_mapping;
        RoutingPass("default", 0).operate(dag, param);
        const std::vector<QGate> routed = dag.gate_list();
        EXPECT_EQ(swap_count(routed), 0u);
        expect_on_chip_edges(routed, param.chip);
        // Routing keeps the initial mapping the layout gave it.
        EXPECT_EQ(dag.m_init_mapping, layout);
    }
}

TEST(LayoutPass, TriangleOnALineGetsNoLayout) {
    // A line has no cycle, so a three-qubit cycle can't be placed exactly, and the pass leaves no
    // partial layout behind.
    const TranspilationParameter param = unhurried(line(8));
    const DAGQCircuit dag =
        laid_out({QGate(CNOT, {0, 1}, {}), QGate(CNOT, {1, 2}, {}), QGate(CZ, {2, 0}, {})}, param);
    EXPECT_FALSE(dag.m_is_mapped);
    EXPECT_TRUE(dag.m_init_mapping.empty());
}

TEST(LayoutPass, OneQubitCircuitMapsQubitKToTheKthChipVertex) {
    // Vertex 3 is missing from the chip's numbering.
    const TranspilationParameter param = unhurried(gapped_line());
    const DAGQCircuit dag = laid_out({QGate(H, {4}, {}), QGate(X, {0}, {})}, param);
    EXPECT_TRUE(dag.m_is_mapped);
    // Qubits 0 to 4 take the first five chip vertices in order: 0, 1 and 2, then 4 and 5 past the
    // gap.
    EXPECT_EQ(dag.m_init_mapping, (Mapping{{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 5}}));
}

TEST(LayoutPass, LeavesMappedOrChiplessDagsAndMissesWhatDoesNotFit) {
    const std::vector<QGate> bell{QGate(H, {0}, {}), QGate(CNOT, {0, 1}, {})};
    // This DAG arrives with a mapping already set; the pass keeps it as given and doesn't mark the
    // DAG mapped.
    DAGQCircuit given = dag_of(bell, {{0, 3}, {1, 2}});
    LayoutPass("default", 0).operate(given, unhurried(line(4)));
    EXPECT_EQ(given.m_init_mapping, (Mapping{{0, 3}, {1, 2}}));
    EXPECT_FALSE(given.m_is_mapped);

    // An empty topology gives a chip with no vertices.
    const DAGQCircuit chipless = laid_out(bell, unhurried({}));
    EXPECT_TRUE(chipless.m_init_mapping.empty() && !chipless.m_is_mapped);

    // Qubit 4 makes five pattern vertices, one more than a four-vertex line holds.
    const DAGQCircuit too_wide = laid_out({QGate(CNOT, {0, 4}, {})}, unhurried(line(4)));
    EXPECT_TRUE(too_wide.m_init_mapping.empty() && !too_wide.m_is_mapped);

    const DAGQCircuit empty = laid_out({}, unhurried(line(4)));
    EXPECT_TRUE(empty.m_init_mapping.empty() && !empty.m_is_mapped);
}

TEST(LayoutPass, SpentBudgetGivesNoLayout) {
    TranspilationParameter param = parameter(line(4));
    param.chip.m_search_budget = std::chrono::microseconds(0);
    const DAGQCircuit dag = laid_out({QGate(CNOT, {0, 1}, {})}, param);
    EXPECT_TRUE(dag.m_init_mapping.empty());
    // A DAG built from an empty topology has a 2000 microsecond budget by default.
    EXPECT_EQ(DAG({}).m_search_budget, std::chrono::microseconds(2000));
}

TEST(LayoutPass, ChipNodeBeyondTheMatchLimitThrows) {
    // A chip vertex numbered 2048 is past the range of the bitset used during matching, so the
    // search throws rather than returning no layout.
    const TranspilationParameter param = unhurried({{0, 2048}});
    EXPECT_THROW(laid_out({QGate(CNOT, {0, 1}, {})}, param), std::out_of_range);
    try {
        laid_out({QGate(CNOT, {0, 1}, {})}, param);
    } catch (const std::out_of_range& error) {
        // The text comes from std::bitset::set in the standard library.
        EXPECT_STREQ(error.what(), "bitset set argument out of range");
    }
}

TEST(LayoutPass, CircuitFormGivesTheDagWithoutLayout) {
    QCircuit circuit;
    circuit.append_gate(QGate(CNOT, {0, 1}, {}));
    // Run on a circuit, the pass gives back the DAG it built, with no layout set.
    const DAGQCircuit dag = LayoutPass("default", 0).operate(circuit, unhurried(line(3)));
    EXPECT_EQ(dag.get_num_gates(), 1u);
    EXPECT_TRUE(dag.m_init_mapping.empty());
}

TEST(SabrePreLayout, InteractionGraphJoinsTheFirstTwoQubitsOfEachGate) {
    const PatternGraph pattern =
        interaction_graph({QGate(CNOT, {3, 1}, {}), QGate(TOFFOLI, {0, 1, 2}, {}), QGate(H, {4}, {})});
    // CNOT 3,1 joins 3 and 1, and the Toffoli joins only 0 and 1, not 2. H on qubit 4 adds a
    // vertex with no edge, so there are five vertices in all.
    EXPECT_EQ(pattern, (PatternGraph{{1}, {0, 3}, {}, {1}, {}}));
}

TEST(SabrePreLayout, ExtraEdgesJoinEveryPairWithinTheDistance) {
    const TranspilationParameter param = parameter(line(4));
    const SabrePreLayout search(param.chip, 2, false);
    EXPECT_EQ(search.add_extra_edges(2).m_adj_mat,
              (std::vector<std::vector<int>>{{1, 2}, {0, 2, 3}, {0, 1, 3}, {1, 2}}));
    EXPECT_EQ(search.add_extra_edges(1).m_adj_mat, (std::vector<std::vector<int>>{{1}, {0, 2}, {1, 3}, {2}}));
}

TEST(SabrePreLayout, StretchedSearchFindsATriangleOnALine) {
    TranspilationParameter param = unhurried(line(5));
    const std::vector<QGate> triangle{QGate(CNOT, {0, 1}, {}), QGate(CNOT, {1, 2}, {}), QGate(CZ, {2, 0}, {})};
    // A distance of 2 with stretching on lets the search use pairs two steps apart as edges. One
    // such pair closes the triangle on the line, while distance 1 without stretching finds
    // nothing.
    SabrePreLayout search(param.chip, 2, true);
    const Mapping layout = search.run(dag_of(triangle));
    ASSERT_EQ(layout.size(), 3u);
    const PatternGraph pattern = interaction_graph(triangle);
    EXPECT_EQ(search.get_extra_edges_used(pattern, layout).size(), 1u);
    EXPECT_TRUE(search.find_layout(pattern, search.get_extra_edges_used(pattern, layout)).has_value());
    EXPECT_FALSE(search.find_layout(pattern, {}).has_value());
    // One extra edge is already the fewest this triangle needs, so minimizing keeps the layout as
    // it is.
    EXPECT_EQ(search.minimize_extra_edges(pattern, layout), layout);
    EXPECT_TRUE(SabrePreLayout(param.chip, 1, false).run(dag_of(triangle)).empty());
}

TEST(ChipGraphSearch, FeasibilityNeedsDegreeAndMatchedNeighbours) {
    DAG chip = parameter(line(4)).chip;
    const PatternGraph pattern{{1, 2}, {0}, {0}};
    MatchState state;
    state.pattern_to_chip = {-1, -1, -1};
    EXPECT_FALSE(chip.is_feasible(0, 0, pattern, state));  // one neighbour, two wanted
    EXPECT_TRUE(chip.is_feasible(0, 1, pattern, state));
    // Only neighbours already matched limit the choice, so any chip vertex of degree at least one
    // passes here.
    EXPECT_TRUE(chip.is_feasible(1, 3, pattern, state));  // pattern neighbour 0 not matched yet
    state.pattern_to_chip[0] = 1;
    EXPECT_TRUE(chip.is_feasible(1, 2, pattern, state));
    // Chip 3 isn't adjacent to chip 1, where pattern vertex 0 now sits.
    EXPECT_FALSE(chip.is_feasible(1, 3, pattern, state));
    const auto layout = chip.vf2_subgraph_isomorphism(pattern);
    ASSERT_TRUE(layout.has_value());
    // The star's centre lands on chip vertex 1, the first vertex of degree 2, and its two leaves
    // on chip vertices 0 and 2.
    EXPECT_EQ(*layout, (Mapping{{0, 1}, {1, 0}, {2, 2}}));
}
