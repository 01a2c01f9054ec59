/*
 * Tests the routing pass end to end, along with TrialRace. Random circuits are routed on six chip
 * shapes with the basic, lookahead and decay heuristics, both with and without a given layout.
 * Each result goes through the support header's checks: every two-qubit gate sits on a chip edge,
 * the final layout maps onto the chip, the action on a random state is the same, and the gates per
 * wire match once SWAPs are undone. Smaller cases pin fixed-seed repeatability, skipping,
 * relabelling of an already mapped DAG, barrier removal, exact error messages, layer lists and
 * remap_qgate. The race tests cover winning, cancellation and failing trials.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "RoutingTestSupport.h"
#include "TestSupport.h"
#include "Transpiler/RoutingPass.h"
#include "Transpiler/TrialRace.h"

using namespace Vexil3;
using namespace routing_test;

namespace {

// One chip shape from chip_topologies, paired with the number of logical qubits the random
// circuits on it use; for example the 3 by 3 grid gets 9 and heavy-hex gets 6.
struct Chip {
    const char* name;
    Topology topology;
    size_t qubits;  // circuit width
};

// Built once on first call as a function-local static and returned by reference, so every test
// loop walks the same six chips in this order.
const std::vector<Chip>& chips() {
    static const std::vector<Chip> table{
        {"line", line(10), 10},          {"grid", grid(3, 3), 9},     {"ring", ring(10), 10},
        {"all-to-all", all_to_all(10), 10}, {"heavy-hex", heavy_hex(), 6}, {"gapped", gapped_line(), 10},
    };
    return table;
}

// Heuristic names handed to parameter(); the first test routes each chip once per name.
const std::vector<std::string> kMethods{"basic", "lookahead", "decay"};

// A random placement of qubits 0 .. n-1 on distinct chip vertices among
// the first n + 2 of the largest component (kept close, so that few wires
// take part).
Mapping random_mapping(const DAG& chip, size_t n, std::mt19937& rng) {
    const auto& component = chip.m_largest_component;
    // Copies at most n + 2 leading vertices of the component; vertices[q] below needs at least n
    // of them, so the component must hold n or more vertices.
    std::vector<int> vertices(component.begin(), component.begin() + std::min(component.size(), n + 2));
    std::shuffle(vertices.begin(), vertices.end(), rng);
    Mapping mapping;
    // Logical q takes the q-th shuffled vertex, so the n positions are distinct and up to two of
    // the copied vertices stay free.
    for (size_t q = 0; q < n; ++q) mapping[int(q)] = vertices[q];
    return mapping;
}

// A routing result in logical terms for the checks: the emitted gates, the layout before them and
// the layout after them.
struct Routed {
    std::vector<QGate> gates;
    Mapping initial, final_mapping;
};

Routed route(const RoutingPass& pass, const std::vector<QGate>& input, const TranspilationParameter& param,
             const Mapping& given = {}) {
    DAGQCircuit dag = dag_of(input, given);
    pass.operate(dag, param);
    // After operate, the DAG's m_init_mapping is read as the final layout, the one the SWAPs in
    // the gate list lead to.
    Routed routed{dag.gate_list(), {}, dag.m_init_mapping};
    // The initial layout is derived by undoing SWAPs from the final one rather than read from the
    // pass, so a layout change with no matching SWAP shows up as a mismatch in the checks.
    routed.initial = undo_swaps(routed.gates, routed.final_mapping);
    return routed;
}

// Every property a routed circuit must have.
void expect_valid(const std::vector<QGate>& input, const Routed& routed, const DAG& chip, unsigned seed) {
    expect_on_chip_edges(routed.gates, chip);
    expect_onto_chip(routed.final_mapping, chip);
    expect_same_action(input, routed.gates, routed.initial, routed.final_mapping, seed);
    // wires() leaves barriers out, so this holds even though routed circuits drop them.
    EXPECT_EQ(wires(deroute(routed.gates, routed.initial)), wires(input));
}

}  // namespace

TEST(RoutingPass, RoutedCircuitsAreCorrectOnEveryChipAndHeuristic) {
    const RoutingPass pass("default", 0);
    std::mt19937 rng(17);
    for (const Chip& chip : chips()) {
        for (const std::string& method : kMethods) {
            // Labels any failure with the chip and heuristic it came from.
            SCOPED_TRACE(std::string(chip.name) + " " + method);
            const TranspilationParameter param = parameter(chip.topology, method);
            // Sixty gates that may include two-qubit barriers, spread over the chip's circuit
            // width.
            const std::vector<QGate> input = random_gates(rng, chip.qubits, 60, true);

            // No mapping is given, so the pass picks the layout itself.
            const Routed raced = route(pass, input, param);
            // rng() seeds the random state used by expect_same_action, so each case is compared on
            // a fresh state.
            expect_valid(input, raced, param.chip, rng());

            const Mapping given = random_mapping(param.chip, chip.qubits, rng);
            const Routed from_given = route(pass, input, param, given);
            expect_valid(input, from_given, param.chip, rng());
            // A given layout must survive as the start: each logical qubit it names sits on the
            // same vertex before the first routed gate.
            for (const auto& [logical, physical] : given) EXPECT_EQ(from_given.initial.at(logical), physical);
        }
    }
}

// A 5 by 5 grid can bring up to 25 wires into play, more than the 18 that expect_same_action
// simulates, so only wires and edges are checked on these 10000-gate circuits, once with a chosen
// layout and once with a given one.
TEST(RoutingPass, DeRoutingLargeCircuitsGivesBackEveryWire) {
    const RoutingPass pass("default", 0);
    std::mt19937 rng(5);
    const TranspilationParameter param = parameter(grid(5, 5));
    for (const bool given : {false, true}) {
        const std::vector<QGate> input = random_gates(rng, 20, 10000, true);
        const Routed routed = route(pass, input, param, given ? random_mapping(param.chip, 20, rng) : Mapping{});
        EXPECT_EQ(wires(deroute(routed.gates, routed.initial)), wires(input));
        expect_on_chip_edges(routed.gates, param.chip);
    }
}

// The same pass and input are routed 100 times with no fixed seed, and every run is checked, since
// unseeded runs need not route alike.
TEST(RoutingPass, HundredRacingRunsAreAllValid) {
    const RoutingPass pass("default", 0);
    std::mt19937 rng(3);
    const TranspilationParameter param = parameter(heavy_hex(), "decay");
    const std::vector<QGate> input = random_gates(rng, 6, 40);
    for (int run = 0; run < 100; ++run) {
        const Routed routed = route(pass, input, param);
        expect_on_chip_edges(routed.gates, param.chip);
        expect_onto_chip(routed.final_mapping, param.chip);
        EXPECT_EQ(wires(deroute(routed.gates, routed.initial)), wires(input));
        // Stops at the first failing run so that one fault is not reported a hundred times.
        if (HasFailure()) break;
    }
}

TEST(RoutingPass, FixedSeedRoutesTheSameWayEachTime) {
    RoutingPass pass("default", 0);
    // With seed 11 fixed, routing the same input twice must give identical wires and the same
    // final layout.
    pass.fix_seed(11);
    std::mt19937 rng(8);
    const TranspilationParameter param = parameter(grid(4, 4), "lookahead");
    const std::vector<QGate> input = random_gates(rng, 12, 200);
    const Routed first = route(pass, input, param), second = route(pass, input, param);
    EXPECT_EQ(wires(first.gates), wires(second.gates));
    EXPECT_EQ(first.final_mapping, second.final_mapping);
}

TEST(RoutingPass, SkipLeavesTheDagAlone) {
    RoutingPass pass("default", 0);
    // With m_skip set, even a three-qubit Toffoli (which the Errors test shows is otherwise
    // refused) passes through untouched, and no layout is written.
    pass.m_skip = true;
    DAGQCircuit dag = dag_of({QGate(TOFFOLI, {0, 1, 2}, {})});
    pass.operate(dag, parameter({}));
    EXPECT_EQ(dag.get_num_gates(), 1u);
    EXPECT_TRUE(dag.m_init_mapping.empty());
}

TEST(RoutingPass, MappedDagIsOnlyRelabelled) {
    const RoutingPass pass("default", 0);
    const std::vector<QGate> input{QGate(CNOT, {0, 1}, {}), QGate(BARRIER, {0, 1, 2}, {}), QGate(H, {2}, {}),
                                   QGate(CZ, {1, 2}, {})};
    DAGQCircuit dag = dag_of(input, {{0, 4}, {1, 3}, {2, 2}});
    // m_is_mapped marks the circuit as already placed: the pass only renames qubits through the
    // mapping (0 to 4, 1 to 3, 2 to 2), adds no SWAP, keeps the barrier, and leaves both the
    // mapping and the flag as they were.
    dag.m_is_mapped = true;
    pass.operate(dag, parameter(line(5)));
    const std::vector<QGate> routed = dag.gate_list();
    ASSERT_EQ(routed.size(), input.size());
    // CNOT on 0, 1 becomes 4, 3 and CZ on 1, 2 becomes 3, 2; both pairs are edges of line(5).
    EXPECT_EQ(routed[0].qubits(), (std::vector<size_t>{4, 3}));
    EXPECT_EQ(routed[1].gate_type(), BARRIER);
    EXPECT_EQ(routed[1].qubits(), (std::vector<size_t>{4, 3, 2}));
    EXPECT_EQ(routed[3].qubits(), (std::vector<size_t>{3, 2}));
    EXPECT_EQ(dag.m_init_mapping, (Mapping{{0, 4}, {1, 3}, {2, 2}}));
    EXPECT_TRUE(dag.m_is_mapped);
}

TEST(RoutingPass, RoutedCircuitsDropBarriers) {
    const RoutingPass pass("default", 0);
    const std::vector<QGate> input{QGate(H, {0}, {}), QGate(BARRIER, {0, 1, 2}, {}), QGate(CNOT, {0, 2}, {})};
    // Checked once with the pass choosing the layout and once with the identity layout on line(3).
    for (const Mapping& given : {Mapping{}, Mapping{{0, 0}, {1, 1}, {2, 2}}}) {
        const Routed routed = route(pass, input, parameter(line(3)), given);
        for (const QGate& gate : routed.gates) EXPECT_NE(gate.gate_type(), BARRIER);
        // The non-SWAP gates left are the H and the CNOT: the barrier is gone, however many SWAPs
        // the CNOT on 0 and 2 needs.
        EXPECT_EQ(routed.gates.size() - swap_count(routed.gates), 2u);
    }
}

TEST(RoutingPass, OneQubitCircuitKeepsItsGatesInOrder) {
    RoutingPass pass("default", 0);
    pass.fix_seed(1);
    const std::vector<QGate> input{QGate(H, {1}, {}), QGate(X, {0}, {}), QGate(RZ, {1}, {0.5})};
    // Only one-qubit gates, with logical 1 on vertex 0 and logical 0 on vertex 2; each gate is
    // renamed in place, their order is kept, and no SWAP appears.
    const Routed routed = route(pass, input, parameter(line(3)), {{0, 2}, {1, 0}});
    ASSERT_EQ(routed.gates.size(), 3u);
    EXPECT_EQ(describe(routed.gates[0]), describe(QGate(H, {0}, {})));
    EXPECT_EQ(describe(routed.gates[1]), describe(QGate(X, {2}, {})));
    EXPECT_EQ(describe(routed.gates[2]), describe(QGate(RZ, {0}, {0.5})));
    // Vertex 1 is free and takes the first spare label, 2.
    EXPECT_EQ(routed.final_mapping, (Mapping{{0, 2}, {1, 0}, {2, 1}}));
}

TEST(RoutingPass, Errors) {
    const RoutingPass pass("default", 0);
    // Two separate three-vertex lines, 0-1-2 and 3-4-5, so vertices 0 and 4 are not connected.
    const TranspilationParameter two_lines = parameter({{0, 1}, {1, 2}, {3, 4}, {4, 5}});
    struct Case {
        std::vector<QGate> gates;
        Mapping mapping;
        std::string message;
    };
    const std::vector<QGate> bell{QGate(H, {0}, {}), QGate(CNOT, {0, 1}, {})};
    const std::vector<Case> cases{
        {{QGate(CNOT, {0, 1}, {}), QGate(CNOT, {2, 3}, {})}, {}, "Your circuit contains 4 qubits that exceed the topology's range 3"},
        {{QGate(TOFFOLI, {0, 1, 2}, {})}, {}, "You must send single/double quantum gates into this pass"},
        // Gates refuse a repeated qubit when built; one written into a gate's
        // fields afterwards still meets the pass's own check.
        {{[] {
              QGate repeated(CNOT, {0, 1}, {});
              repeated.m_targets = {1, 1};
              return repeated;
          }()},
         {},
         "RoutingPass: a two-qubit gate acts twice on qubit 1."},
        {bell, {{0, 0}, {1, 0}}, "RoutingPass: the initial mapping places qubits 0 and 1 both on qubit 0."},
        {bell, {{0, 0}}, "RoutingPass: the initial mapping does not place qubit 1."},
        {bell, {{0, 0}, {1, 9}}, "RoutingPass: the initial mapping places qubit 1 on 9, which is not a qubit of the chip."},
        {bell, {{0, 0}, {1, 1}, {-2, 3}}, "RoutingPass: the initial mapping names the negative qubit -2."},
        {bell, {{0, 0}, {1, 4}},
         "RoutingPass: the initial mapping places qubits 0 and 1 of a two-qubit gate on unconnected qubits 0 and 4."},
    };
    // Each bad case must throw its exact message and leave the DAG's gates and mapping as they
    // were.
    for (const Case& c : cases) {
        DAGQCircuit dag = dag_of(c.gates, c.mapping);
        expect_throw_with<std::runtime_error>([&] { pass.operate(dag, two_lines); }, c.message);
        EXPECT_EQ(dag.get_num_gates(), c.gates.size());
        EXPECT_EQ(dag.m_init_mapping, c.mapping);
    }
    // A three-qubit barrier is not refused like the Toffoli: it is dropped, leaving only the CNOT
    // besides any SWAPs.
    DAGQCircuit barrier = dag_of({QGate(BARRIER, {0, 1, 2}, {}), QGate(CNOT, {0, 1}, {})});
    pass.operate(barrier, two_lines);
    EXPECT_EQ(barrier.get_num_gates() - swap_count(barrier.gate_list()), 1u);
    // An empty QCircuit sent through the deprecated overload is refused with this message.
    expect_throw_with<std::runtime_error>(
        [&] { pass.operate(QCircuit(), two_lines); },
        "RoutingPass::operate(const QCircuit& circuit, const TranspilationParameter& param): this function is "
        "deprecated");
}

TEST(RoutingPass, LayerListsPerQubit) {
    const RoutingPass pass("default", 0);
    // Records are {first qubit, second qubit, gate index}. The result has one list per qubit up to
    // the highest, 3, each holding (gate index, other qubit) in record order: qubit 3 sees gate 1
    // with 0, then gate 4 with 1, and qubit 2 gets an empty list.
    const LayerLists layers = pass.get_q2_gates_layers_list({{0, 3, 1}, {3, 1, 4}});
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[0], (std::list<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(layers[1], (std::list<std::pair<int, int>>{{4, 3}}));
    EXPECT_TRUE(layers[2].empty());
    EXPECT_EQ(layers[3], (std::list<std::pair<int, int>>{{1, 0}, {4, 1}}));
}

TEST(RoutingPass, RemapRelabelsTargetsAndControlsInTheTable) {
    const QGate gate(RY, {1}, {0, 7}, {0.3});
    // The table is indexed by old qubit: target 1 becomes table[1] = 2, control 0 becomes table[0]
    // = 5, and control 7, past the table's end, stays 7; parameters are copied unchanged.
    const QGate remapped = remap_qgate(gate, {5, 2});
    EXPECT_EQ(remapped.m_targets, (std::vector<size_t>{2}));
    EXPECT_EQ(remapped.m_controls, (std::vector<size_t>{5, 7}));
    EXPECT_EQ(remapped.m_parameters, gate.m_parameters);
}

// ---- the race of trials ------------------------------------------------------

TEST(TrialRace, FirstOfferWinsAndCancelsTheOthers) {
    // Three trials; the second argument of run is the sequential switch named in the next test,
    // true here.
    TrialRace<int> race(3);
    // Only trial 1 offers a value, so it wins with 10 and the returned winner index is 1.
    const auto [result, winner] = race.run(
        [&](size_t i) {
            if (i == 1) race.offer(i, 10);
        },
        true);
    EXPECT_EQ(result, 10);
    EXPECT_EQ(winner, 1u);
    // The losers' cancel flags are raised and the winner's stays down; an offer made after the
    // race is decided is refused with false.
    EXPECT_TRUE(race.cancel_flag(0).load() && race.cancel_flag(2).load());
    EXPECT_FALSE(race.cancel_flag(1).load());
    EXPECT_FALSE(race.offer(2, 20));
}

TEST(TrialRace, AFailingTrialLosesToOneThatFinishes) {
    for (const bool sequential : {true, false}) {
        // Trial 0 throws, yet the race goes on and trial 1's offer wins, in both sequential and
        // parallel mode.
        TrialRace<int> race(2);
        const auto [result, winner] = race.run(
            [&](size_t i) {
                if (i == 0) throw std::runtime_error("trial 0 failed");
                race.offer(i, 7);
            },
            sequential);
        EXPECT_EQ(result, 7);
        EXPECT_EQ(winner, 1u);
    }
}

TEST(TrialRace, WhenEveryTrialFailsTheFirstErrorReachesTheCaller) {
    for (const bool sequential : {true, false}) {
        // When no trial offers, run rethrows; the message expected in both modes is trial 0's,
        // even in parallel mode, where trial 1 may throw first.
        TrialRace<int> race(2);
        expect_throw_with<std::runtime_error>(
            [&] { race.run([](size_t i) { throw std::runtime_error("trial " + std::to_string(i)); }, sequential); },
            "trial 0");
    }
}
