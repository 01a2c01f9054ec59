// What the TessarIR writer emits compiles back to the same program: random
// circuits and programs over every gate statement of the language.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "CircuitTestSupport.h"
#include "Compiler/CompilerError.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "KroneckerSupport.h"

using namespace Vexil3;

namespace {

// One row per gate kind: the name given to create_gate and how many distinct qubits and parameters
// it takes.
struct GateKind {
    const char* name;
    size_t qubits;
    size_t parameters;
};

// Every gate that a statement of the language makes, by its create_gate name.
constexpr GateKind kKinds[] = {
    {"H", 1, 0},    {"X", 1, 0},    {"Y", 1, 0},     {"Z", 1, 0},    {"X1", 1, 0},   {"Y1", 1, 0},
    {"Z1", 1, 0},   {"I", 1, 0},    {"S", 1, 0},     {"T", 1, 0},    {"ECHO", 1, 0}, {"P", 1, 1},
    {"RX", 1, 1},   {"RY", 1, 1},   {"RZ", 1, 1},    {"U1", 1, 1},   {"IDLE", 1, 1}, {"U2", 1, 2},
    {"RPHI", 1, 2}, {"U3", 1, 3},   {"U4", 1, 4},    {"CNOT", 2, 0}, {"CZ", 2, 0},   {"ISWAP", 2, 0},
    {"SQISWAP", 2, 0}, {"SWAP", 2, 0}, {"CRX", 2, 1}, {"CRY", 2, 1}, {"CRZ", 2, 1}, {"CP", 2, 1},
    {"RXX", 2, 1},  {"RYY", 2, 1},  {"RZZ", 2, 1},   {"RZX", 2, 1},  {"CU", 2, 4},   {"TOFFOLI", 3, 0},
};

// Picks count different qubits from 0..n-1, in random order, by shuffling all n and keeping the
// first count; count must not exceed n.
std::vector<size_t> distinct_qubits(std::mt19937& rng, size_t n, size_t count) {
    std::vector<size_t> all(n);
    for (size_t q = 0; q < n; ++q) all[q] = q;
    std::shuffle(all.begin(), all.end(), rng);
    all.resize(count);
    return all;
}

// Draws kinds until one fits in n qubits, so with n = 1 only one-qubit kinds survive. Angles are
// uniform in [-3, 3), and one gate in four is daggered.
QGate random_gate(std::mt19937& rng, size_t n) {
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    for (;;) {
        const GateKind& kind = kKinds[rng() % std::size(kKinds)];
        if (kind.qubits > n) continue;
        std::vector<double> params(kind.parameters);
        for (double& p : params) p = angle(rng);
        // IDLE gets a whole number from 0 to 4, since the compiler reads IDLE's parameter as a
        // whole number, turning 2.9 into 2.
        if (std::string(kind.name) == "IDLE") params[0] = static_cast<double>(rng() % 5);
        QGate gate = create_gate(kind.name, distinct_qubits(rng, n, kind.qubits), params);
        if (rng() % 4 == 0) gate = gate.dagger();
        return gate;
    }
}

// Nested circuits over n qubits, daggered and controlled at several depths.
QCircuit random_circuit(std::mt19937& rng, size_t n, int depth) {
    QCircuit circuit;
    // Holds one to four operations, each a nested circuit one time in four while depth remains.
    // The whole is daggered one time in three and passed to circuit_test::control_on_free_qubit
    // one time in three.
    const int operations = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < operations; ++k) {
        if (depth > 0 && rng() % 4 == 0)
            circuit.append_circuit(random_circuit(rng, n, depth - 1));
        else
            circuit.append_gate(random_gate(rng, n));
    }
    if (rng() % 3 == 0) circuit.dagger_in_place();
    if (rng() % 3 == 0) circuit_test::control_on_free_qubit(circuit, n);
    return circuit;
}

QProg random_program(std::mt19937& rng, size_t n) {
    QProg program;
    // Two to seven operations. Each is equally likely to be a gate, a circuit nested up to depth
    // 2, or a measurement of any qubit into one of cbits 0 to 3.
    const int operations = 2 + static_cast<int>(rng() % 6);
    for (int k = 0; k < operations; ++k) {
        switch (rng() % 3) {
            case 0: program.append(random_gate(rng, n)); break;
            case 1: program.append(random_circuit(rng, n, 2)); break;
            default: program.append(QMeasure(Qubit{rng() % n}, CBit{0, rng() % 4})); break;
        }
    }
    return program;
}

// Gives the qubit and cbit of each measurement in flattened order, so comparing these lists also
// checks that measurements keep their order.
std::vector<std::pair<size_t, size_t>> measurements(const QProg& program) {
    std::vector<std::pair<size_t, size_t>> pairs;
    for (const QProgOp& op : program.flatten_operations())
        if (const auto* m = std::get_if<QMeasure>(&op)) pairs.emplace_back(m->get_qubit(), m->get_cbit().index);
    return pairs;
}

