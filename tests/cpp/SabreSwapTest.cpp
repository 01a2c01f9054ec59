/*
 * Tests the search inside the routing pass and its helpers directly. SearchInput rebuilds the
 * arguments the pass hands to sabre_mapping for a barrier-free list of gates. Its run method calls
 * the search with a cancel flag, a heuristic and a layout-only switch, and updates the caller's
 * mapping to the final layout. The tests cover the fall-back SWAPs of a stuck search,
 * cancellation, spare labels, layout-only runs and starting on the largest component. They also
 * cover the decay counter, the cost functions worked by hand, the extended set, SWAP candidates,
 * the one-qubit predecessor map and shortest paths.
 */
#include <gtest/gtest.h>

#include <random>

#include "RoutingTestSupport.h"
#include "TestSupport.h"
#include "Transpiler/RoutingPass.h"

using namespace Vexil3;
using namespace routing_test;

namespace {

// The inputs the routing pass hands to one search run, for gates on
// qubits 0 .. n-1 without barriers.
struct SearchInput {
    // Two-qubit gates go into records as {first, second, index} for the layer lists; one-qubit
    // gates keep only their first target in gate_qubits and their index in one_qubit.
    explicit SearchInput(std::vector<QGate> list) : gates(std::move(list)) {
        std::set<size_t> used_set;
        std::vector<std::vector<size_t>> records;
        for (size_t i = 0; i < gates.size(); ++i) {
            const auto qubits = gates[i].qubits();
            used_set.insert(qubits.begin(), qubits.end());
            if (qubits.size() == 2) {
                gate_qubits.push_back(qubits);
                records.push_back({qubits[0], qubits[1], i});
            } else {
                gate_qubits.push_back({gates[i].m_targets[0]});
                one_qubit.insert(i);
            }
        }
        // used comes out of a set, so it is sorted and free of duplicates, which the binary_search
        // in spare() relies on.
        used.assign(used_set.begin(), used_set.end());
        // Layers are built by the pass's own get_q2_gates_layers_list, so the search gets them in
        // the shape the pass gives it.
        layers = RoutingPass("default", 0).get_q2_gates_layers_list(records);
    }

    // Spare labels are the chip vertices no gate uses, in the order m_vertices yields them; with
    // gates on 0 and 1 on line(5) they are 2, 3 and 4.
    std::vector<size_t> spare(const DAG& chip) const {
        std::vector<size_t> labels;
        for (const int v : chip.m_vertices)
            if (!std::binary_search(used.begin(), used.end(), size_t(v))) labels.push_back(size_t(v));
        return labels;
    }

    DAGQCircuit run(const RoutingPass& pass, DAG& chip, Mapping& mapping, const std::string& method,
                    bool cancelled = false, bool layout_only = false) const {
        // With cancelled set, the flag is already raised when the search starts.
        std::atomic<bool> cancel{cancelled};
        // mapping is passed by reference and holds the final layout afterwards, completed with
        // spare labels on the free vertices.
        return pass.sabre_mapping(gates, gate_qubits, used, spare(chip), layers, one_qubit, chip, mapping, cancel,
                                  method, layout_only);
    }

    std::vector<QGate> gates;
    std::vector<std::vector<size_t>> gate_qubits;
    std::vector<size_t> used;
    std::set<size_t> one_qubit;
    LayerLists layers;
};

// Fixing the seed keeps the expected SWAP counts and layouts below the same from run to run.
RoutingPass seeded_pass(std::uint32_t seed) {
    RoutingPass pass("default", 0);
    pass.fix_seed(seed);
    return pass;
}

}  // namespace

