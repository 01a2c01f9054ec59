/*
 * Tests how QProg::collect_nq_blocks groups runs of one- and two-qubit gates into blocks of at
 * most n qubits. Multi-gate blocks come out as ORACLE gates, and a lone one-qubit gate comes out
 * as U4. Small helpers build programs from gate lists and reduce a program to one qubit list per
 * gate, so block shapes compare as plain vectors. Correctness is judged by comparing the fused
 * gates' unitary, or evolved states, with the original gates to within 1e-10. Further cases cover
 * refused inputs, operations that keep their place, thread-independent matrices, the cycle-refusal
 * rule and a filter that declines blocks.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "Core/QuantumMachine/CPUQVM/PassScheduling.h"
#include "FusionTestSupport.h"
#include "TestSupport.h"

using namespace Vexil3;
using namespace fusion_test;
using Qubits = std::vector<size_t>;

namespace {

// The CBit's first field is its reserved field, set to 0 here; only the index takes the caller's
// bit.
QMeasure measure(size_t qubit, size_t bit) { return QMeasure(Qubit{qubit}, CBit{0, bit}); }

// Appends in list order, so the program's operation order is the list order, which the unitary
// comparisons rely on.
QProg program_of(const std::vector<QGate>& gates) {
    QProg prog;
    for (const QGate& gate : gates) prog.append(gate);
    return prog;
}

// One qubit list per gate of gate_operations(false), so a blocked program's shape reads as the
// qubits of each block in output order.
std::vector<Qubits> gate_qubits(const QProg& prog) {
    std::vector<Qubits> lists;
    for (const QGate& gate : prog.gate_operations(false)) lists.push_back(gate.qubits());
    return lists;
}

// One- and two-qubit gates without controls, from the kinds with a unitary.
QGate random_small_gate(std::mt19937& rng, size_t n) {
    // Redraws until the gate acts on at most two qubits, because collect_nq_blocks throws on wider
    // gates (see RefusalsAndBounds).
    QGate gate = random_gate(rng, n, false);
    while (gate.qubits_num() > 2) gate = random_gate(rng, n, false);
    return gate;
}

// cz12 and cz02 each share one qubit with both cz01 and cz23, which is what forces blocks to split
// or merge in the worked examples.
const QGate cz01(CZ, {0, 1}, {}), cz23(CZ, {2, 3}, {}), cz12(CZ, {1, 2}, {}), cz02(CZ, {0, 2}, {});

}  // namespace

TEST(CollectBlocks, WorkedExamplesGiveTheirBlocks) {
    struct Case {
        int n;
        std::vector<QGate> gates;
        std::vector<Qubits> blocks;
    };
    // With n=2, cz01 and cz23 each fill a block and cz12 would need three qubits to join either,
    // so it opens a third. With n=3, CNOT(1,0) and H(3) make {0,1,3}; ISWAP(2,1) would push that
    // block to four qubits, so it starts a new one that cz02 widens to {0,1,2}.
    const std::vector<Case> cases = {
        {4, {QGate(H, {0}, {}), QGate(CNOT, {0, 1}, {}), cz23, QGate(RZX, {1, 2}, {0.4})}, {{0, 1, 2, 3}}},
        {2, {cz01, cz23, cz12}, {{0, 1}, {2, 3}, {1, 2}}},
        {3, {QGate(CNOT, {1, 0}, {}), QGate(H, {3}, {}), QGate(ISWAP, {2, 1}, {}), cz02}, {{0, 1, 3}, {0, 1, 2}}},
    };
    for (const Case& c : cases) {
        const QProg prog = program_of(c.gates);
        // The source program is const, so blocking returns a new program and leaves the input
        // untouched.
        const QProg blocks = prog.collect_nq_blocks(c.n);
        EXPECT_EQ(gate_qubits(blocks), c.blocks) << c.n;
        const std::vector<QGate> fused = blocks.gate_operations(false);
        // Even one-CZ blocks are ORACLE, so only a lone one-qubit gate takes the U4 form.
        for (const QGate& gate : fused) EXPECT_EQ(gate.gate_type(), ORACLE);
        // Four qubits cover every index used by the cases, the largest being 3.
        EXPECT_TRUE(circuit_test::unitary_of(fused, 4).isApprox(circuit_test::unitary_of(c.gates, 4), 1e-10)) << c.n;
    }
}

// Qubit 5 is beyond n=4, which shows that n limits the qubits per block, not the qubit indices.
TEST(CollectBlocks, LoneOneQubitGateBecomesU4) {
    QProg prog;
    prog.append(QGate(X, {5}, {}));
    const std::vector<QGate> gates = prog.collect_nq_blocks(4).gate_operations(false);
    ASSERT_EQ(gates.size(), 1u);
    EXPECT_EQ(gates[0].gate_type(), U4);
    EXPECT_EQ(gates[0].target_qubits(), Qubits{5});
    const std::vector<double> expected = {std::numbers::pi / 2, -std::numbers::pi, std::numbers::pi, 0.0};
    // Each of the four U4 parameters is checked separately, and the failure message names its
    // index k.
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(gates[0].parameters()[k], expected[k], 1e-12) << k;
}

// A SWAP with control 2 touches three qubits, so it is refused like the Toffoli: controls count
// toward the two-qubit limit.
TEST(CollectBlocks, RefusalsAndBounds) {
    QProg toffoli;
    toffoli.append(QGate(TOFFOLI, {0, 1, 2}, {}));
    QProg controlled_pair;
    controlled_pair.append(QGate(SWAP, {0, 1}, {2}, {}));
    for (const QProg* prog : {&toffoli, &controlled_pair})
        expect_throw_with<std::runtime_error>([&] { prog->collect_nq_blocks(4); },
                                              "QProg::collect_nq_blocks not support circuits with more than two qubits");
    QProg fine;
    fine.append(QGate(H, {0}, {}));
    expect_throw_with<std::runtime_error>([&] { fine.collect_nq_blocks(1); },
                                          "QProg::collect_nq_blocks needs n of at least 2, 1 given");
    // A copy of a valid program with only the dynamic flag set; the expected error is
    // gate_operations' message, raised before any blocking.
    QProg dynamic = fine;
    dynamic.is_dynamic_circuit = true;
    expect_throw_with<std::runtime_error>([&] { dynamic.collect_nq_blocks(4); },
                                          "Dynamic Circuit can not use gate_operations() ");
}

// The barrier spans all five qubits, yet cz01 and CNOT(1,0) fold into one {0,1} block, and the
// barrier, ECHO and IDLE leave no gate behind.
TEST(CollectBlocks, BarriersDoNotSeparateEchoAndIdleAreDropped) {
    QProg prog;
    prog.append(cz01).append(QGate(BARRIER, {0, 1, 2, 3, 4}, {})).append(QGate(CNOT, {1, 0}, {}));
    prog.append(QGate(ECHO, {3}, {})).append(QGate(IDLE, {4}, {}));
    EXPECT_EQ(gate_qubits(prog.collect_nq_blocks(2)), (std::vector<Qubits>{{0, 1}}));
}

TEST(CollectBlocks, MeasurementsKrausAndNestedProgramsKeepTheirPlaces) {
    // Two 2x2 Kraus operators on qubit 1, each stored as four flat entries.
    const Karus damping({1}, {{1, 0, 0, std::sqrt(0.7)}, {0, std::sqrt(0.3), 0, 0}});
    QProg nested;
    nested.append(QGate(H, {1}, {})).append(measure(1, 1));
    QProg prog;
    prog.append(QGate(H, {0}, {})).append(measure(0, 0)).append(QGate(H, {0}, {})).append(damping);
    prog.append(nested).append(QGate(CNOT, {0, 1}, {})).append(QGate(Measure, {1}, {})).append(QGate(X, {0}, {}));
    // The expected kinds trace the input: H, measure, H and Kraus stay separated; the nested
    // program's H and measure appear in place; CNOT becomes ORACLE; the Measure gate stays a gate;
    // the last X becomes U4.
    const QProg blocks = prog.collect_nq_blocks(4);
    std::vector<std::string> kinds;
    // Anything that is neither gate nor measurement is labelled kraus; the expected list contains
    // no nested program, so none is expected to survive blocking.
    for (const QProgOp& op : blocks.operation_list) {
        if (const auto* gate = std::get_if<QGate>(&op)) kinds.push_back(gate->name());
        else kinds.push_back(std::holds_alternative<QMeasure>(op) ? "measure" : "kraus");
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"U4", "measure", "U4", "kraus", "U4", "measure", "ORACLE", "Measure", "U4"}));

    QProg measurements_only;
    measurements_only.append(measure(0, 0)).append(measure(1, 1));
    // With no gates there is nothing to block, so both measurements come back unchanged.
    EXPECT_EQ(measurements_only.collect_nq_blocks(2).operation_list.size(), 2u);

    // A projector is not unitary: it keeps its place and splits the gates around it.
    QProg projected;
    projected.append(QGate(H, {0}, {})).append(QGate(P0, {0}, {})).append(QGate(H, {0}, {}));
    std::vector<std::string> names;
    for (const QGate& gate : projected.collect_nq_blocks(2).gate_operations(false)) names.push_back(gate.name());
    EXPECT_EQ(names, (std::vector<std::string>{"U4", "P0", "U4"}));
}

TEST(CollectBlocks, MeasurementStatisticsSurviveBlocking) {
    const QProg prog = program_with_mid_measurement_and_kraus();
    const QProg blocks = prog.collect_nq_blocks(4);
    // Requiring fewer gates after blocking keeps the statistics comparison from passing on an
    // unchanged program.
    ASSERT_LT(blocks.gate_operations(false).size(), prog.gate_operations(false).size());
    expect_same_statistics(prog, blocks);
}

TEST(OperationOracle, SortsQubitsAndChecksItsInput) {
    // An empty program, used only as the object on which generate_operation_oracle is called.
    const QProg maker;
    std::vector<QGate> gates = {QGate(CNOT, {3, 1}, {})};
    Qubits qubits = {3, 1};
    const QGate oracle = maker.generate_operation_oracle(gates, qubits);
    // The qubit list is passed by reference and comes back sorted.
    EXPECT_EQ(qubits, (Qubits{1, 3}));
    EXPECT_EQ(oracle.gate_type(), ORACLE);
    EXPECT_EQ(oracle.target_qubits(), (Qubits{1, 3}));
    // The matrices match even though the ORACLE's qubits are sorted and the CNOT's are not, so the
    // matrix is built in the sorted order.
    EXPECT_TRUE(circuit_test::unitary_of({oracle}, 4).isApprox(circuit_test::unitary_of(gates, 4), 1e-12));

    Qubits none;
    expect_throw_with<std::runtime_error>([&] { maker.generate_operation_oracle(gates, none); },
                                          "generate_operation_oracle: the qubit list is empty");
    // Thirteen qubits exceed the limit of 12, the point at which the matrix would pass 2^12 = 4096
    // rows.
    Qubits wide(13);
    for (size_t q = 0; q < wide.size(); ++q) wide[q] = q;
    expect_throw_with<std::runtime_error>(
        [&] { maker.generate_operation_oracle(gates, wide); },
        "generate_operation_oracle: 13 qubits is more than 12 (a 4096 x 4096 matrix)");
    std::vector<QGate> h_on_1 = {QGate(H, {1}, {})};
    Qubits repeated = {1, 1};
    const std::string line = expect_throw_with<std::invalid_argument>(
        [&] { maker.generate_operation_oracle(h_on_1, repeated); }, "the QOracle qubit_vector has duplicate members");
    EXPECT_NE(line.find(" Oracle the QOracle qubit_vector has duplicate members\n"), std::string::npos);
    // P0 is not unitary, so the product over the two qubits fails the unitarity check and throws
    // invalid_argument.
    std::vector<QGate> projector = {QGate(P0, {0}, {}), QGate(H, {1}, {})};
    Qubits pair = {0, 1};
    expect_throw_with<std::invalid_argument>([&] { maker.generate_operation_oracle(projector, pair); },
                                             "Non-unitary matrix for QOracle-gate.");
}

TEST(CollectBlocks, RandomProgramsKeepTheirAction) {
    std::mt19937 rng(8);
    for (int trial = 0; trial < 9; ++trial) {  // each of 8, 9, 10 qubits with each n of 2, 3, 4
        // Trial 4 gives n = 8 + 1 = 9 and block = 2 + 1 = 3; trial 8 gives n = 10 and block = 4.
        const size_t n = 8 + static_cast<size_t>(trial) % 3;
        const int block = 2 + (trial / 3) % 3;
        std::vector<QGate> gates;
        for (int g = 0; g < 60; ++g) gates.push_back(random_small_gate(rng, n));
        const QProg blocks = program_of(gates).collect_nq_blocks(block);
        const std::vector<QGate> fused = blocks.gate_operations(false);
        // No fused gate may span more qubits than the block limit.
        EXPECT_LE(widest_gate(fused), static_cast<size_t>(block)) << trial;
        // On 8 qubits every column of the unitary, else a random state.
        std::vector<Amplitudes> starts;
        if (n == 8) {
            // 2^8 = 256 basis states, one per column, so the check covers the full unitary; 9 and
            // 10 qubits fall back to one random state.
            for (size_t j = 0; j < (size_t{1} << n); ++j) {
                starts.emplace_back(size_t{1} << n, 0.0);
                starts.back()[j] = 1.0;
            }
        } else {
            starts.push_back(random_state(rng, n));
        }
        for (const Amplitudes& start : starts)
            ASSERT_LT(distance(evolved(start, fused), evolved(start, gates)), 1e-10) << "trial " << trial;
    }
}

// Programs of many blocks compute the blocks' matrices on threads: the same
// gates, matrices to the last bit, as on one thread.
TEST(CollectBlocks, MatricesOnThreadsEqualThoseOnOneThread) {
    std::mt19937 rng(12);
    constexpr size_t n = 10;
    std::vector<QGate> gates;
    // Eight hundred gates on ten qubits give enough blocks for the later check that at least 100
    // come out.
    for (int g = 0; g < 800; ++g) gates.push_back(random_small_gate(rng, n));
    const QProg prog = program_of(gates);
    const std::vector<QGate> threaded = prog.collect_nq_blocks(4).gate_operations(false);
    std::vector<QGate> serial;
    {
        // The braces end one_thread's lifetime right after the serial call, so only that call runs
        // under it.
        const Kernels::SingleThreadPasses one_thread;
        serial = prog.collect_nq_blocks(4).gate_operations(false);
    }
    ASSERT_GE(serial.size(), 100u);
    ASSERT_EQ(threaded.size(), serial.size());
    for (size_t k = 0; k < serial.size(); ++k) {
        EXPECT_EQ(threaded[k].gate_type(), serial[k].gate_type()) << k;
        EXPECT_EQ(threaded[k].qubits(), serial[k].qubits()) << k;
        // Exact matrix equality, not isApprox: the threaded and serial runs must agree bit for
        // bit.
        EXPECT_EQ(threaded[k].matrix(true), serial[k].matrix(true)) << k;
    }
    const Amplitudes start = random_state(rng, n);
    EXPECT_LT(distance(evolved(start, threaded), evolved(start, gates)), 1e-10);
}

TEST(CollectBlocks, RandomisedSearchFindsNoLostGate) {
    std::mt19937 rng(3);
    for (int trial = 0; trial < 3000; ++trial) {
        // n ranges over 3 to 7, block over 2 to 4, and each program has 3 to 32 gates.
        const size_t n = 3 + rng() % 5;
        const int block = 2 + static_cast<int>(rng() % 3);
        std::vector<QGate> gates;
        for (size_t g = 0, count = 3 + rng() % 30; g < count; ++g) gates.push_back(random_small_gate(rng, n));
        const std::vector<QGate> fused = program_of(gates).collect_nq_blocks(block).gate_operations(false);
        // ASSERT stops at the first failing trial, so the message names the seed's first bad case.
        ASSERT_LE(widest_gate(fused), static_cast<size_t>(block)) << trial;
        const Amplitudes start = random_state(rng, n);
        ASSERT_LT(distance(evolved(start, fused), evolved(start, gates)), 1e-10) << "trial " << trial;
    }
}

TEST(CollectBlocks, JoinThatWouldCloseACycleOpensANewBlock) {
    // Found by random search: the rules join CZ(3, 2)'s and CZ(5, 0)'s blocks
    // both ways round unless a join that closes a dependency cycle is refused.
    const std::vector<std::pair<size_t, size_t>> pairs = {{1, 0}, {7, 5}, {3, 2}, {3, 3}, {2, 1},
                                                          {7, 1}, {3, 3}, {3, 3}, {2, 5}, {5, 0}};
    std::vector<QGate> gates;
    // A pair with equal members stands for H on that qubit; any other pair is a CZ.
    for (auto [a, b] : pairs) gates.push_back(a == b ? QGate(H, {a}, {}) : QGate(CZ, {a, b}, {}));
    gates.push_back(QGate(RX, {7}, {0.3}));  // a gate after the cycle, so none is silently last
    const std::vector<QGate> fused = program_of(gates).collect_nq_blocks(4).gate_operations(false);
    EXPECT_LE(widest_gate(fused), 4u);
    std::mt19937 rng(1);
    // Eight qubits, since the largest index in the pairs is 7.
    const Amplitudes start = random_state(rng, 8);
    EXPECT_LT(distance(evolved(start, fused), evolved(start, gates)), 1e-10);
}

// A filter that declines some blocks leaves them as their member gates, in
// the blocks' order: accepted blocks match collect_nq_blocks(n) gate for
// gate, and the whole still applies the program's unitary.
TEST(CollectBlocks, DeclinedBlocksStayAsTheirGates) {
    std::mt19937 rng(31);
    for (int trial = 0; trial < 6; ++trial) {
        // n cycles through 6, 7 and 8, and block through 2, 3 and 4, in step.
        const size_t n = 6 + static_cast<size_t>(trial) % 3;
        const int block = 2 + trial % 3;
        std::vector<QGate> gates;
        for (int g = 0; g < 50; ++g) gates.push_back(random_small_gate(rng, n));
        const QProg prog = program_of(gates);
        const std::vector<QGate> all_blocks = prog.collect_nq_blocks(block).gate_operations(false);

        // seen counts filter calls and doubles as the index of the block being offered.
        size_t seen = 0;
        std::vector<QGate> expected;  // collect_nq_blocks' gate, or the members of a declined block
        // The filter is called once per block in output order, with the block's member gates and
        // its sorted qubits. It accepts blocks 0, 2, 4 and so on and builds the expected output
        // from each decision.
        const auto every_other = [&](const std::vector<QGate>& members, const std::vector<size_t>& qubits) {
            EXPECT_TRUE(std::is_sorted(qubits.begin(), qubits.end()));
            EXPECT_EQ(qubits, all_blocks.at(seen).qubits()) << "trial " << trial << " block " << seen;
            // The post-increment advances seen, so seen - 1 below is the block just judged.
            const bool accept = seen++ % 2 == 0;
            if (accept)
                expected.push_back(all_blocks.at(seen - 1));
            else
                expected.insert(expected.end(), members.begin(), members.end());
            return accept;
        };
        const std::vector<QGate> mixed = prog.collect_nq_blocks(block, every_other).gate_operations(false);
        // Every block must have reached the filter exactly once.
        EXPECT_EQ(seen, all_blocks.size()) << trial;
        ASSERT_EQ(mixed.size(), expected.size()) << trial;
        for (size_t k = 0; k < mixed.size(); ++k) {
            EXPECT_EQ(mixed[k].gate_type(), expected[k].gate_type()) << trial;
            EXPECT_EQ(mixed[k].qubits(), expected[k].qubits()) << trial;
            // A 1e-14 tolerance: an accepted block is expected to carry the same matrix as in the
            // unfiltered run.
            EXPECT_TRUE(mixed[k].matrix(true).isApprox(expected[k].matrix(true), 1e-14)) << trial;
        }
        const Amplitudes start = random_state(rng, n);
        EXPECT_LT(distance(evolved(start, mixed), evolved(start, gates)), 1e-10) << trial;
    }
}