// The unitary of the gates over n qubits, column by column from the basis states.
Eigen::MatrixXcd unitary(const std::vector<QGate>& gates, size_t n) {
    const size_t dim = size_t{1} << n;
    Eigen::MatrixXcd u(dim, dim);
    // Column col is basis state col carried through every gate by circuit_test::apply_reference;
    // ECHO and IDLE are left out of the product.
    for (size_t col = 0; col < dim; ++col) {
        std::vector<std::complex<double>> state(dim);
        state[col] = 1;
        for (const QGate& gate : gates) {
            if (gate.gate_type() == ECHO || gate.gate_type() == IDLE) continue;
            circuit_test::apply_reference(state, gate);
        }
        for (size_t row = 0; row < dim; ++row) u(row, col) = state[row];
    }
    return u;
}

// One more than the highest qubit any gate or measurement touches, so both programs' unitaries are
// built over the same qubits.
size_t width(const QProg& program) {
    size_t highest = 0;
    for (const QGate& gate : program.gate_operations(false))
        for (size_t q : gate.qubits()) highest = std::max(highest, q);
    for (const auto& [qubit, bit] : measurements(program)) highest = std::max(highest, qubit);
    return highest + 1;
}

// Writes the program at precision 17, compiles it, then writes and compiles again. The second text
// must reproduce itself, the measurements must match, and the compiled gates must give the
// original's unitary to within 1e-12.
void expect_round_trip(const QProg& original, const std::string& what) {
    const std::string t1 = original.tessarir(17);
    const QProg p2(t1, false);
    const std::string t2 = p2.tessarir(17);
    const QProg p3(t2, false);
    // Only the second text must reproduce itself exactly; the first may differ from it in form.
    EXPECT_EQ(t2, p3.tessarir(17)) << what;
    EXPECT_EQ(measurements(p2), measurements(original)) << what;
    const size_t n = width(original);
    const Eigen::MatrixXcd expected = unitary(original.gate_operations(false), n);
    const Eigen::MatrixXcd compiled = unitary(p2.gate_operations(false), n);
    EXPECT_LT((expected - compiled).cwiseAbs().maxCoeff(), 1e-12) << what << "\n" << t1;
}

}  // namespace

TEST(TessarIRRoundTrip, RandomCircuits) {
    std::mt19937 rng(5);
    // Fixed seeds keep the sixty trials repeatable. n cycles through 1 to 8 qubits, so even the
    // three-qubit TOFFOLI fits in some trials.
    for (int trial = 0; trial < 60; ++trial) {
        const size_t n = 1 + trial % 8;
        expect_round_trip(QProg(random_circuit(rng, n, 3)), "circuit trial " + std::to_string(trial));
    }
}

TEST(TessarIRRoundTrip, RandomPrograms) {
    std::mt19937 rng(9);
    for (int trial = 0; trial < 60; ++trial) {
        const size_t n = 1 + trial % 8;
        expect_round_trip(random_program(rng, n), "program trial " + std::to_string(trial));
    }
}

TEST(TessarIRRoundTrip, CircuitTextKeepsItsBlocks) {
    // A daggered circuit of non-commuting gates, controlled as a whole.
    QCircuit circuit;
    circuit.append_gate(create_gate("H", {0}, {}));
    circuit.append_gate(create_gate("RX", {1}, {0.3}));
    circuit.append_gate(create_gate("CNOT", {0, 1}, {}));
    circuit.append_gate(create_gate("T", {0}, {}));
    circuit.dagger_in_place();
    circuit.control_in_place({2});
    // The written text, compiled back, must match the circuit's own unitary over three qubits.
    const QProg program(circuit.tessarir(17), false);
    const Eigen::MatrixXcd compiled = unitary(program.gate_operations(false), 3);
    EXPECT_LT((compiled - unitary(circuit.gate_operations(false), 3)).cwiseAbs().maxCoeff(), 1e-12);
    // The dagger matters: the undaggered circuit differs.
    QCircuit plain = circuit;
    // Daggering the copy a second time undoes its dagger. A compiled text that had lost the dagger
    // would match this copy, so a gap above 0.1 is required.
    plain.dagger_in_place();
    EXPECT_GT((compiled - unitary(plain.gate_operations(false), 3)).cwiseAbs().maxCoeff(), 0.1);
}

// At precision 0 an angle is written as a whole number: it reads back as the
// same angle, or is refused when no 64-bit integer literal holds it.
TEST(TessarIRRoundTrip, WholeNumberAnglesReadBackOrAreRefused) {
    auto written = [](double angle) {
        QCircuit circuit;
        circuit.append_gate(create_gate("RX", {0}, {angle}));
        // Precision 0 writes the angle with no fractional digits.
        return circuit.tessarir(0);
    };
    // 1e19 lies below 2^64, 2^64 - 2^11 is the largest double below 2^64, and -2^63 is the most
    // negative 64-bit integer; each must read back exactly.
    for (const double angle : {1e19, 0x1p64 - 0x1p11, -0x1p63, 3.0}) {
        const QProg program(written(angle), false);
        EXPECT_EQ(std::get<QGate>(program.operation_list.at(0)).parameters(), std::vector<double>{angle}) << angle;
    }
    // 1e20 and 2^64 exceed what 64 unsigned bits hold, and -1e19 lies below -2^63. Each is
    // refused, and "number out of range" is written to standard error.
    for (const double angle : {1e20, 0x1p64, -1e19}) {
        testing::internal::CaptureStderr();
        EXPECT_THROW(QProg(written(angle), false), CompilerParser::CompilerError) << angle;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("number out of range"), std::string::npos) << angle;
    }
}