TEST(SabreSwap, StuckSearchFallsBackToPathSwaps) {
    // One CNOT whose qubits start d apart on a line; two used qubits, so the
    // second swap without an executed gate ends the streak.
    struct Case {
        int distance;
        size_t swaps;
    };
    // Distance 2 ends with one SWAP; distances 3 and 4 both end with three.
    for (const Case c : {Case{2, 1}, Case{3, 3}, Case{4, 3}}) {
        for (const std::string& method : {"basic", "decay"}) {
            SCOPED_TRACE(std::to_string(c.distance) + " " + method);
            TranspilationParameter param = parameter(line(6));
            const SearchInput input({QGate(H, {1}, {}), QGate(CNOT, {0, 1}, {})});
            // Logical 0 on vertex 0, logical 1 on vertex c.distance of the six-vertex line.
            Mapping mapping{{0, 0}, {1, c.distance}};
            const std::vector<QGate> routed = input.run(seeded_pass(4), param.chip, mapping, method).gate_list();
            EXPECT_EQ(swap_count(routed), c.swaps);
            expect_on_chip_edges(routed, param.chip);
            // The initial layout is rebuilt from the final mapping by undoing SWAPs, and it must
            // put logical 1 back on the given vertex.
            expect_same_action(input.gates, routed, undo_swaps(routed, mapping), mapping, 1);
            EXPECT_EQ(undo_swaps(routed, mapping).at(1), c.distance);
        }
    }
}

TEST(SabreSwap, FallBackSwapsWalkBothEndsTogether) {
    // An empty path gives no SWAP, and a two-vertex path gives one SWAP on its two ends.
    EXPECT_TRUE(fall_back_swaps({}).empty());
    EXPECT_EQ(fall_back_swaps({3, 4}), (std::vector<std::pair<int, int>>{{3, 4}}));
    EXPECT_EQ(fall_back_swaps({0, 1, 2}), (std::vector<std::pair<int, int>>{{0, 1}}));
    // For 0-1-2-3 the expected swaps are 0 with 1 and 1 with 2 from the front, then 3 with 2 from
    // the back; five vertices also give two from the front and one from the back, and seven give
    // five SWAPs.
    EXPECT_EQ(fall_back_swaps({0, 1, 2, 3}), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {3, 2}}));
    EXPECT_EQ(fall_back_swaps({0, 1, 2, 3, 4}), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {4, 3}}));
    EXPECT_EQ(fall_back_swaps({0, 1, 2, 3, 4, 5, 6}).size(), 5u);
}

TEST(SabreSwap, CancelledRunReturnsAtOnceWithTheCompletedMapping) {
    TranspilationParameter param = parameter(line(5));
    const SearchInput input({QGate(CNOT, {0, 1}, {}), QGate(H, {0}, {})});
    Mapping mapping{{0, 0}, {1, 4}};
    // The cancel flag is up from the start: no gate is emitted, yet the mapping is still
    // completed.
    const DAGQCircuit routed = input.run(seeded_pass(1), param.chip, mapping, "decay", true);
    EXPECT_EQ(routed.get_num_gates(), 0u);
    // The free vertices 1, 2, 3 take the spare labels 2, 3, 4.
    EXPECT_EQ(mapping, (Mapping{{0, 0}, {1, 4}, {2, 1}, {3, 2}, {4, 3}}));
}

TEST(SabreSwap, SpareLabelsSkipKeysOfTheMapping) {
    TranspilationParameter param = parameter(line(4));
    const SearchInput input({QGate(CNOT, {0, 1}, {})});
    // Label 2 is already a key (a qubit no gate touches).
    Mapping mapping{{0, 0}, {1, 1}, {2, 3}};
    input.run(seeded_pass(1), param.chip, mapping, "basic", true);
    // used is {0, 1}, so the spare labels on line(4) are 2 and 3; 2 is already a key, so only 3 is
    // placed, on the one free vertex, 2.
    EXPECT_EQ(mapping, (Mapping{{0, 0}, {1, 1}, {2, 3}, {3, 2}}));
}

