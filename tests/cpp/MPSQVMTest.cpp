#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "Core/Noise/NoiseModel.h"
#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"
#include "Core/QuantumMachine/Karus.h"
#include "Core/QuantumMachine/MPSQVM/MPSQVM.h"
#include "Core/QuantumMachine/RandomSources.h"
#include "MPSTestSupport.h"
#include "RandomGate.h"
#include "TestSupport.h"

using namespace Vexil3;
using namespace mps_test;

namespace {

using Counts = std::unordered_map<std::string, size_t>;

QProg ghz_program(size_t n) {
    QProg prog;
    prog.append(QGate(H, {0}, {}));
    for (size_t q = 0; q + 1 < n; ++q) prog.append(QGate(CNOT, {q, q + 1}, {}));
    return prog;
}

bool is_projector_kind(GateType type) { return type == P0 || type == P1 || type == P00 || type == P11; }

// A random gate with a unitary matrix.
QGate random_unitary_gate(std::mt19937& rng, size_t n) {
    for (;;) {
        QGate gate = circuit_test::random_gate(rng, n);
        if (!is_projector_kind(gate.gate_type())) return gate;
    }
}

// A Kraus operation on one or two distinct random qubits (listed in random
// order) with 2 or 3 operators without symmetry.
Karus random_karus(std::mt19937& rng, size_t n) {
    const size_t k = 1 + rng() % 2;
    std::vector<size_t> qubits{rng() % n};
    while (qubits.size() < k) {
        const size_t q = rng() % n;
        if (q != qubits[0]) qubits.push_back(q);
    }
    return Karus(qubits, random_kraus(rng, k, 2 + rng() % 2));
}

// Gates and Kraus operations, started from a spread state.
QProg random_program(std::mt19937& rng, size_t n, int operations, bool with_kraus) {
    QProg prog;
    for (size_t q = 0; q < n; ++q) prog.append(QGate(U3, {q}, {0.3 + q, 1.1 * q, -0.7}));
    for (int k = 0; k < operations; ++k) {
        if (with_kraus && k % 4 == 3) prog.append(random_karus(rng, n));
        else prog.append(with_kraus ? random_unitary_gate(rng, n) : circuit_test::random_gate(rng, n));
    }
    return prog;
}

// Counts of two independent runs agree within 6 sigma for every text.
void expect_same_statistics(const Counts& a, const Counts& b, size_t shots) {
    std::set<std::string> keys;
    for (const auto& [text, count] : a) keys.insert(text);
    for (const auto& [text, count] : b) keys.insert(text);
    for (const std::string& text : keys) {
        const double ca = a.count(text) ? double(a.at(text)) : 0.0, cb = b.count(text) ? double(b.at(text)) : 0.0;
        const double pa = ca / double(shots), pb = cb / double(shots);
        const double sigma = std::sqrt(double(shots) * (pa * (1 - pa) + pb * (1 - pb)));
        EXPECT_LE(std::abs(ca - cb), 6 * sigma + 2) << text;
    }
}

constexpr size_t kShots = 10000;

// Runs the program for kShots shots on both engines, each under its own
// seed, and compares the counts; returns the MPS engine's.
Counts expect_engines_agree(const QProg& prog, std::uint64_t seed) {
    set_simulation_seed(seed);
    CPUQVM<double> dense;
    dense.run(prog, kShots);
    set_simulation_seed(seed + 1000);
    MPSQVM mps;
    mps.run(prog, kShots);
    clear_simulation_seed();
    EXPECT_EQ(mps.result().m_shots, kShots);
    expect_same_statistics(mps.result().m_counts, dense.result().m_counts, kShots);
    return mps.result().m_counts;
}

}  // namespace

TEST(MPSQVM, GateProgramsMatchTheStateVectorEngine) {
    std::mt19937 rng(2024);
    for (int trial = 0; trial < 12; ++trial) {
        const size_t n = 8 + trial % 3;
        const QProg prog = random_program(rng, n, 40, false);
        CPUQVM<double> dense;
        dense.run(prog, 1);
        MPSQVM mps;
        mps.run(prog, 1);
        EXPECT_LT(max_distance(mps.state().get_state_vector(), dense.result().m_final_state), 1e-8) << trial;
        EXPECT_TRUE(mps.result().m_final_state.empty());
        std::vector<size_t> qubits{n - 1, 0, 3};
        std::vector<double> probs;
        mps.state().pmeasure(qubits, probs);
        const std::vector<double> expected = marginal(dense.result().m_final_state, qubits);
        for (size_t i = 0; i < probs.size(); ++i) EXPECT_NEAR(probs[i], expected[i], 1e-8) << trial;
    }
}

TEST(MPSQVM, KrausProgramsChooseTheSameOperatorsUnderOneSeed) {
    std::mt19937 rng(77);
    for (int trial = 0; trial < 8; ++trial) {
        const size_t n = 8 + trial % 3;
        const QProg prog = random_program(rng, n, 32, true);
        set_simulation_seed(100 + trial);
        CPUQVM<double> dense;
        dense.run(prog, 1);
        set_simulation_seed(100 + trial);
        MPSQVM mps;
        mps.run(prog, 1);
        EXPECT_LT(max_distance(mps.state().get_state_vector(), dense.result().m_final_state), 1e-8) << trial;
        expect_canonical_bonds(mps.state());
        std::vector<size_t> qubits{2, n - 2};
        std::vector<double> probs;
        mps.state().pmeasure(qubits, probs);
        const std::vector<double> expected = marginal(dense.result().m_final_state, qubits);
        for (size_t i = 0; i < probs.size(); ++i) EXPECT_NEAR(probs[i], expected[i], 1e-8) << trial;
    }
    clear_simulation_seed();
}

