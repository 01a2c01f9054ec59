/*
 * Tests the default pass list and the public transpile entry points as a whole. They check the
 * five-pass pipeline order over shared pass objects, which methods each optimisation level picks,
 * and the exact error texts for bad bases and initial mappings. Across chip shapes and levels they
 * also check that gates land on chip edges and that outcome distributions stay the same. Without a
 * chip, the unitary must stay equal up to phase. Concurrent runs each build their own Transpiler.
 */
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "PipelineTestSupport.h"
#include "SynthesisTestSupport.h"
#include "Transpiler/DefaultTranspilationPasses.h"
#include "Transpiler/Transpiler.h"

namespace {

using namespace Vexil3;
using namespace pipeline_test;
using Mapping = std::unordered_map<int, int>;

// Two calls must return references to the same objects: init, optimisation "pre", layout, routing,
// then optimisation "post".
TEST(DefaultTranspilationPasses, PipelineOrderOverSharedObjects) {
    const auto first = DefaultTranspilationPasses::get_transpilation_passes();
    const auto second = DefaultTranspilationPasses::get_transpilation_passes();
    ASSERT_EQ(first.size(), 5u);
    const std::vector<const std::type_info*> types{&typeid(InitPass), &typeid(OptimizationPass), &typeid(LayoutPass),
                                                   &typeid(RoutingPass), &typeid(OptimizationPass)};
    for (size_t k = 0; k < first.size(); ++k) {
        // typeid on the referenced pass gives its dynamic type, so a base-class reference still
        // shows its concrete class.
        EXPECT_EQ(typeid(first[k].get()), *types[k]) << k;
        EXPECT_EQ(&first[k].get(), &second[k].get()) << k;
    }
    EXPECT_EQ(first[1].get().name(), "pre");
    EXPECT_EQ(first[4].get().name(), "post");
}

// Slot 2 is "default" at levels 0 and 1 and "decay" at 2, 3 and -1; at level 2 every other slot
// stays "default".
TEST(Transpiler, LevelMethodsRouteByDecayFromLevelTwoAndBelowZero) {
    for (const int level : {0, 1}) EXPECT_EQ(level_methods(level)[2], "default") << level;
    for (const int level : {2, 3, -1}) EXPECT_EQ(level_methods(level)[2], "decay") << level;
    for (const int k : {0, 1, 3, 4, 5}) EXPECT_EQ(level_methods(2)[size_t(k)], "default");
}

// Texts are compared exactly, doubled spaces included; prog uses qubits 0 to 2, so a two-entry
// mapping fails the size check, physical 9 is off the chip and logical 3 is not in the program.
TEST(Transpiler, InputErrorsCarryTheirTexts) {
    QProg prog;
    prog.append(QGate(CNOT, {0, 1}, {})).append(QGate(H, {2}, {}));
    QProg single;
    single.append(QGate(H, {0}, {}));
    const Topology chip = line(4);
    Transpiler transpiler;
    ChipBackend backend;
    backend.chip_topology = chip;
    const struct {
        std::function<QProg()> call;
        std::string text;
    } cases[] = {
        {[&] { return transpiler.transpile(prog, chip, {}, 2, {"CNOT", "U33"}); },
         "U33 not supported by the basic_gates"},
        {[&] { return transpiler.transpile(prog, chip, {{0, 0}, {1, 1}}, 2, {}); },
         "Error: init_mapping.size() != prog.qubits_num()"},
        {[&] { return transpiler.transpile(prog, chip, {{0, 0}, {1, 1}, {2, 9}}, 2, {}); },
         "The physical qubit 9 in init_mapping  are not in the chip_topology"},
        {[&] { return transpiler.transpile(prog, chip, {{0, 0}, {1, 1}, {3, 2}}, 2, {}); },
         "The logic qubit 3 in init_mapping are not in the prog"},
        {[&] { return transpiler.transpile(single, Topology{}, {{0, 4}}, 2, {}); },
         "The physical qubit 4 in init_mapping  are not in the chip_topology"},
        {[&] { return transpiler.transpile(prog, backend, {{0, 0}, {1, 1}, {2, 7}}, 2); },
         "The qubits in init_mapping  are not in the chip_topology"},
        {[&] { return transpiler.transpile(prog, ChipBackend{}, {{0, 0}, {1, 1}, {2, 2}}, 2); },
         "The qubits in init_mapping  are not in the chip_topology"},
    };
    // Each case must throw, and the thrown text must match.
    for (const auto& c : cases) EXPECT_EQ(error_of(c.call), c.text);
}

TEST(Transpiler, GivenMappingPlacesTheFirstLayer) {
    QProg prog;
    prog.append(QGate(CNOT, {0, 1}, {})).append(QMeasure(Qubit{0}, CBit{0, 0})).append(QMeasure(Qubit{1}, CBit{0, 1}));
    // Mapping 0 to 2 and 1 to 3 puts the CNOT on physical qubits 2 and 3 already, so exactly one
    // gate comes out with no added swaps.
    const QProg out = Transpiler().transpile(prog, line(4), {{0, 2}, {1, 3}}, 1, {});
    const FlatProgram result = flat(out);
    ASSERT_EQ(result.gates.size(), 1u);
    EXPECT_EQ(result.gates[0].qubits(), (std::vector<size_t>{2, 3}));
    expect_same_distribution(outcome_distribution(out), outcome_distribution(prog));
}

// The simulator's call: no chip, no mapping, level 2, no basis.
TEST(Transpiler, WithoutChipKeepsQubitsMeasurementsAndUnitary) {
    // A fixed seed keeps the random programs the same on every run.
    std::mt19937 rng(19);
    for (const size_t n : {2u, 3u, 5u})
        for (const int level : {0, 1, 2}) {
            QProg prog = random_program(rng, n, 30, false);
            // Classical bit 3 differs from the measured qubit 0, so the test sees that the bit
            // index is kept, not rebuilt from the qubit.
            const QProg measured = QProg(prog).append(QMeasure(Qubit{0}, CBit{0, 3}));
            const QProg out = Transpiler().transpile(measured, {}, {}, level, {});
            const FlatProgram result = flat(out);
            for (const QGate& gate : result.gates) {
                // Without a chip no gate may exceed two qubits, and no qubit index may reach n.
                ASSERT_LE(gate.qubits().size(), 2u) << gate.name();
                for (const size_t q : gate.qubits()) EXPECT_LT(q, n);
            }
            ASSERT_EQ(result.measures.size(), 1u);
            EXPECT_EQ(result.measures[0].get_cbit().index, 3u);
            // The output gates must give the input's unitary up to a global phase, within 1e-8.
            EXPECT_LT(synth_test::distance_up_to_phase(circuit_test::unitary_of(result.gates, n),
                                                           circuit_test::unitary_of(flat(prog).gates, n)),
                      1e-8)
                << n << " qubits, level " << level;
        }
}

TEST(Transpiler, OnEveryTopologyGatesLieOnEdgesAndOutcomesStay) {
    const std::vector<std::pair<std::string, Topology>> chips{
        {"line", line(6)}, {"grid", grid(3, 3)}, {"heavy-hex", heavy_hex()}, {"all-to-all", all_to_all(5)}};
    std::mt19937 rng(7);
    for (const auto& [name, chip] : chips)
        for (const int level : {0, 1, 2}) {
            const QProg prog = random_program(rng, 5, 25, true);
            const QProg out = Transpiler().transpile(prog, chip, {}, level, {});
            expect_on_edges(flat(out).gates, chip);
            expect_same_distribution(outcome_distribution(out), outcome_distribution(prog));
            // One failure message names the chip and level, since the loop keeps going after a
            // failed expectation.
            if (HasFailure()) FAIL() << name << " level " << level;
        }
}

TEST(Transpiler, EightThreadsWithAndWithoutChip) {
    std::mt19937 rng(8);
    std::vector<QProg> programs;
    for (int k = 0; k < 8; ++k) programs.push_back(random_program(rng, 4, 20, true));
    std::vector<std::future<QProg>> results;
    for (int k = 0; k < 8; ++k)
        results.push_back(std::async(std::launch::async, [&, k] {
            // Odd tasks map onto grid(2, 3); even ones run without a chip.
            return Transpiler().transpile(programs[size_t(k)], k % 2 ? grid(2, 3) : Topology{}, {}, 2, {});
        }));
    for (int k = 0; k < 8; ++k) {
        // get blocks until the task ends and rethrows any exception it threw.
        const QProg out = results[size_t(k)].get();
        if (k % 2) expect_on_edges(flat(out).gates, grid(2, 3));
        expect_same_distribution(outcome_distribution(out), outcome_distribution(programs[size_t(k)]));
    }
}

TEST(RoutingPass, ChipWithoutVertexLeavesTheDagAlone) {
    RoutingPass pass("default", 1);
    DAGQCircuit dag;
    dag.add_vertex(QGate(CNOT, {0, 5}, {}));
    // With an empty topology the routing pass must leave the CNOT on 0 and 5 as it is, although no
    // chip holds those qubits.
    pass.operate(dag, routing_test::parameter({}));
    ASSERT_EQ(dag.gate_list().size(), 1u);
    EXPECT_EQ(dag.gate_list()[0].qubits(), (std::vector<size_t>{0, 5}));
}

}  // namespace