TEST(SabreSwap, NeighboursRunWithoutSwapAndOneQubitGatesKeepTheirPlace) {
    TranspilationParameter param = parameter(line(3));
    const SearchInput input({QGate(H, {0}, {}), QGate(X, {2}, {}), QGate(CNOT, {0, 1}, {}), QGate(Z, {1}, {})});
    // Logical 0 on 2, 1 on 1 and 2 on 0: the CNOT's qubits already sit on edge 2-1, so no SWAP is
    // needed.
    Mapping mapping{{0, 2}, {1, 1}, {2, 0}};
    const std::vector<QGate> routed = input.run(seeded_pass(1), param.chip, mapping, "lookahead").gate_list();
    std::vector<std::string> written;
    for (const QGate& gate : routed) written.push_back(describe(gate));
    // H, the one-qubit gate before the CNOT on its qubit, comes first; X, on a qubit no two-qubit
    // gate touches, follows the CNOT, and Z after the CNOT comes last.
    EXPECT_EQ(written, (std::vector<std::string>{describe(QGate(H, {2}, {})), describe(QGate(CNOT, {2, 1}, {})),
                                                 describe(QGate(X, {0}, {})), describe(QGate(Z, {1}, {}))}));
    // With no SWAP, the final layout equals the start.
    EXPECT_EQ(mapping, (Mapping{{0, 2}, {1, 1}, {2, 0}}));
}

TEST(SabreSwap, LayoutOnlyRunMovesTheLayoutAndEmitsNothing) {
    TranspilationParameter param = parameter(line(4));
    const SearchInput input({QGate(CNOT, {0, 1}, {}), QGate(CNOT, {0, 2}, {})});
    Mapping mapping{{0, 0}, {1, 3}, {2, 1}};
    // With layout_only set, the search runs to move the layout, but the returned DAG holds no
    // gates.
    const DAGQCircuit routed = input.run(seeded_pass(2), param.chip, mapping, "decay", false, true);
    EXPECT_EQ(routed.get_num_gates(), 0u);
    expect_onto_chip(mapping, param.chip);
    // Had nothing moved, the completed mapping would be this one, with free vertex 2 taking spare
    // label 3; the inequality shows SWAPs were applied to the layout.
    EXPECT_NE(mapping, (Mapping{{0, 0}, {1, 3}, {2, 1}, {3, 2}}));
}

TEST(SabreSwap, EmptyMappingStartsOnTheLargestComponent) {
    // Two components, 0-1 and 2-3-4-5; with three used qubits, each seed must start them all on
    // the second one.
    TranspilationParameter param = parameter({{0, 1}, {2, 3}, {3, 4}, {4, 5}});
    const SearchInput input({QGate(CNOT, {0, 1}, {}), QGate(CNOT, {1, 2}, {})});
    for (std::uint32_t seed = 0; seed < 5; ++seed) {
        Mapping mapping;
        const std::vector<QGate> routed = input.run(seeded_pass(seed), param.chip, mapping, "decay").gate_list();
        const Mapping initial = undo_swaps(routed, mapping);
        for (const int q : {0, 1, 2}) EXPECT_GE(initial.at(q), 2);
        expect_on_chip_edges(routed, param.chip);
    }
}

TEST(SabreSwap, DecayStepsAndResetsEveryFifthCountedSwap) {
    for (const double step : {0.001, -0.001}) {
        // Four qubits starting at 1.0, each step adding step to a value; tried with both a
        // positive and a negative step.
        SabreDecay decay(4, step);
        for (int swap = 1; swap <= 5; ++swap) {
            // Stepping qubits 1 and 2, then counting: after the k-th swap, qubit 1 holds 1 + k ×
            // step while qubit 0 is untouched.
            decay.step(1, 2);
            decay.count();
            EXPECT_DOUBLE_EQ(decay.values()[1], 1.0 + swap * step);
        }
        EXPECT_DOUBLE_EQ(decay.values()[0], 1.0);
        decay.step(2, 3);  // the sixth swap resets and steps nobody
        decay.count();
        EXPECT_EQ(decay.values(), std::vector<double>(4, 1.0));
        // The reset on the sixth step cleared the counter, and the count after it makes 1.
        EXPECT_EQ(decay.counter(), 1u);
        for (int swap = 7; swap <= 10; ++swap) {
            decay.step(0, 3);
            decay.count();
        }
        // Four more counted swaps on 0 and 3 give 1 + 4 × step; of(0, 1) is the larger of the two
        // values, so for the negative step it is qubit 1's 1.0.
        EXPECT_DOUBLE_EQ(decay.values()[0], 1.0 + 4 * step);
        EXPECT_DOUBLE_EQ(decay.of(0, 1), std::max(1.0, 1.0 + 4 * step));
        // The counter is back at 5 after swaps 7 to 10, so this step resets before stepping.
        decay.step(0, 3);  // the eleventh resets again
        EXPECT_EQ(decay.values(), std::vector<double>(4, 1.0));
        decay.step(0, 3);
        decay.reset();  // a fall-back resets too
        EXPECT_EQ(decay.values(), std::vector<double>(4, 1.0));
        // reset() clears the counter as well as the values.
        EXPECT_EQ(decay.counter(), 0u);
    }
}

