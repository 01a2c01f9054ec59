// The program builder: its checks, its blocks and the gates its composite
// recipes append.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "Compiler/QProgNodeCollector.h"
#include "TestSupport.h"

using namespace Vexil3;
using VexilCompiler::QProgNodeCollector;
using Qubits = std::vector<size_t>;
using Params = std::vector<double>;

namespace {

constexpr double kPi = 3.141592653589793;
// Tests append the inner error's message with no separator, as in kFailed + "vector".
const std::string kFailed = "BuildQProg | QProgNodeCollector | add_qgate | failed to create qgate";

// One expected gate; every field is compared with exact equality, parameters included.
struct Expected {
    GateType type;
    Qubits targets;
    Qubits controls;
    Params parameters;
};

// std::get<QGate> throws bad_variant_access on a non-gate node, so this suits only builders that
// added gates alone.
std::vector<QGate> gates(QProgNodeCollector& collector) {
    std::vector<QGate> list;
    for (const QProgNode& node : collector.get_nodes()) list.push_back(std::get<QGate>(node));
    return list;
}

void expect_gates(const std::vector<QGate>& actual, const std::vector<Expected>& expected, const std::string& what) {
    // Sizes are asserted first so the loop never indexes past either list.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].gate_type(), expected[i].type) << what << " gate " << i;
        EXPECT_EQ(actual[i].target_qubits(), expected[i].targets) << what << " gate " << i;
        EXPECT_EQ(actual[i].control_qubits(), expected[i].controls) << what << " gate " << i;
        EXPECT_EQ(actual[i].parameters(), expected[i].parameters) << what << " gate " << i;
    }
}

// Sets both register sizes up front, because index checks in add_qgate and add_measure_literal
// compare against these totals.
struct Collector : QProgNodeCollector {
    explicit Collector(size_t qubits, size_t cbits = 0) {
        set_qbit_total(qubits);
        set_cbit_total(cbits);
    }
};

}  // namespace

TEST(ProgramBuilder, RecipeGateLists) {
    // Distinct angles, so a parameter placed in the wrong slot shows up in the comparison.
    const double t = 0.3, f = 0.7, l = -0.2;
    struct Case {
        const char* key;
        Qubits qubits;
        Params params;
        std::vector<Expected> gates;
    };
    // Extra qubits are ignored (SX and H use only qubit 3, CS only 0 and 1), and so are extra
    // parameters (Sdg, id). For R with t=0.3 and f=0.7, the U3 angles are 0.3, 0.7 - pi/2 and pi/2
    // - 0.7. IDLE's 2.9 is stored as 2.0.
    const Case cases[] = {
        {"SX", {3, 5}, {}, {{P, {3}, {}, {-kPi / 2}}, {H, {3}, {}, {}}, {P, {3}, {}, {-kPi / 2}}}},
        {"sxdg", {2}, {}, {{S, {2}, {}, {}}, {H, {2}, {}, {}}, {S, {2}, {}, {}}}},
        {"V", {4}, {}, {{P, {4}, {}, {-kPi / 2}}, {H, {4}, {}, {}}}},
        {"W", {4}, {}, {{H, {4}, {}, {}}, {S, {4}, {}, {}}}},
        {"DCX", {0, 1}, {}, {{CNOT, {0, 1}, {}, {}}, {CNOT, {1, 0}, {}, {}}}},
        {"CS", {0, 1, 2}, {}, {{CP, {0, 1}, {}, {kPi / 2}}}},
        {"CSdg", {0, 1}, {}, {{CP, {0, 1}, {}, {-kPi / 2}}}},
        {"CSX", {0, 1}, {}, {{H, {1}, {}, {}}, {CP, {0, 1}, {}, {kPi / 2}}, {H, {1}, {}, {}}}},
        {"R", {2}, {t, f}, {{U3, {2}, {}, {t, f + (-kPi / 2), kPi / 2 - f}}}},
        {"ECR", {0, 1}, {}, {{RZX, {0, 1}, {}, {kPi / 4}}, {X, {0}, {}, {}}, {RZX, {0, 1}, {}, {-kPi / 4}}}},
        {"CY", {0, 1}, {}, {{P, {1}, {}, {-kPi / 2}}, {CNOT, {0, 1}, {}, {}}, {S, {1}, {}, {}}}},
        {"cu3", {0, 1}, {t, f, l},
         {{P, {0}, {}, {(l + f) * 0.5}},
          {P, {1}, {}, {(l - f) * 0.5}},
          {CNOT, {0, 1}, {}, {}},
          {U3, {1}, {}, {t * (-0.5), 0, (f + l) * (-0.5)}},
          {CNOT, {0, 1}, {}, {}},
          {U3, {1}, {}, {t * 0.5, f, 0}}}},
        {"Tdg", {7}, {}, {{P, {7}, {}, {-kPi / 4}}}},
        {"Sdg", {7}, {1.0, 2.0}, {{P, {7}, {}, {-kPi / 2}}}},
        {"id", {1}, {5.0}, {{I, {1}, {}, {}}}},
        {"IDLE", {1}, {2.9}, {{IDLE, {1}, {}, {2.0}}}},
        {"cr", {1, 0}, {t}, {{CP, {1, 0}, {}, {t}}}},
        {"crx", {0, 1}, {t}, {{RX, {1}, {0}, {t}}}},
        {"RPhi", {0}, {t, f}, {{RPHI, {0}, {}, {t, f}}}},
        {"ccx", {0, 1, 2}, {}, {{X, {2}, {0, 1}, {}}}},
        {"H", {3, 5}, {}, {{H, {3}, {}, {}}}},
    };
    for (const Case& c : cases) {
        // A fresh collector per case, so gate lists do not pile up across keys.
        Collector collector(8);
        collector.add_qgate(c.key, c.qubits, c.params);
        expect_gates(gates(collector), c.gates, c.key);
    }
}

