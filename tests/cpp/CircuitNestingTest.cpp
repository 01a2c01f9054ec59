/*
 * Checks circuit nesting in two ways. First, random nested circuits flattened in one pass must
 * give the same gate list that OperationHandler builds from the circuit's segmented operations.
 * Second, appending to a QCircuit or QProg must throw once the result would be one level deeper
 * than kMaxNestingDepth. The describe helpers turn gates into strings that gtest can compare and
 * print. nest builds a circuit of a chosen depth around a single H gate.
 */
#include <gtest/gtest.h>

#include <random>

#include <fmt/format.h>

#include "CircuitTestSupport.h"
#include "Core/QuantumCircuit/CircuitNesting.h"
#include "Core/QuantumCircuit/OperationHandler.h"
#include "TestSupport.h"

using namespace Vexil3;

namespace {

// Parameters are left out, so two gates that differ only in angle describe alike.
std::string describe(const QGate& gate) {
    return fmt::format("{}{} t{} c{}", gate.name(), gate.is_dagger() ? "dg" : "", fmt::join(gate.target_qubits(), ","),
                       fmt::join(gate.control_qubits(), ","));
}

std::vector<std::string> describe(const std::vector<QGate>& gates) {
    std::vector<std::string> lines;
    for (const QGate& gate : gates) lines.push_back(describe(gate));
    return lines;
}

// `gate` wrapped in `depth` - 1 circuits.
QCircuit nest(size_t depth) {
    QCircuit circuit;
    // The innermost level holds one H on qubit 0, so the flattened result has exactly one gate at
    // any depth.
    circuit.append_gate(QGate(H, {0}, {}));
    // Each pass makes the current circuit the sole operation of a new outer one, so depth 1
    // returns the bare circuit and depth 3 adds two wrappers.
    for (size_t level = 1; level < depth; ++level) {
        QCircuit outer;
        outer.append_circuit(circuit);
        circuit = std::move(outer);
    }
    return circuit;
}

}  // namespace

// The one-pass flattening against opening one level at a time, with the
// segments applied level by level.
TEST(CircuitNesting, OnePassFlatteningMatchesLevelByLevelOpening) {
    // A fixed seed keeps the 60 random circuits the same on every run, and each is compared with
    // the two-qubit filter both off and on.
    std::mt19937 rng(97);
    for (int trial = 0; trial < 60; ++trial) {
        const QCircuit circuit = circuit_test::random_circuit(rng, 5, 3);
        for (const bool two : {false, true})
            EXPECT_EQ(describe(circuit.gate_operations(two)),
                      describe(OperationHandler::gate_operations(circuit.segmented_operations(), two)))
                << trial;
    }
}

TEST(CircuitNesting, AppendsRefuseNestingBeyondTheBound) {
    const QCircuit deepest = nest(kMaxNestingDepth);
    EXPECT_EQ(nesting_depth(deepest), kMaxNestingDepth);
    // The circuit at the bound is still legal and flattens to its single H.
    ASSERT_EQ(deepest.gate_operations(false).size(), 1u);
    QCircuit outer;
    const std::string message = fmt::format("QCircuit: a nesting {} levels deep is more than the {} levels allowed",
                                            kMaxNestingDepth + 1, kMaxNestingDepth);
    // Appending it would make one more level, so the exact message names both depths, and the
    // failed append must leave outer's operations empty.
    expect_throw_with<std::runtime_error>([&] { outer.append_circuit(deepest); }, message);
    EXPECT_TRUE(outer.operations.empty());

    QProg prog;
    expect_throw_with<std::runtime_error>([&] { prog.append(deepest); },
                                          fmt::format("QProg: a nesting {} levels deep is more than the {} levels "
                                                      "allowed", kMaxNestingDepth + 1, kMaxNestingDepth));
    // A program holding a circuit one level under the bound already counts as kMaxNestingDepth
    // deep, so nesting that program in another QProg must throw as well.
    QProg programs;
    programs.append(nest(kMaxNestingDepth - 1));
    EXPECT_EQ(nesting_depth(programs), kMaxNestingDepth);
    EXPECT_THROW(QProg().append(programs), std::runtime_error);
}