TEST(SabreSwap, CostFunctionsByHand) {
    // Line 0-1-2-3-4; front pairs (0, 3) and (1, 4): partner 0<->3, 1<->4.
    const RoutingPass pass("default", 0);
    TranspilationParameter param = parameter(line(5));
    // d is the chip's distance table; partner maps each physical qubit to its front partner (-1
    // for none), and decay is a weight per physical qubit.
    const auto& d = param.chip.m_distances;
    const std::vector<int> partner{3, 4, -1, 0, 1};
    const std::vector<double> decay{1.0, 1.2, 1.0, 1.0, 1.0};
    // Swapping 0 and 1: 0-3 becomes 1-3 (2), 1-4 becomes 0-4 (4): 6 - 6 = 0.
    EXPECT_DOUBLE_EQ(pass.basic_cost_function(0, 1, d, partner, decay), 0.0);
    // Swapping 3 and 2: 0-3 becomes 0-2 (2), 1 unchanged: (2 - 3) x 1.0.
    EXPECT_DOUBLE_EQ(pass.basic_cost_function(3, 2, d, partner, decay), -1.0);
    // Swapping 1 and 2: 1-4 becomes 2-4: (2 - 3) x 1.2.
    EXPECT_DOUBLE_EQ(pass.basic_cost_function(1, 2, d, partner, decay), -1.2);

    std::vector<std::vector<int>> extended(6);
    extended[3] = {4};  // a lookahead gate between physical 3 and 4
    extended[4] = {3};
    // Front: (6 + (-1)) / 2; lookahead: 0.1 x (1 + (2 - 1)) / 1 for swapping 3 and 2.
    const double lookahead = pass.lookahead_cost_function(3, 2, 2, 1, 6, 1, d, partner, extended);
    EXPECT_DOUBLE_EQ(lookahead, 5.0 / 2 + 0.1 * 2.0);
    // Swapping 1 and 2 scales the lookahead cost by 1.2, the decay of qubit 1; qubit 2's decay is
    // 1.0.
    EXPECT_DOUBLE_EQ(pass.decay_cost_function(1, 2, 2, 1, 6, 1, d, partner, extended, decay),
                     1.2 * pass.lookahead_cost_function(1, 2, 2, 1, 6, 1, d, partner, extended));
    std::vector<double> values{2.0, 3.0};
    // Every value is set back to 1.0.
    pass.reset_qubit_decay(values);
    EXPECT_EQ(values, (std::vector<double>{1.0, 1.0}));
}

TEST(SabreSwap, ExtendedSetVisitsGatesAfterTheFront) {
    // Qubit 0 waits for gates with 2 and then 1; qubit 1 for a gate with 0.
    const RoutingPass pass("default", 0);
    TranspilationParameter param = parameter(line(4));
    const LayerLists layers{{{5, 2}, {6, 1}}, {{6, 0}}, {{5, 0}}};
    const std::vector<int> l2p{0, 3, 1};
    const std::vector<int> partner{3, -1, -1, 0};  // front pair on physical 0 and 3
    std::vector<std::vector<int>> extended(5);
    const std::uint64_t packed =
        pass.get_extended_set(layers, l2p, partner, param.chip.m_distances, extended, {0, 1, 2});
    // Visits: 0->2 (distance 1), 1->0 (3), then 0->1 (3): three visits, sum 7, half 3.
    EXPECT_EQ(packed >> 32, 3u);
    EXPECT_EQ(packed & 0xffffffffu, 3u);
    // extended holds, per physical qubit, the physical ends of the visited gates: physical 0 gets
    // 1 (logical 2) and 3 (logical 1) twice, and physical 3, where logical 1 sits, gets 0 twice.
    EXPECT_EQ(extended[0], (std::vector<int>{1, 3, 3}));
    EXPECT_EQ(extended[3], (std::vector<int>{0, 0}));
}