TEST(ProgramBuilder, RecipeGateCounts) {
    // Only the length of each longer recipe is pinned, not its gates.
    const std::pair<const char*, size_t> cases[] = {{"CH", 11}, {"XXMinusYY", 18}, {"xx_plus_yy", 18},
                                                    {"RCCX", 9}, {"RC3X", 18},      {"C3SQRTX", 27},
                                                    {"C3X", 31}, {"C4X", 95}};
    for (const auto& [key, count] : cases) {
        Collector collector(5);
        // Five qubits and two parameters suffice for every key in the list; each recipe takes what
        // it needs.
        collector.add_qgate(key, {0, 1, 2, 3, 4}, {0.3, 0.7});
        EXPECT_EQ(collector.get_nodes().size(), count) << key;
    }
}

TEST(ProgramBuilder, ShortListsAreRefusedBeforeAnyGate) {
    const std::pair<const char*, Qubits> short_qubits[] = {
        {"CS", {4}}, {"C4X", {0, 1, 2, 3}}, {"SX", {}}, {"ECR", {0}}, {"H", {}}, {"TOFFOLI", {0, 1}}};
    for (const auto& [key, qubits] : short_qubits) {
        Collector collector(5);
        // Stderr is captured and discarded to keep the refusal output out of the test log.
        testing::internal::CaptureStderr();
        EXPECT_THROW(collector.add_qgate(key, qubits, {0.1, 0.2, 0.3, 0.4}), std::runtime_error) << key;
        testing::internal::GetCapturedStderr();
        // The length check runs before any step, so a refused call appends nothing.
        EXPECT_TRUE(collector.get_nodes().empty()) << key;
    }
    Collector collector(5);
    // R needs two parameters and CU3 three; the failure surfaces through the generic
    // failed-to-create prefix.
    expect_throw_with<std::runtime_error>([&] { collector.add_qgate("R", {2}, {0.5}); }, kFailed + "vector");
    expect_throw_with<std::runtime_error>([&] { collector.add_qgate("CU3", {0, 1}, {0.1, 0.2}); },
                                          kFailed + "vector");
    EXPECT_TRUE(collector.get_nodes().empty());
}

TEST(ProgramBuilder, FailingStepKeepsEarlierGatesOfItsRecipe) {
    Collector collector(3);
    // CCZ's first step, an H on qubit 0, is appended before the step that repeats qubit 0 fails,
    // and it is not rolled back.
    expect_throw_with<std::runtime_error>([&] { collector.add_qgate("CCZ", {0, 1, 0}, {}); },
                                          kFailed + "You have set same control and target qubit 0");
    expect_gates(gates(collector), {{H, {0}, {}, {}}}, "CCZ");
    Collector toffoli(3);
    testing::internal::CaptureStderr();
    // TOFFOLI is a single gate, so its failure leaves the list empty.
    EXPECT_THROW(toffoli.add_qgate("TOFFOLI", {0, 1, 0}, {}), std::runtime_error);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(toffoli.get_nodes().empty());
}

