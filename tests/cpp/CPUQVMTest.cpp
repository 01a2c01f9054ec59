#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include <fmt/format.h>

#include "CircuitTestSupport.h"
#include "RandomGate.h"
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"
#include "Core/Noise/NoiseModel.h"
#include "Core/Noise/QuantumError.h"
#include "Core/QuantumMachine/RandomSources.h"
#include "TestSupport.h"
#include "Utils/MemoryLimit.h"

using namespace Vexil3;
using namespace circuit_test;
using Amplitudes = std::vector<std::complex<double>>;

namespace {

template <typename T>
Amplitudes run_state(const QCircuit& circuit, size_t n) {
    CPUQVM<T> machine;
    QProg prog(circuit);
    prog.append(QGate(I, {n - 1}, {}));  // occupy every qubit
    machine.run(prog, 1);
    return machine.result().m_final_state;
}

double max_distance(const Amplitudes& a, const Amplitudes& b) {
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

}  // namespace

TEST(CPUQVM, RandomCircuitsMatchDenseReference) {
    std::mt19937 rng(99);
    for (int trial = 0; trial < 24; ++trial) {
        const size_t n = 5 + trial % 6;  // 5 to 10 qubits
        QCircuit circuit;
        Amplitudes expected(size_t{1} << n, 0.0);
        expected[0] = 1.0;
        for (size_t q = 0; q < n; ++q) {  // spread amplitude over every basis state first
            const QGate mix(U3, {q}, {0.3 + q, 1.1 * q, -0.7});
            circuit.append_gate(mix);
            apply_reference(expected, mix);
        }
        for (int k = 0; k < 40; ++k) {
            const QGate gate = random_gate(rng, n);
            circuit.append_gate(gate);
            apply_reference(expected, gate);
        }
        EXPECT_LT(max_distance(run_state<double>(circuit, n), expected), 1e-12) << "trial " << trial;
        EXPECT_LT(max_distance(run_state<float>(circuit, n), expected), 1e-5) << "trial " << trial;
    }
}

TEST(CPUQVM, DaggeredAndControlledCircuits) {
    std::mt19937 rng(5);
    constexpr size_t n = 6;
    for (int trial = 0; trial < 10; ++trial) {
        const QCircuit c = random_circuit(rng, n, 2);
        Amplitudes expected(size_t{1} << n, 0.0);
        expected[0] = 1.0;
        for (const QGate& gate : c.gate_operations(false)) apply_reference(expected, gate);
        EXPECT_LT(max_distance(run_state<double>(c, n), expected), 1e-12) << trial;
    }
}

TEST(CPUQVM, GateEdgeCases) {
    CPUQVM<double> machine;
    QProg prog;
    prog.append(QGate(H, {0}, {}));
    prog.append(QGate(BARRIER, {0, 1}, {}));
    prog.append(QGate(IDLE, {1}, {3}));
    machine.run(prog, 1);
    EXPECT_NEAR(std::abs(machine.result().m_final_state[1]), std::sqrt(0.5), 1e-15);
}

TEST(CPUQVM, InitialStateAndEvolve) {
    CPUQVM<double> machine;
    Amplitudes basis(8, 0.0);
    basis[5] = 1.0;
    machine.init_state(basis);
    QProg prog;
    prog.append(QGate(X, {0}, {}));
    machine.run(prog, 1);
    const QResult result = machine.result();
    ASSERT_EQ(result.m_final_state.size(), 8u);
    EXPECT_EQ(result.m_final_state[4], std::complex<double>(1, 0));
    EXPECT_EQ(result.m_shots, 0u);
    EXPECT_TRUE(result.m_counts.empty());

    QCircuit flip;
    flip.append_gate(QGate(X, {1}, {}));
    auto& evolved = machine.evolve(flip);
    EXPECT_EQ(evolved[6], std::complex<double>(1, 0));
    Amplitudes fresh(8, 0.0);
    fresh[0] = 1.0;
    EXPECT_EQ(machine.evolve(flip, fresh)[2], std::complex<double>(1, 0));
    expect_throw_with<std::runtime_error>([&] { machine.evolve(flip, Amplitudes(16, 0.0)); },
                                          "a state of 16 amplitudes does not fit the machine's 8.");
}

// Shot-by-shot runs (a gate after the measurement) of every length leave the
// last shot's state both in the record and in the engine, where an evolution
// goes on from it: X(0), measure, H(1) gives (|01> + |11>)/sqrt(2), and a
// further H(1) gives |01>.
// A result is a copy of the whole record, its amplitudes copied on the
// engine's threads (2^18 of them here, over every qubit of a random circuit),
// and owns them: changing one result leaves the next alone.
TEST(CPUQVM, ResultsAreWholeCopiesOfTheRecord) {
    constexpr size_t n = 18;
    std::mt19937 rng(18);
    QProg prog;
    for (size_t q = 0; q < n; ++q) prog.append(QGate(H, {q}, {}));
    for (int k = 0; k < 60; ++k) prog.append(random_gate(rng, n));
    for (size_t q = 0; q < 4; ++q) prog.append(QMeasure(Qubit{q}, CBit{0, q}));
    CPUQVM<double> machine;
    machine.run(prog, 50);
    QResult first = machine.result();
    const QResult second = machine.result();
    ASSERT_EQ(first.m_final_state.size(), size_t{1} << n);
    EXPECT_EQ(first.m_final_state, second.m_final_state);
    EXPECT_EQ(first.m_shots, second.m_shots);
    EXPECT_EQ(first.m_qubits, second.m_qubits);
    EXPECT_EQ(first.m_cbits, second.m_cbits);
    EXPECT_EQ(first.m_counts, second.m_counts);
    first.m_final_state[12345] = 7.0;
    EXPECT_NE(machine.result().m_final_state[12345], std::complex<double>(7.0));
}

TEST(CPUQVM, ShotByShotRunsLeaveTheLastShotInTheRecordAndTheEngine) {
    QProg prog;
    prog.append(QGate(X, {0}, {}));
    prog.append(QMeasure(Qubit{0}, CBit{0, 0}));
    prog.append(QGate(H, {1}, {}));
    QCircuit second_h;
    second_h.append_gate(QGate(H, {1}, {}));
    const double r = std::sqrt(0.5);
    for (const size_t shots : {1u, 2u, 5u}) {
        CPUQVM<double> machine;
        machine.run(prog, shots);
        const Amplitudes expected{0.0, r, 0.0, r};
        EXPECT_LT(max_distance(machine.result().m_final_state, expected), 1e-15) << shots;
        EXPECT_LT(max_distance(machine.current_state(), expected), 1e-15) << shots;
        EXPECT_EQ(machine.result().m_counts.at("1"), shots);
        EXPECT_LT(max_distance(machine.evolve(second_h), Amplitudes{0.0, 1.0, 0.0, 0.0}), 1e-15) << shots;
    }
}

TEST(CPUQVM, SampledShotsFollowBornRule) {
    set_simulation_seed(1234);
    CPUQVM<double> machine;
    QProg prog;
    prog.append(QGate(RY, {0}, {1.2}));
    prog.append(QGate(CNOT, {0, 1}, {}));
    prog.append(QGate(RY, {2}, {2.1}));
    for (size_t q = 0; q < 3; ++q) prog.append(QMeasure(Qubit{q}, CBit{0, q}));
    constexpr size_t kShots = 100000;
    machine.run(prog, kShots);
    const QResult sampled = machine.result();
    EXPECT_EQ(sampled.m_shots, kShots);
    const std::vector<double> exact = QResult{0, {0, 1, 2}, sampled.m_final_state, {}, {}}.get_prob_list({});
    size_t total = 0;
    for (const auto& [text, count] : sampled.m_counts) {
        const double p = exact[std::stoul(text, nullptr, 2)];
        EXPECT_LT(std::abs(double(count) - kShots * p), 6 * std::sqrt(kShots * p * (1 - p)) + 1) << text;
        total += count;
    }
    EXPECT_EQ(total, kShots);

    // A gate after the measurements forces collapsing shots; same distribution.
    prog.append(QGate(X, {2}, {}));
    constexpr size_t kSlowShots = 20000;
    machine.run(prog, kSlowShots);
    const QResult collapsed = machine.result();
    EXPECT_EQ(collapsed.m_shots, kSlowShots);
    for (const auto& [text, count] : collapsed.m_counts) {
        const double p = exact[std::stoul(text, nullptr, 2)];
        EXPECT_LT(std::abs(double(count) - kSlowShots * p), 6 * std::sqrt(kSlowShots * p * (1 - p)) + 1) << text;
    }
    clear_simulation_seed();
}

TEST(CPUQVM, KeysPutTheHighestBitFirstAndReadOutErrorsMix) {
    set_simulation_seed(77);
    CPUQVM<double> machine;
    QProg prog;
    prog.append(QGate(X, {0}, {}));
    prog.append(QMeasure(Qubit{0}, CBit{0, 0}));
    prog.append(QMeasure(Qubit{1}, CBit{0, 2}));
    machine.run(prog, 10);
    EXPECT_EQ(machine.result().m_counts, (std::unordered_map<std::string, size_t>{{"01", 10}}));

    // Read-out errors: the reported distribution is R^T p for p = (cos^2, sin^2) of
    // half the angle, whether the shots are sampled from one simulation or a
    // later gate on the qubit makes every shot collapse. Without the read-out
    // P(1) would be 0.23, with it 0.62: far apart beyond the 6-sigma bound.
    QMeasure m(Qubit{0}, CBit{0, 0});
    m.set_read_out_error({{0.5, 0.5}, {0.0, 1.0}});
    const double p1 = std::pow(std::sin(0.5), 2);
    const double reported1 = (1 - p1) * 0.5 + p1;
    for (const bool collapse : {false, true}) {
        QProg noisy;
        noisy.append(QGate(RY, {0}, {1.0}));
        noisy.append(m);
        if (collapse) noisy.append(QGate(X, {0}, {}));
        constexpr size_t kShots = 20000;
        machine.run(noisy, kShots);
        const double count1 = double(machine.result().m_counts["1"]);
        EXPECT_LT(std::abs(count1 - kShots * reported1), 6 * std::sqrt(kShots * reported1 * (1 - reported1)))
            << "collapse " << collapse;
    }

    QMeasure short_matrix(Qubit{0}, CBit{0, 0});
    short_matrix.set_read_out_error({{1.0, 0.0}});
    QProg refused;
    refused.append(QGate(X, {0}, {}));
    refused.append(short_matrix);
    refused.append(QGate(X, {0}, {}));  // forces a collapsing measurement
    expect_throw_with<std::runtime_error>([&] { machine.run(refused, 1); },
                                          "the read-out matrix of qubit 0 is not a 2 x 2 matrix of probabilities "
                                          "whose rows sum to 1.");
    clear_simulation_seed();
}

// Measurements at the end of a program are sampled; their read-out errors
// still apply: H, then a read-out that reports 1 for a true 0 half the time.
TEST(CPUQVM, ReadOutErrorsApplyToMeasurementsAtTheEnd) {
    set_simulation_seed(8);
    QProg prog;
    prog.append(QGate(H, {0}, {}));
    QMeasure measure(Qubit{0}, CBit{0, 0});
    measure.set_read_out_error({{0.5, 0.5}, {0.0, 1.0}});
    prog.append(measure);
    CPUQVM<double> machine;
    constexpr size_t kShots = 20000;
    machine.run(prog, kShots);
    EXPECT_NEAR(double(machine.result().m_counts["1"]), 0.75 * kShots, 6 * std::sqrt(kShots * 0.75 * 0.25));
    clear_simulation_seed();
}

// A read-out matrix that is no 2 x 2 matrix of probabilities with rows
// summing to 1 is refused before the run starts, on the sampled path and the
// collapsing one, whether the measurement or the noise model carries it; the
// record of the previous run stays as it was.
TEST(CPUQVM, UnfitReadOutMatricesAreRefusedBeforeTheRun) {
    using ReadOut = std::vector<std::vector<double>>;
    const double nan = std::nan("");
    const std::vector<ReadOut> unfit{
        {{nan, 1.0}, {0.0, 1.0}},        {{-0.5, 1.5}, {0.0, 1.0}}, {{0.9, 0.2}, {0.0, 1.0}},
        {{0.5, 0.5}},                    {{1, 0}, {0, 1}, {0, 1}},  {{1.0, 0.0}, {0.0, 0.5, 0.5}},
        {{1.0, 0.0}, {0.5, 0.5 + 1e-7}},
    };
    const std::string message = "the read-out matrix of qubit 1 is not a 2 x 2 matrix of probabilities whose rows "
                                "sum to 1.";
    CPUQVM<double> machine;
    QProg good;
    good.append(QGate(H, {1}, {}));
    good.append(QMeasure(Qubit{1}, CBit{0, 0}));
    machine.run(good, 100);
    const QResult before = machine.result();

    for (const ReadOut& probs : unfit) {
        for (const bool collapse : {false, true}) {
            SCOPED_TRACE(fmt::format("{} rows, collapse {}", probs.size(), collapse));
            QMeasure measure(Qubit{1}, CBit{0, 0});
            measure.set_read_out_error(probs);
            QProg prog;
            prog.append(QGate(X, {1}, {}));
            prog.append(measure);
            if (collapse) prog.append(QGate(X, {1}, {}));
            expect_throw_with<std::runtime_error>([&] { machine.run(prog, 100); }, message);
            EXPECT_EQ(machine.result().m_counts, before.m_counts);
            EXPECT_EQ(machine.result().m_shots, before.m_shots);
        }
    }
    // A model's matrix is checked on the qubits it reaches; the model takes
    // rows a little off 1, the run does not.
    NoiseModel model;
    model.add_all_qubit_read_out_error(unfit.back());
    expect_throw_with<std::runtime_error>([&] { machine.run(good, 100, model); }, message);
    EXPECT_EQ(machine.result().m_counts, before.m_counts);
}

TEST(CPUQVM, KrausOperationsRunAndAverageToTheChannel) {
    set_simulation_seed(4242);
    const double gamma = 0.35;
    const Karus damping({0}, {{1, 0, 0, std::sqrt(1 - gamma)}, {0, std::sqrt(gamma), 0, 0}});
    QProg prog;
    prog.append(QGate(H, {0}, {}));
    prog.append(damping);
    prog.append(QMeasure(Qubit{0}, CBit{0, 0}));
    CPUQVM<double> machine;
    constexpr size_t kShots = 50000;
    machine.run(prog, kShots);
    // From |+>, amplitude damping leaves P(1) = (1 - gamma) / 2.
    const double p1 = (1 - gamma) / 2;
    const double count1 = double(machine.result().m_counts["1"]);
    EXPECT_LT(std::abs(count1 - kShots * p1), 6 * std::sqrt(kShots * p1 * (1 - p1)));

    QProg single;
    single.append(Karus({0}, {{0, 1, 1, 0}}));  // one operator: applied as it is
    machine.run(single, 1);
    EXPECT_EQ(machine.result().m_final_state[1], std::complex<double>(1, 0));

    const double nan = std::nan("");
    QProg broken;
    broken.append(Karus({0}, {{nan, 0, 0, nan}, {1, 0, 0, 1}}));
    expect_throw_with<std::runtime_error>([&] { machine.run(broken, 1); },
                                          "Kraus operators leave no probability for the last operator (the others "
                                          "sum to nan).");
    clear_simulation_seed();
}

TEST(QResult, RecordsAndProbabilities) {
    QResult record;
    record.m_cbits = {{0, true}, {2, false}};
    record.record_shot();
    EXPECT_EQ(record.m_counts.at("01"), 1u);
    record.m_counts = {{"11", 250}, {"10", 750}};
    record.m_shots = 1000;
    EXPECT_EQ(record.get_prob_dict({7}).at("11"), 0.25);
    const std::vector<double> list = record.get_prob_list({});
    EXPECT_EQ(list, (std::vector<double>{0, 0, 0.75, 0.25}));

    QResult state;
    state.m_final_state.assign(8, 0.0);
    state.m_final_state[1] = std::sqrt(0.5);  // qubit 0 set
    state.m_final_state[4] = std::sqrt(0.5);  // qubit 2 set
    const auto dict = state.get_prob_dict({2, 0});
    EXPECT_NEAR(dict.at("01"), 0.5, 1e-15);  // first character: qubit 0
    EXPECT_NEAR(dict.at("10"), 0.5, 1e-15);
    EXPECT_EQ(dict.at("00"), 0.0);
    const std::string line = expect_throw_with<std::runtime_error>([&] { state.get_prob_dict({3}); },
                                                                   "qubits_list arg error.");
    EXPECT_NE(line.find(" get_prob_dict qubits_list arg error.\n"), std::string::npos);
    expect_throw_with<std::runtime_error>([&] { state.get_prob_list({0, 3}); }, "qubits_list arg error.");
    EXPECT_EQ(state.get_prob_list({}).size(), 8u);
    EXPECT_NEAR(state.get_prob_dict({}).at(""), 1.0, 1e-15);
    EXPECT_EQ(QResult{}.get_prob_list({}), std::vector<double>{0.0});
}

// Qubits listed out of order on both sides of a byte of the index: index
// 1032 has qubits 10 and 3 set, index 513 qubits 9 and 0, so over the list
// (10, 3, 9, 0) they are outcomes 0b0011 and 0b1100.
TEST(QResult, ProbabilitiesGatherQubitsAcrossTheBytesOfAnIndex) {
    QResult state;
    state.m_final_state.assign(2048, 0.0);
    state.m_final_state[1032] = 0.5;
    state.m_final_state[513] = std::sqrt(0.75);
    const std::vector<size_t> qubits{10, 3, 9, 0};
    std::vector<double> expected(16, 0.0);
    expected[0b0011] = 0.25;
    expected[0b1100] = 0.75;
    const std::vector<double> list = state.get_prob_list(qubits);
    ASSERT_EQ(list.size(), 16u);
    for (size_t outcome = 0; outcome < 16; ++outcome) EXPECT_NEAR(list[outcome], expected[outcome], 1e-15) << outcome;
    const auto dict = state.get_prob_dict(qubits);
    EXPECT_EQ(dict.size(), 16u);
    EXPECT_NEAR(dict.at("0011"), 0.25, 1e-15);
    EXPECT_NEAR(dict.at("1100"), 0.75, 1e-15);
    EXPECT_EQ(dict.at("0101"), 0.0);
}

TEST(CPUQVM, KrausOperationsRunUnderAnEnabledNoiseModel) {
    set_simulation_seed(5150);
    // A certain decay of |1> to |0>; the model's error on qubit 1 leaves qubit 0 alone.
    QProg prog;
    prog.append(QGate(X, {0}, {}));
    prog.append(Karus({0}, {{1, 0, 0, 0}, {0, 1, 0, 0}}));
    prog.append(QGate(H, {1}, {}));
    prog.append(QMeasure(Qubit{0}, CBit{0, 0}));
    NoiseModel model;
    model.add_quantum_error(pauli_x_error(1.0), H, {1});
    CPUQVM<double> machine;
    machine.run(prog, 50, model);
    EXPECT_EQ(machine.result().m_counts, (std::unordered_map<std::string, size_t>{{"0", 50}}));
    clear_simulation_seed();
}

TEST(CPUQVM, NoisyRunsAverageToTheExactChannel) {
    set_simulation_seed(31337);
    const double theta = 1.1, gamma = 0.3, flip = 0.25;
    QProg prog;
    prog.append(QGate(RY, {0}, {theta}));
    prog.append(QGate(X, {1}, {}));
    prog.append(QMeasure(Qubit{0}, CBit{0, 0}));
    prog.append(QMeasure(Qubit{1}, CBit{0, 1}));
    NoiseModel model;
    model.add_quantum_error(amplitude_damping_error(gamma), RY, {0});
    model.add_quantum_error(pauli_x_error(flip), X, {1});
    model.add_read_out_error({{0.95, 0.05}, {0.1, 0.9}}, 0);

    CPUQVM<double> machine;
    constexpr size_t kShots = 40000;
    machine.run(prog, kShots, model);
    // Exact: qubit 0 damped, then read out through R; qubit 1 flipped back with probability `flip`.
    const double p_excited = std::pow(std::sin(theta / 2), 2) * (1 - gamma);
    const double p0 = (1 - p_excited) * 0.05 + p_excited * 0.9;
    const double p1 = 1 - flip;
    const std::map<std::string, double> exact{{"00", (1 - p1) * (1 - p0)}, {"01", (1 - p1) * p0},
                                              {"10", p1 * (1 - p0)}, {"11", p1 * p0}};
    const QResult result = machine.result();
    EXPECT_EQ(result.m_shots, kShots);
    for (const auto& [text, p] : exact) {
        const auto found = result.m_counts.find(text);
        const double count = found == result.m_counts.end() ? 0.0 : double(found->second);
        EXPECT_LT(std::abs(count - kShots * p), 6 * std::sqrt(kShots * p * (1 - p))) << text;
    }
    clear_simulation_seed();
}

TEST(CPUQVM, RegistersBeyondMemoryAreRefusedBeforeAllocation) {
    QProg wide;
    wide.append(QGate(H, {40}, {}));
    CPUQVM<double> machine;
    expect_throw_with<std::runtime_error>([&] { machine.run(wide, 1); },
                                          fmt::format("init_state: 41 qubits need 35184372088832 bytes; at most {} "
                                                      "bytes can be allocated",
                                                      allocation_limit_bytes()));
    QStateCPU<float> engine;
    EXPECT_THROW(engine.init_state(64, {}), std::runtime_error);
}

// Noisy runs on several threads at once each rewrite their own programs. A
// bit flip of probability 1 after every Y makes each outcome certain: 1 for a
// qubit under X, 0 for one under Y (Y then X leaves |0> up to a phase); every
// thread has its own pattern, so a program mixed up with another's shows.
TEST(CPUQVM, NoisyRunsOnSeveralThreadsAtOnceKeepTheirOwnPrograms) {
    NoiseModel model;
    model.add_all_qubit_quantum_error(pauli_x_error(1.0), Y);
    constexpr size_t kThreads = 4, kQubits = 5, kShots = 200;
    auto pattern_run = [&](size_t pattern) {
        QProg prog;
        for (size_t q = 0; q < kQubits; ++q) prog.append(QGate((pattern >> q) & 1u ? X : Y, {q}, {}));
        for (size_t q = 0; q < kQubits; ++q) prog.append(QMeasure(Qubit{q}, CBit{0, q}));
        CPUQVM<double> machine;
        machine.run(prog, kShots, model);
        return machine.result().m_counts;
    };
    std::vector<std::unordered_map<std::string, size_t>> counts(kThreads);
    std::vector<std::thread> threads;
    const size_t patterns[kThreads] = {0b00001, 0b10110, 0b01011, 0b11100};
    for (size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { counts[t] = pattern_run(patterns[t]); });
    for (std::thread& thread : threads) thread.join();
    const std::string texts[kThreads] = {"00001", "10110", "01011", "11100"};
    for (size_t t = 0; t < kThreads; ++t)
        EXPECT_EQ(counts[t], (std::unordered_map<std::string, size_t>{{texts[t], kShots}})) << "thread " << t;
}
