#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include <fmt/format.h>

#include "Core/Noise/NoiseModel.h"
#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"
#include "Core/QuantumMachine/Karus.h"
#include "Core/QuantumMachine/MPSQVM/MPSQVM.h"
#include "Core/QuantumMachine/RandomSources.h"
#include "MPSTestSupport.h"
#include "NoiseTestSupport.h"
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

// The n-qubit operator that applies m to `qubit` (qubit 0 the least
// significant bit), as a Kronecker product.
Eigen::MatrixXcd on_qubit(const Eigen::Matrix2cd& m, size_t qubit, size_t n) {
    Eigen::MatrixXcd out = Eigen::MatrixXcd::Identity(1, 1);
    for (size_t q = 0; q < n; ++q) {  // out becomes factor (x) out: the later qubit the higher bit
        const Eigen::Matrix2cd factor = q == qubit ? m : Eigen::Matrix2cd::Identity();
        Eigen::MatrixXcd next(out.rows() * 2, out.cols() * 2);
        for (Eigen::Index r = 0; r < 2; ++r)
            for (Eigen::Index c = 0; c < 2; ++c)
                next.block(r * out.rows(), c * out.cols(), out.rows(), out.cols()) = factor(r, c) * out;
        out = next;
    }
    return out;
}

// X on `target` when `control` is set: |0><0| (x) I + |1><1| (x) X.
Eigen::MatrixXcd controlled_x(size_t control, size_t target, size_t n) {
    const Eigen::Matrix2cd p0 = Eigen::Vector2cd(1, 0).asDiagonal(), p1 = Eigen::Vector2cd(0, 1).asDiagonal();
    Eigen::Matrix2cd x;
    x << 0, 1, 1, 0;
    return on_qubit(p0, control, n) + on_qubit(p1, control, n) * on_qubit(x, target, n);
}

// The probabilities of the texts "c1c0" for the measurements of qubit 0 into
// bit 0 and qubit 1 into bit 1, after the channels (each a list of Kraus
// operators; a gate is one operator) act on |0..0> in turn.
std::map<std::string, double> exact_texts(const std::vector<std::vector<Eigen::MatrixXcd>>& channels, size_t n) {
    const Eigen::Index d = Eigen::Index{1} << n;
    Eigen::MatrixXcd rho = Eigen::MatrixXcd::Zero(d, d);
    rho(0, 0) = 1;
    for (const auto& operators : channels) {
        Eigen::MatrixXcd next = Eigen::MatrixXcd::Zero(d, d);
        for (const Eigen::MatrixXcd& k : operators) next += k * rho * k.adjoint();
        rho = next;
    }
    std::map<std::string, double> texts;
    for (Eigen::Index i = 0; i < d; ++i) texts[fmt::format("{}{}", (i >> 1) & 1, i & 1)] += rho(i, i).real();
    return texts;
}

// Every text within 6 sigma of its exact frequency.
void expect_exact_frequencies(const Counts& counts, const std::map<std::string, double>& exact, size_t shots) {
    size_t total = 0;
    for (const auto& [text, count] : counts) {
        EXPECT_TRUE(exact.count(text)) << text;
        total += count;
    }
    EXPECT_EQ(total, shots);
    for (const auto& [text, p] : exact) {
        const double count = counts.count(text) ? double(counts.at(text)) : 0.0;
        EXPECT_LE(std::abs(count - double(shots) * p), 6 * std::sqrt(double(shots) * p * (1 - p)) + 1e-9) << text;
    }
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

// Gates inside a controlled circuit carry the errors of their own qubits on
// both engines: the noisy runs match the exact density-matrix prediction.
TEST(MPSQVM, NoiseOfGatesInControlledCircuitsMatchesTheExactChannel) {
    const double flip = 0.2, gamma = 0.3, theta = 1.2;
    Eigen::Matrix2cd x, ry;
    x << 0, 1, 1, 0;
    ry << std::cos(theta / 2), -std::sin(theta / 2), std::sin(theta / 2), std::cos(theta / 2);
    const std::vector<Eigen::MatrixXcd> flip_on_1{std::sqrt(1 - flip) * on_qubit(Eigen::Matrix2cd::Identity(), 1, 3),
                                                  std::sqrt(flip) * on_qubit(x, 1, 3)};
    const QuantumError damping = amplitude_damping_error(gamma);
    std::vector<Eigen::MatrixXcd> damp_on_1;
    for (const auto& k : damping.karus_matrices())
        damp_on_1.push_back(on_qubit(noise_test::dense(k), 1, 2));

    auto measured = [](QCircuit circuit, std::vector<QGate> before) {
        QProg prog;
        for (const QGate& g : before) prog.append(g);
        prog.append(circuit);
        prog.append(QMeasure(Qubit{0}, CBit{0, 0}));
        prog.append(QMeasure(Qubit{1}, CBit{0, 1}));
        return prog;
    };
    QCircuit both_flipped;  // X(0), X(1) under control 2; the model flips qubit 1 after its X
    both_flipped.append_gate(QGate(X, {0}, {}));
    both_flipped.append_gate(QGate(X, {1}, {}));
    QCircuit one_flipped;  // X(1) under control 0; every X damps its own qubit
    one_flipped.append_gate(QGate(X, {1}, {}));
    NoiseModel flip_model, damp_model;
    flip_model.add_quantum_error(pauli_x_error(flip), X, {1});
    damp_model.add_all_qubit_quantum_error(damping, X);

    struct Case {
        QProg prog;
        const NoiseModel& model;
        std::map<std::string, double> exact;
    };
    const std::vector<Case> cases{
        {measured(both_flipped.control({2}), {QGate(X, {2}, {})}), flip_model,
         exact_texts({{on_qubit(x, 2, 3)}, {controlled_x(2, 0, 3)}, {controlled_x(2, 1, 3)}, flip_on_1}, 3)},
        {measured(one_flipped.control({0}), {QGate(RY, {0}, {theta})}), damp_model,
         exact_texts({{on_qubit(ry, 0, 2)}, {controlled_x(0, 1, 2)}, damp_on_1}, 2)},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        set_simulation_seed(900 + k);
        CPUQVM<double> dense;
        dense.run(cases[k].prog, kShots, cases[k].model);
        expect_exact_frequencies(dense.result().m_counts, cases[k].exact, kShots);
        MPSQVM mps;
        mps.run(cases[k].prog, kShots, cases[k].model);
        expect_exact_frequencies(mps.result().m_counts, cases[k].exact, kShots);
    }
    clear_simulation_seed();
}