TEST(ProgramBuilder, NamesAndIndicesAreChecked) {
    Collector collector(2, 1);
    expect_throw_with<std::runtime_error>([&] { collector.add_qgate("H", {2}, {}); },
                                          "too little qubits is allocated");
    // The largest index is no exception.
    expect_throw_with<std::runtime_error>(
        [&] { collector.add_qgate("H", {std::numeric_limits<size_t>::max(), 0}, {}); },
        "too little qubits is allocated");
    expect_throw_with<std::runtime_error>([&] { collector.add_qgate("ISWAPTHETA", {0, 1}, {0.3}); },
                                          "BuildQProg | QProgNodeCollector | add_qgate |ISWAPTHETA is not "
                                          "supported by QGate. exit.\n");
    // BARRIER is a known gate type but fails through add_qgate with the map-lookup message;
    // barriers are built with add_barrier_literal or add_barrier_all_qbit.
    expect_throw_with<std::runtime_error>([&] { collector.add_qgate("BARRIER", {0}, {}); },
                                          kFailed + "unordered_map::at: key not found");
    expect_throw_with<std::runtime_error>([&] { collector.add_qgate("Cx", {0, 1}, {}); },
                                          "BuildQProg | QProgNodeCollector | add_qgate |Cx is not supported by "
                                          "QGate. exit.\n");
    expect_throw_with<std::runtime_error>([&] { collector.add_measure_literal(0, 1); },
                                          "add_measure_literal too little cbits is allocated");
    expect_throw_with<std::runtime_error>([&] { collector.add_measure_literal(5, 0); },
                                          "too little qubits is allocated");
    expect_throw_with<std::runtime_error>([&] { collector.add_barrier_literal({0, 2}); },
                                          "too little qubits is allocated");
    for (const char* refused : {"P0", "P1", "P00", "P11", "MS", "ORACLE"})
        expect_throw_with<std::runtime_error>([&] { collector.add_qgate(refused, {0, 1}, {}); },
                                              std::string("BuildQProg | QProgNodeCollector | add_qgate |") + refused +
                                                  " is not supported by QGate. exit.\n");
    // None of the refused calls leaves a node behind.
    EXPECT_TRUE(collector.get_nodes().empty());
    EXPECT_TRUE(collector.is_supported("barrier"));
    EXPECT_FALSE(collector.is_supported("ISWAPTHETA"));
}

TEST(ProgramBuilder, MeasurementsAndBarriers) {
    Collector collector(3, 2);
    collector.add_measure_literal(2, 1);
    collector.add_barrier_all_qbit();
    collector.add_barrier_literal({2, 0});
    auto& nodes = collector.get_nodes();
    ASSERT_EQ(nodes.size(), 3u);
    const auto& measure = std::get<QMeasure>(nodes[0]);
    EXPECT_EQ(measure.get_qubit(), 2u);
    EXPECT_EQ(measure.get_cbit().index, 1u);
    // The builder stores 1 in the CBit's reserved field, unlike the test helpers, which use 0.
    EXPECT_EQ(measure.get_cbit().reserved, 1u);
    EXPECT_EQ(std::get<QGate>(nodes[1]).gate_type(), BARRIER);
    EXPECT_EQ(std::get<QGate>(nodes[1]).target_qubits(), (Qubits{0, 1, 2}));
    // add_barrier_all_qbit lists qubits 0 to 2 in order, while add_barrier_literal keeps the
    // caller's order.
    EXPECT_EQ(std::get<QGate>(nodes[2]).target_qubits(), (Qubits{2, 0}));
    // With zero qubits, the all-qubit barrier still appears, with no targets.
    Collector empty(0);
    empty.add_barrier_all_qbit();
    EXPECT_TRUE(std::get<QGate>(empty.get_nodes().at(0)).target_qubits().empty());
}

