// The pipeline's basis translation, decompose and the chip-instruction
// translation.

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <numbers>
#include <stdexcept>
#include <string>

#include "PipelineTestSupport.h"
#include "TranspilerTestSupport.h"
#include "SynthesisTestSupport.h"
#include "Transpiler/ChipInstructions.h"
#include "Transpiler/Decompose.h"
#include "Transpiler/Transpiler.h"

namespace {

using namespace Vexil3;
using namespace pipeline_test;
using transpiler_test::circuit_of;
constexpr double kPi = std::numbers::pi;

// Barriers, measurements, ECHO and IDLE are always allowed; each basis name is looked up with at,
// so an unknown name throws instead of passing.
void expect_kinds_in(const std::vector<QGate>& gates, const std::vector<std::string>& basis) {
    std::set<GateType> allowed{BARRIER, Measure, ECHO, IDLE};
    for (const std::string& name : basis) allowed.insert(gate_name_to_type.at(name));
    for (const QGate& gate : gates) EXPECT_TRUE(allowed.count(gate.gate_type())) << gate.name();
}

Eigen::MatrixXcd unitary(const std::vector<QGate>& gates, size_t n) { return circuit_test::unitary_of(gates, n); }

// Three target bases: CNOT with U3, CZ with RZ and X1, and CZ with U4.
const std::vector<std::vector<std::string>> kBases{{"CNOT", "U3"}, {"CZ", "RZ", "X1"}, {"CZ", "U4"}};

// Every basis on every chip at levels 0 to 2, checking the basis, the chip edges and the outcome
// distribution together.
TEST(TranspilerTranslation, EveryBasisTopologyAndLevel) {
    const std::vector<std::pair<std::string, Topology>> chips{
        {"line", line(6)}, {"grid", grid(3, 3)}, {"heavy-hex", heavy_hex()}, {"all-to-all", all_to_all(6)}};
    std::mt19937 rng(1919);
    for (const auto& basis : kBases)
        for (const auto& [name, chip] : chips)
            for (const int level : {0, 1, 2}) {
                // Programs use 3 to 6 qubits, so some runs leave chip qubits unused.
                const size_t n = 3 + rng() % 4;
                const QProg prog = random_program(rng, n, 20, true);
                const QProg out = Transpiler().transpile(prog, chip, {}, level, basis);
                const FlatProgram result = flat(out);
                expect_kinds_in(result.gates, basis);
                expect_on_edges(result.gates, chip);
                expect_same_distribution(outcome_distribution(out), outcome_distribution(prog));
                // Names the basis, chip and level of the first failing run.
                if (HasFailure()) FAIL() << basis[0] << " basis, " << name << ", level " << level;
            }
}

// Without a chip each basis must keep the unitary up to phase; programs use 2 to 5 qubits with no
// measurements.
TEST(TranspilerTranslation, WithoutChipTheUnitaryStays) {
    std::mt19937 rng(77);
    for (const auto& basis : kBases)
        for (const int level : {0, 1, 2}) {
            const size_t n = 2 + rng() % 4;
            const QProg prog = random_program(rng, n, 25, false);
            const FlatProgram result = flat(Transpiler().transpile(prog, {}, {}, level, basis));
            expect_kinds_in(result.gates, basis);
            EXPECT_LT(synth_test::distance_up_to_phase(unitary(result.gates, n), unitary(flat(prog).gates, n)), 1e-8)
                << basis[0] << " level " << level;
        }
}

// The backend form takes its basis and chip from the backend; every one of the four measurements
// must survive.
TEST(TranspilerTranslation, RphiBackendGivesOnlyRphiAndCz) {
    std::mt19937 rng(5);
    ChipBackend backend;
    backend.chip_topology = grid(2, 3);
    backend.basic_gates = {"RPHI", "CZ"};
    for (const int level : {0, 1, 2}) {
        const QProg prog = random_program(rng, 4, 20, true);
        const QProg out = Transpiler().transpile(prog, backend, {}, level);
        expect_kinds_in(flat(out).gates, backend.basic_gates);
        expect_on_edges(flat(out).gates, backend.chip_topology);
        EXPECT_EQ(flat(out).measures.size(), 4u);
    }
}

TEST(TranspilerTranslation, EightThreadsIntoABasis) {
    std::mt19937 rng(88);
    std::vector<QProg> programs;
    for (int k = 0; k < 8; ++k) programs.push_back(random_program(rng, 4, 15, true));
    std::vector<std::future<QProg>> results;
    for (int k = 0; k < 8; ++k)
        results.push_back(std::async(std::launch::async, [&, k] {
            // Odd tasks also route onto line(5); every task translates into CZ with U3 at level 2.
            return Transpiler().transpile(programs[size_t(k)], k % 2 ? line(5) : Topology{}, {}, 2, {"CZ", "U3"});
        }));
    for (int k = 0; k < 8; ++k) {
        const QProg out = results[size_t(k)].get();
        expect_kinds_in(flat(out).gates, {"CZ", "U3"});
        if (k % 2) expect_on_edges(flat(out).gates, line(5));
        expect_same_distribution(outcome_distribution(out), outcome_distribution(programs[size_t(k)]));
    }
}

// H and CZ count nothing, while CP, a measurement and a controlled RY count 3; the controlled RY
// is recorded as CONTROLLED_RY, and its control 5 sets max_qubit.
TEST(TranslationInput, CountsKindsAboveCzAndMeasurements) {
    const BasicTranslationPass pass("default", 1);
    const TranslationInput plain =
        translation_input(DAGQCircuit(circuit_of({QGate(H, {0}, {}), QGate(CZ, {0, 3}, {})})), pass);
    EXPECT_EQ(plain.count, 0u);
    EXPECT_EQ(plain.max_qubit, 3u);
    const TranslationInput counted = translation_input(
        DAGQCircuit(circuit_of({QGate(CP, {0, 1}, {0.2}), QGate(Measure, {1}, {0.0}),
                                QGate(RY, std::vector<size_t>{2}, std::vector<size_t>{5}, {0.3})})),
        pass);
    EXPECT_EQ(counted.count, 3u);  // CP, Measure and the controlled RY made a two-qubit kind
    EXPECT_EQ(counted.max_qubit, 5u);
    EXPECT_TRUE(counted.used.count(CONTROLLED_RY));
}

TEST(Decompose, MatrixChecksAndTexts) {
    const struct {
        Eigen::MatrixXcd matrix;
        std::vector<size_t> qubits;
        std::vector<std::string> basis;
        std::string text;
    } cases[] = {
        {Eigen::MatrixXcd::Identity(2, 3), {}, {"CZ"}, "decompose: The matrix must be a square matrix."},
        {Eigen::MatrixXcd::Identity(3, 3), {}, {"CZ"}, "decompose: Matrix dimension must be a positive power of 2."},
        {Eigen::MatrixXcd(0, 0), {}, {"CZ"}, "decompose: Matrix dimension must be a positive power of 2."},
        {Eigen::MatrixXcd::Identity(4, 4), {0, 1, 2}, {"CZ"},
         "decompose: The number of qubits: 3,but the number corresponding to the matrix is 2"},
        {Eigen::MatrixXcd::Identity(2, 3), {}, {"CZ", "Cz"}, "Cz not supported by the basic_gates"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of([&] { decompose(c.matrix, c.qubits, c.basis); }), c.text);
}

TEST(Decompose, MatrixOnSortedQubitsUpToPhase) {
    const Eigen::MatrixXcd u = synth_test::haar_unitary(4, 31);
    // Qubits are given as 5, 2; after renaming 2 to 0 and 5 to 1 the circuit matches u, so the
    // matrix is read on the qubits in ascending order.
    const QCircuit circuit = decompose(u, {5, 2}, {"CZ", "U3"});
    std::vector<QGate> gates = circuit.gate_operations(false);
    expect_kinds_in(gates, {"CZ", "U3"});
    for (QGate& gate : gates) {
        // Any other qubit becomes 9, which would break the two-qubit unitary check.
        for (size_t& q : gate.m_targets) q = q == 2 ? 0 : q == 5 ? 1 : 9;
        for (size_t& q : gate.m_controls) q = q == 2 ? 0 : q == 5 ? 1 : 9;
    }
    EXPECT_LT(synth_test::distance_up_to_phase(unitary(gates, 2), u), 1e-8);
}

TEST(Decompose, ProgramAndCircuitForms) {
    std::mt19937 rng(3);
    QProg prog = random_program(rng, 4, 20, true);
    // The program form keeps all four measurements and the outcome distribution; the circuit form
    // below keeps the unitary up to phase.
    const QProg program_out = decompose(prog, {"CNOT", "U3"});
    expect_kinds_in(flat(program_out).gates, {"CNOT", "U3"});
    EXPECT_EQ(flat(program_out).measures.size(), 4u);
    expect_same_distribution(outcome_distribution(program_out), outcome_distribution(prog));

    const QCircuit circuit = random_program(rng, 3, 20, false).to_circuit();
    const QCircuit circuit_out = decompose(circuit, {"CZ", "RZ", "X1"});
    expect_kinds_in(circuit_out.gate_operations(false), {"CZ", "RZ", "X1"});
    EXPECT_LT(synth_test::distance_up_to_phase(unitary(circuit_out.gate_operations(false), 3),
                                               unitary(circuit.gate_operations(false), 3)),
              1e-8);
}

// The identity gives three zero angles, X gives pi, -pi/2 and pi/2, and a random unitary is
// rebuilt up to phase.
TEST(ChipInstructions, MakeU3GateWorkedValues) {
    const QGate identity = make_u3_gate(3, Eigen::Matrix2cd::Identity());
    EXPECT_EQ(identity.gate_type(), U3);
    EXPECT_EQ(identity.qubits(), std::vector<size_t>{3});
    for (const double p : identity.parameters()) EXPECT_NEAR(p, 0.0, 1e-15);
    Eigen::Matrix2cd x;
    x << 0, 1, 1, 0;
    const std::vector<double> parameters = make_u3_gate(0, x).parameters();
    EXPECT_NEAR(parameters[0], kPi, 1e-12);
    EXPECT_NEAR(parameters[1], -kPi / 2, 1e-12);
    EXPECT_NEAR(parameters[2], kPi / 2, 1e-12);
    const Eigen::Matrix2cd u = synth_test::haar_unitary(2, 8);
    EXPECT_LT(synth_test::distance_up_to_phase(make_u3_gate(0, u).matrix(true), u), 1e-12);
}

// out is the translated logical program, chip the chip-level program, and json the instruction
// text.
struct ChipRun {
    QProg out, chip;
    std::string json;
};

// The used set is taken from the gate kinds, and the compensation flag is set whenever the map has
// an entry.
ChipRun to_json(std::vector<QGate> gates, int level, std::vector<GateType> basis, size_t count = 0,
                const CompensationMap& compensation = {}) {
    ChipRun run;
    const BasicTranslationPass pass("default", 1);
    std::unordered_set<GateType> used;
    for (const QGate& gate : gates) used.insert(gate.gate_type());
    // In the expected texts a CZ layer moves the time on by 40 and an RPhi layer by 30.
    run.json = pass.merage_and_translation_to_json(gates, run.out, run.chip, used, 3, count, level, basis, compensation,
                                                   !compensation.empty(), 30, 40, 10, 0, {});
    return run;
}

TEST(ChipInstructions, HandWrittenText) {
    const ChipRun run = to_json({QGate(RZ, {0}, {0.3}), QGate(CZ, {0, 1}, {}), QGate(CZ, {1, 2}, {}),
                                 QGate(Measure, {2}, {0.0})},
                                1, {RPHI, RZ, CZ});
    // Chip qubits are numbered one above the logical ones, so CZ(0, 1) becomes [1,2]; the RZ adds
    // no instruction, and the measure lands at 0 + 40 + 40 = 80.
    EXPECT_EQ(run.json, R"([{"CZ":[1,2,0]},{"CZ":[2,3,40]},{"Measure":[[3],80]}])");
    // The logical output still holds the RZ, as a U3 ahead of the two CZs.
    EXPECT_EQ(flat(run.out).gates.size(), 3u);  // U3, CZ, CZ
    EXPECT_EQ(flat(run.out).gates[0].gate_type(), U3);
    EXPECT_EQ(flat(run.out).measures.size(), 1u);
}

// Forty rounds of daggered S or T, a daggered U3 and a CZ over three qubits; count 0 and count
// 5000 must give identical text.
TEST(ChipInstructions, DaggeredInputsGiveOneChipProgramSerialOrThreaded) {
    std::vector<QGate> gates;
    std::mt19937 rng(12);
    for (int k = 0; k < 40; ++k) {
        gates.push_back(QGate(k % 3 ? S : T, {size_t(k % 3)}, {}).dagger());
        gates.push_back(QGate(U3, {size_t((k + 1) % 3)}, {0.3 * k, 0.2, -0.4}).dagger());
        gates.push_back(QGate(CZ, {size_t(k % 3), size_t((k + 1) % 3)}, {}));
    }
    const ChipRun serial = to_json(gates, 0, {RPHI, RZ, CZ}, 0);
    const ChipRun threaded = to_json(gates, 0, {RPHI, RZ, CZ}, 5000);
    EXPECT_EQ(serial.json, threaded.json);
    // The logical program equals the input up to a phase: the daggers applied.
    EXPECT_LT(synth_test::distance_up_to_phase(unitary(flat(serial.out).gates, 3), unitary(gates, 3)), 1e-8);
    // The chip program may hold only RPHI and CZ gates.
    for (const QGate& gate : flat(serial.chip).gates) EXPECT_TRUE(gate.gate_type() == RPHI || gate.gate_type() == CZ);
}

// CZ(0, 1) and CZ(1, 0) are one unitary and take the same corrections: with
// the entry (0, 1) -> (0.1, 0.5) the X that follows on qubit 0 turns about an
// axis 0.1 rad (5.7296°) lower and the one on qubit 1 about an axis 0.5 rad
// (28.6479°) lower than without corrections, whatever the CZ's qubit order.
TEST(ChipInstructions, CzCompensationGoesByQubitInEitherOrder) {
    // A CZ on the given pair, then an X on qubit 0 and one on qubit 1.
    const auto gates = [](const std::vector<size_t>& pair) {
        return std::vector<QGate>{QGate(CZ, pair, {}), QGate(X, {0}, {}), QGate(X, {1}, {})};
    };
    // With no corrections each X becomes an RPhi with angles 270.0 and 180.0 at time 40.
    EXPECT_EQ(to_json(gates({0, 1}), 1, {RPHI, RZ, CZ}).json,
              R"([{"CZ":[1,2,0]},{"RPhi":[1,270.0,180.0,40]},{"RPhi":[2,270.0,180.0,40]},{"Measure":[[],70]}])");
    // Only the pair (0, 1) has an entry; CZ(1, 0) must still find it.
    const CompensationMap compensation{{{0, 1}, {0.1, 0.5}}};
    // 270 - 5.7296 = 264.2704 for qubit 0 and 270 - 28.6479 = 241.3521 for qubit 1.
    const std::string rotations =
        R"({"RPhi":[1,264.2704220486918,180.0,40]},{"RPhi":[2,241.35211024345885,180.0,40]},{"Measure":[[],70]}])";
    const struct {
        std::vector<size_t> pair;
        std::string cz;
    } cases[] = {{{0, 1}, R"([{"CZ":[1,2,0]},)"}, {{1, 0}, R"([{"CZ":[2,1,0]},)"}};
    for (const auto& c : cases)
        for (const int level : {0, 1})
            EXPECT_EQ(to_json(gates(c.pair), level, {RPHI, RZ, CZ}, 0, compensation).json, c.cz + rotations)
                << "CZ(" << c.pair[0] << ", " << c.pair[1] << ") at level " << level;
}

TEST(ChipInstructions, OutsideRphiModeIsAnError) {
    // Both a basis without RZ and an empty basis must give the same error.
    for (const auto& basis : {std::vector<GateType>{RPHI, CZ}, std::vector<GateType>{}}) {
        const std::string text = error_of([&] { to_json({QGate(CZ, {0, 1}, {})}, 1, basis); });
        EXPECT_EQ(text,
                  "merage_and_translation_to_json: the basic gates must hold RPHI and RZ for the chip's RPhi/CZ form");
    }
}

}  // namespace