TEST(MPSQVM, CollapsingShotsMatchTheStateVectorEngine) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 2; ++trial) {
        const size_t n = 8;
        QProg prog = random_program(rng, n, 4, true);
        prog.append(QMeasure(Qubit{1}, CBit{0, 0}));
        prog.append(QGate(CNOT, {1, 6}, {}));  // a gate on a measured qubit: collapsing shots
        prog.append(random_karus(rng, n));
        for (size_t q : {6, 3, 0}) prog.append(QMeasure(Qubit{q}, CBit{0, q + 1}));
        expect_engines_agree(prog, 1 + trial);
    }
}

TEST(MPSQVM, SampledShotsMatchTheStateVectorEngine) {
    // Measurements at the end are sampled from one simulation.
    std::mt19937 rng(6);
    QProg sampled = random_program(rng, 8, 6, false);
    for (size_t q = 0; q < 8; q += 2) sampled.append(QMeasure(Qubit{q}, CBit{0, q / 2}));
    expect_engines_agree(sampled, 8);
}

TEST(MPSQVM, ReadOutErrorsApplyOnBothPaths) {
    // A read-out that reports 1 for a true 0 half the time, on sampled shots
    // (measurements at the end) and on collapsing ones (a gate follows).
    std::mt19937 rng(7);
    QProg sampled = random_program(rng, 6, 5, false);
    QMeasure noisy(Qubit{2}, CBit{0, 0});
    noisy.set_read_out_error({{0.5, 0.5}, {0.0, 1.0}});
    sampled.append(noisy);
    sampled.append(QMeasure(Qubit{4}, CBit{0, 1}));
    expect_engines_agree(sampled, 21);
    QProg collapsing = sampled;
    collapsing.append(QGate(X, {2}, {}));
    expect_engines_agree(collapsing, 22);
}

TEST(MPSQVM, KrausOperatorOnABellPairLeavesTheOtherQubitCertain) {
    // |0><1| or |0><0| on qubit 0 of a Bell pair: qubit 1 then reads what
    // qubit 0 held, and qubit 0 reads 0.
    QProg prog = ghz_program(2);
    prog.append(Karus({0}, {{0, 1, 0, 0}, {1, 0, 0, 0}}));
    prog.append(QMeasure(Qubit{0}, CBit{0, 0}));
    prog.append(QMeasure(Qubit{1}, CBit{0, 1}));
    const Counts counts = expect_engines_agree(prog, 3);
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_NEAR(double(counts.at("10")), kShots / 2.0, 6 * std::sqrt(kShots / 4.0));
    EXPECT_EQ(counts.at("10") + counts.at("00"), kShots);
}

TEST(MPSQVM, HundredQubitGhzKeepsBondDimensionTwo) {
    set_simulation_seed(7);
    QProg prog = ghz_program(100);
    for (size_t q = 0; q < 100; ++q) prog.append(QMeasure(Qubit{q}, CBit{0, q}));
    MPSQVM machine;
    machine.run(prog, 1000);
    QStateMPS& state = machine.state();
    EXPECT_EQ(state.max_bond_dimension(), 2u);
    EXPECT_NEAR(std::abs(state.pmeasure_bin_index(std::string(100, '0')) - std::sqrt(0.5)), 0, 1e-12);
    EXPECT_NEAR(std::abs(state.pmeasure_bin_index(std::string(100, '1')) - std::sqrt(0.5)), 0, 1e-12);
    const QResult result = machine.result();
    EXPECT_EQ(result.m_shots, 1000u);
    EXPECT_TRUE(result.m_final_state.empty());
    size_t total = 0;
    for (const auto& [text, count] : result.m_counts) {
        EXPECT_TRUE(text == std::string(100, '0') || text == std::string(100, '1')) << text;
        total += count;
    }
    EXPECT_EQ(total, 1000u);
    // Shots are recorded in ascending order of outcome: the last is all ones.
    ASSERT_EQ(result.m_cbits.size(), 100u);
    for (const auto& [bit, value] : result.m_cbits) EXPECT_TRUE(value) << bit;

    // With a Kraus operation after every gate the run stays cheap.
    QProg noisy;
    for (const QProgOp& op : ghz_program(100).operations()) {
        const QGate& gate = std::get<QGate>(op);
        noisy.append(gate);
        const size_t q = gate.target_qubits().back();
        noisy.append(Karus({q}, {{1, 0, 0, std::sqrt(0.99)}, {0, 0.1, 0, 0}}));
    }
    noisy.append(QMeasure(Qubit{99}, CBit{0, 0}));
    machine.run(noisy, 3);
    EXPECT_EQ(machine.result().m_shots, 3u);
    EXPECT_LE(machine.state().max_bond_dimension(), 2u);
    clear_simulation_seed();
}

TEST(MPSQVM, HeldStatesAndRefusals) {
    MPSQVM machine;
    machine.init_state(basis(3, 0b110));
    QProg prog;
    prog.append(QGate(X, {0}, {}));
    prog.append(QGate(I, {2}, {}));
    machine.run(prog, 1);
    EXPECT_LT(max_distance(machine.state().get_state_vector(), basis(3, 0b111)), 1e-14);
    machine.run(prog, 1);  // every run starts again from the held state
    EXPECT_LT(max_distance(machine.state().get_state_vector(), basis(3, 0b111)), 1e-14);

    QProg wider;
    wider.append(QGate(X, {3}, {}));
    expect_throw_with<std::runtime_error>([&] { machine.run(wider, 1); },
                                          "the held state has 8 amplitudes; a register of 4 qubits needs 2^4.");
    MPSQVM fresh;
    expect_throw_with<std::runtime_error>([&] { fresh.run(QProg(), 1); }, "a register needs at least one qubit.");
}