TEST(ProgramBuilder, BlocksCloseIntoCircuits) {
    Collector collector(3);
    collector.start_add_block_qprog_nodes();
    collector.add_qgate("H", {0}, {});
    collector.start_add_block_qprog_nodes();
    collector.add_qgate("X", {1}, {});
    // Closing with controls {2} and false makes the inner block a circuit controlled by qubit 2.
    collector.end_add_block_qprog_nodes({2}, false);
    collector.add_qgate("T", {1}, {});
    // Closing with true daggers the outer block.
    collector.end_add_block_qprog_nodes({}, true);
    // The count includes the top-level block, so 1 means every started block is closed.
    ASSERT_EQ(collector.open_blocks(), 1u);
    ASSERT_EQ(collector.get_nodes().size(), 1u);
    const auto& outer = std::get<QCircuit>(collector.get_nodes()[0]);
    ASSERT_EQ(outer.operations.size(), 3u);
    const auto& inner = std::get<QCircuit>(outer.operations[1]);
    EXPECT_EQ(inner.control_qubits(), (Qubits{2}));
    // Adjoint of (H, CONTROL 2 {X}, T): T^dagger, controlled X, H^dagger.
    const std::vector<QGate> flat = outer.gate_operations(false);
    ASSERT_EQ(flat.size(), 3u);
    EXPECT_EQ(flat[0].gate_type(), T);
    EXPECT_TRUE(flat[0].is_dagger());
    EXPECT_EQ(flat[1].gate_type(), X);
    EXPECT_EQ(flat[1].control_qubits(), (Qubits{2}));
    EXPECT_EQ(flat[2].gate_type(), H);
}

TEST(ProgramBuilder, BlockErrors) {
    Collector collector(3, 1);
    // Only the top-level block is open, so there is nothing to close.
    expect_throw_with<std::runtime_error>(
        [&] { collector.end_add_block_qprog_nodes({}, true); },
        "BuildQProg | QProgNodeCollector | end_add_block_qprog_nodes | no block is open: the top-level block "
        "cannot be closed");
    collector.start_add_block_qprog_nodes();
    collector.add_qgate("H", {0}, {});
    // Control 9 exceeds the three qubits; the throw leaves the block open, and later calls still
    // go into it.
    expect_throw_with<std::runtime_error>([&] { collector.end_add_block_qprog_nodes({9}, false); },
                                          "too little qubits is allocated");
    collector.add_measure_literal(0, 0);
    // A measurement inside a block is accepted when added but refused when the block is closed
    // into a circuit.
    expect_throw_with<std::runtime_error>(
        [&] { collector.end_add_block_qprog_nodes({}, true); },
        "Error: \n\t<Code Pos> QProgNodeCollector\n\t<Note>Now shouldn't add QMeasure to QCircuit.\n");
    // Both failed closes left their block open: the top-level block plus the one started here.
    EXPECT_EQ(collector.open_blocks(), 2u);
}

TEST(ProgramBuilder, ResetIsRefused) {
    Collector collector(2);
    const std::string text =
        "Compiler | BuildQProg | QProgNodeCollector | add_reset_literal | Warrnig: The Reset operation will be ok "
        "in future.Now, it doesn't work.Exit.\n";
    // expect_throw_with returns the caught message, which must equal the full text.
    EXPECT_EQ(expect_throw_with<std::runtime_error>([&] { collector.add_reset_literal(0); }, text), text);
}

TEST(ProgramBuilder, GateTypeByName) {
    // Lookup depends on exact spelling: "rphi" and "RPhi" both map, while "h" gives the same value
    // as GATE_NOP.
    const std::pair<const char*, int> cases[] = {
        {"GATE_NOP", -2}, {"GATE_UNDEFINED", -1}, {"P0", 0},   {"P11", 23},     {"CRX", 46},   {"CRZ", 48},
        {"rphi", 17},     {"RPhi", 17},           {"RZ", 16},  {"MS", 28},      {"ECHO", 55},  {"Measure", 54},
        {"IDLE", 56},     {"BARRIER", 53},        {"TOFFOLI", 37}, {"ORACLE", 36}, {"CNOT", 24}, {"h", -2},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(static_cast<int>(QProgNodeCollector::get_gate_type_by_name(name)), type) << name;
}