TEST(SabreSwap, CandidatesAreTheNeighboursOfEachFrontPartner) {
    const RoutingPass pass("default", 0);
    TranspilationParameter param = parameter(line(4));
    std::vector<ScoredSWAP> candidates;
    pass.get_gate_swap_candidate_list({2, -1, 0, -1}, param.chip.m_adj_mat, candidates);
    std::vector<std::pair<int, int>> pairs;
    for (const ScoredSWAP& c : candidates) pairs.emplace_back(c.first, c.second);
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{2, 1}, {2, 3}, {0, 1}}));
}

TEST(SabreSwap, PredecessorsAreTheOneQubitGatesBeforeEachTwoQubitGate) {
    // Each entry lists one gate's qubits. A two-qubit gate collects the one-qubit gates since the
    // previous two-qubit gate on either of its qubits, first qubit's before second's: gate 3 gets
    // 0 and 2 from qubit 0, then 1 from qubit 1, and gate 7 gets 5 and 6. The empty entry 4 and
    // the trailing gate 8 collect nothing.
    const auto map = get_precessor_single_gates_map({{0}, {1}, {0}, {0, 1}, {}, {1}, {2}, {1, 2}, {0}});
    EXPECT_EQ(map, (std::vector<std::vector<size_t>>{{}, {}, {}, {0, 2, 1}, {}, {}, {}, {5, 6}, {}}));
}

TEST(SabreSwap, ShortestPathOverNeighbours) {
    TranspilationParameter param = parameter({{0, 1}, {1, 2}, {2, 3}, {0, 4}, {4, 3}, {5, 6}});
    // 0 reaches 3 in two steps through 4, shorter than 0-1-2-3; a vertex's path to itself is just
    // that vertex, and an unreachable or negative end gives an empty path.
    EXPECT_EQ(shortest_path(param.chip.m_distances, 0, 3), (std::vector<int>{0, 4, 3}));
    EXPECT_EQ(shortest_path(param.chip.m_distances, 1, 1), (std::vector<int>{1}));
    EXPECT_TRUE(shortest_path(param.chip.m_distances, 0, 6).empty());
    EXPECT_TRUE(shortest_path(param.chip.m_distances, 0, -1).empty());
    // A SWAP gate on targets 4 and 2, in that order, with no controls or parameters.
    const QGate swap = make_swap_gate(4, 2);
    EXPECT_EQ(swap.gate_type(), SWAP);
    EXPECT_EQ(swap.m_targets, (std::vector<size_t>{4, 2}));
    EXPECT_TRUE(swap.m_controls.empty() && swap.m_parameters.empty());
}

TEST(SabreSwap, FallBackWithoutAPathThrows) {
    // A distance table with no chain of neighbours between 1 and 2, though
    // it calls 0 and 3 reachable: the stuck search finds no path to walk.
    TranspilationParameter param = parameter(line(4));
    // The distance from 1 to 2 is raised from 1 to 2, so the table no longer links them as
    // neighbours, while 0 and 3 stay 3 apart.
    param.chip.m_distances[1][2] = param.chip.m_distances[2][1] = 2;
    const SearchInput input({QGate(CNOT, {0, 1}, {})});
    Mapping mapping{{0, 0}, {1, 3}};
    expect_throw_with<std::runtime_error>([&] { input.run(seeded_pass(3), param.chip, mapping, "basic"); },
                                          "RoutingPass: no path joins physical qubits 3 and 0 of a two-qubit gate.");
}
