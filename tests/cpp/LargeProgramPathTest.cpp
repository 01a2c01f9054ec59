// The state-vector machine's large-program path: which runs take it, and
// that it keeps every state up to a global phase and every distribution.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <set>
#include <random>
#include <string>

#include <fmt/format.h>

#include "FusionTestSupport.h"
#include "RoutingTestSupport.h"
#include "Core/Noise/QuantumError.h"
#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"
#include "Core/QuantumMachine/RandomSources.h"
#include "QuantumInformation/StateVector.h"

namespace {

using namespace Vexil3;
using Amplitudes = std::vector<std::complex<double>>;
constexpr size_t kLarge = CPUQVM<double>::kLargeProgramQubits;

// Random gates touching every one of n qubits.
QProg random_large_program(std::mt19937& rng, size_t n, int count) {
    QProg prog;
    for (size_t q = 0; q < n; ++q) prog.append(QGate(H, {q}, {}));
    for (const QGate& gate : routing_test::random_gates(rng, n, count)) prog.append(gate);
    prog.append(QGate(TOFFOLI, {0, 5, n - 1}, {}));
    return prog;
}

struct MachineRun {
    Amplitudes state;
    std::unordered_map<std::string, size_t> counts;
    bool took_path;
};

MachineRun run(const QProg& prog, bool path, size_t shots = 1, const NoiseModel& model = NoiseModel()) {
    CPUQVM<double> machine;
    machine.set_large_program_path(path);
    machine.run(prog, shots, model);
    return {machine.result().m_final_state, machine.result().m_counts, machine.last_run_took_large_program_path()};
}

// |<a|b>| = |a| |b| = 1: equal up to a global phase.
void expect_equal_up_to_phase(const Amplitudes& a, const Amplitudes& b) {
    ASSERT_EQ(a.size(), b.size());
    std::complex<double> overlap = 0;
    for (size_t i = 0; i < a.size(); ++i) overlap += std::conj(a[i]) * b[i];
    EXPECT_NEAR(std::abs(overlap), 1.0, 1e-9);
}

// The probability of every classical-bit text, from a final state and the
// measured (qubit, bit) pairs; texts hold bit 0 rightmost.
std::map<std::string, double> outcome_probabilities(const Amplitudes& state,
                                                    const std::vector<std::pair<size_t, size_t>>& measured,
                                                    size_t bits) {
    std::map<std::string, double> probabilities;
    for (size_t i = 0; i < state.size(); ++i) {
        std::string text(bits, '0');
        for (const auto& [qubit, bit] : measured)
            if ((i >> qubit) & 1) text[bits - 1 - bit] = '1';
        probabilities[text] += std::norm(state[i]);
    }
    return probabilities;
}

// Every outcome's count within 6 sigma of its probability.
void expect_counts_follow(const std::unordered_map<std::string, size_t>& counts,
                          const std::map<std::string, double>& probabilities, double shots) {
    for (const auto& [text, count] : counts) EXPECT_TRUE(probabilities.count(text)) << text;
    for (const auto& [text, p] : probabilities) {
        const double observed = counts.count(text) ? double(counts.at(text)) / shots : 0.0;
        EXPECT_LE(std::abs(observed - p), 6 * std::sqrt(p * (1 - p) / shots) + 1e-12) << text;
    }
}

// The largest difference between b and a turned by the phase that makes
// them agree on a's largest amplitude.
double distance_up_to_phase(const Amplitudes& a, const Amplitudes& b) {
    size_t largest = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i]) > std::abs(a[largest])) largest = i;
    const std::complex<double> phase = b[largest] / a[largest] / std::abs(b[largest] / a[largest]);
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(b[i] - phase * a[i]));
    return worst;
}

// The path gives the direct state up to its global phase, and the same
// counts for the same seed.
void expect_path_matches_direct(const QProg& prog, unsigned seed, const std::string& label = "") {
    set_simulation_seed(seed);
    const MachineRun path = run(prog, true, 2000);
    set_simulation_seed(seed);
    const MachineRun direct = run(prog, false, 2000);
    clear_simulation_seed();
    EXPECT_TRUE(path.took_path) << label;
    EXPECT_LT(distance_up_to_phase(direct.state, path.state), 1e-12) << label;
    EXPECT_EQ(path.counts, direct.counts) << label;
}

// Every gate kind, daggers, controls and nested circuits, measured at the
// end, through the path and directly. Programs of dense gates, of cheap
// diagonal and permuting gates, and of both, so that blocks go either way.
TEST(LargeProgramPath, BlockedRunsMatchDirectRuns) {
    std::mt19937 rng(31);
    const std::vector<QGate> cheap = {QGate(CZ, {0, 1}, {}), QGate(CP, {0, 1}, {0.7}), QGate(T, {0}, {}),
                                      QGate(CNOT, {0, 1}, {}), QGate(SWAP, {0, 1}, {}), QGate(S, {0}, {})};
    for (const int cheap_share : {0, 3, 4}) {  // in quarters of the gates
        QProg prog;
        for (size_t q = 0; q < kLarge; ++q) prog.append(QGate(H, {q}, {}));
        for (int k = 0; k < 250; ++k) {
            if (int(rng() % 4) >= cheap_share) {
                prog.append(fusion_test::random_gate(rng, kLarge));
                continue;
            }
            const std::vector<size_t> qubits = fusion_test::distinct_qubits(rng, kLarge, 2);
            const QGate& pattern = cheap[rng() % cheap.size()];
            std::vector<size_t> targets(qubits.begin(), qubits.begin() + long(pattern.target_qubits().size()));
            prog.append(QGate(pattern.gate_type(), targets, pattern.parameters()).set_dagger(rng() % 2 == 0));
        }
        prog.append(fusion_test::random_nested_circuit(rng, kLarge, 30));
        for (size_t q = 0; q < 6; ++q) prog.append(QMeasure(Qubit{3 * q}, CBit{0, q}));
        expect_path_matches_direct(prog, 310, std::to_string(cheap_share));
    }
}

// A QFT's blocks are diagonals (controlled phases among four qubits) and
// blocks that change one or two qubits (Hadamards amid the phases), which the
// path takes as matrices and the engine sweeps; forwards and daggered, after
// a layer that spreads the state.
TEST(LargeProgramPath, QftBlocksMatchDirectRuns) {
    const double pi = 3.141592653589793;
    QProg prog;
    for (size_t q = 0; q < kLarge; ++q) prog.append(QGate(q % 3 ? RY : H, {q}, {0.3 + 0.1 * double(q)}));
    for (const bool dagger : {false, true})
        for (size_t i = 0; i < kLarge; ++i) {
            prog.append(QGate(H, {i}, {}));
            for (size_t j = i + 1; j < kLarge; ++j) {
                QGate phase(CP, {j, i}, {pi / double(size_t{1} << (j - i))});
                prog.append(phase.set_dagger(dagger));
            }
        }
    for (size_t q = 0; q < 6; ++q) prog.append(QMeasure(Qubit{3 * q + 1}, CBit{0, q}));
    expect_path_matches_direct(prog, 311);
}

// ECHO and IDLE change no state, so no number of enclosing controls may
// stop the path: both kinds under 0 to 3 controls, daggered or not, inside a
// circuit between gates that do act on their target.
TEST(LargeProgramPath, EchoAndIdleUnderControlsRunAsDirectly) {
    const std::vector<size_t> all_controls = {0, 3, 5};
    for (size_t count = 0; count <= all_controls.size(); ++count)
        for (const bool dagger : {false, true}) {
            QCircuit inner;
            inner.append_gate(QGate(H, {1}, {}));
            inner.append_gate(QGate(ECHO, {1}, {}));
            inner.append_gate(QGate(RY, {1}, {0.4}));
            inner.append_gate(QGate(IDLE, {1}, {3}));
            inner.append_gate(QGate(RX, {1}, {0.3}));
            if (dagger) inner = inner.dagger();
            const std::vector<size_t> controls(all_controls.begin(), all_controls.begin() + long(count));
            QProg prog;
            for (size_t q = 0; q < kLarge; ++q) prog.append(QGate(RY, {q}, {q == 1 ? 0.0 : 2.4}));
            prog.append(count ? inner.control(controls) : inner);
            for (const size_t q : {size_t{1}, size_t{0}, size_t{3}}) prog.append(QMeasure(Qubit{q}, CBit{0, q}));
            expect_path_matches_direct(prog, 312, fmt::format("{} controls, dagger {}", count, dagger));
        }
}

TEST(LargeProgramPath, TakenFromEighteenQubits) {
    std::mt19937 rng(18);
    for (const size_t n : {kLarge - 1, kLarge}) {
        const QProg prog = random_large_program(rng, n, 60);
        const MachineRun path = run(prog, true), direct = run(prog, false);
        EXPECT_EQ(path.took_path, n >= kLarge) << n;
        EXPECT_FALSE(direct.took_path);
        expect_equal_up_to_phase(path.state, direct.state);
    }
}

TEST(LargeProgramPath, NoisyKrausAndProjectorProgramsRunAsGiven) {
    std::mt19937 rng(3);
    const QProg base = random_large_program(rng, kLarge, 10);
    NoiseModel noisy;
    noisy.add_all_qubit_quantum_error(depolarizing_error(0.01), H);
    QProg with_kraus = QProg(base).append(QMeasure(Qubit{0}, CBit{0, 0})).append(QGate(X, {0}, {}));
    with_kraus.append(Karus({1}, {{1, 0, 0, 1}}));
    QProg with_projector = QProg(base).append(QGate(P0, {2}, {}));
    QProg nested_projector;
    nested_projector.append(QProg(base).append(QGate(P11, {2, 3}, {})));
    EXPECT_FALSE(run(base, true, 1, noisy).took_path);
    EXPECT_FALSE(run(with_kraus, true).took_path);
    EXPECT_FALSE(run(with_projector, true).took_path);
    EXPECT_FALSE(run(nested_projector, true).took_path);
    EXPECT_TRUE(run(base, true).took_path);
}

// A measurement inside a nested program, gates on other qubits after it.
TEST(LargeProgramPath, MidProgramMeasurementsAndNestedProgramsKeepTheirDistribution) {
    set_simulation_seed(190);
    std::mt19937 rng(19);
    QProg inner = random_large_program(rng, kLarge, 30);
    inner.append(QMeasure(Qubit{1}, CBit{0, 0}));
    QProg prog;
    prog.append(inner).append(QGate(RY, {2}, {0.9})).append(QGate(CNOT, {2, 3}, {}));
    for (size_t q = 2; q < 5; ++q) prog.append(QMeasure(Qubit{q}, CBit{0, q - 1}));
    const size_t shots = 10000;
    const MachineRun path = run(prog, true, shots);
    clear_simulation_seed();
    EXPECT_TRUE(path.took_path);
    const Amplitudes direct = run(prog, false).state;
    expect_counts_follow(path.counts, outcome_probabilities(direct, {{1, 0}, {2, 1}, {3, 2}, {4, 3}}, 4),
                         double(shots));
}

// A gate on a measured qubit makes every shot collapse: the second reading
// of qubit 0, after an X, is the negation of the first in every shot.
TEST(LargeProgramPath, CollapsingShotsKeepTheMeasuredValue) {
    set_simulation_seed(191);
    std::mt19937 rng(20);
    QProg prog = random_large_program(rng, kLarge, 10);
    prog.append(QMeasure(Qubit{0}, CBit{0, 0})).append(QGate(X, {0}, {})).append(QMeasure(Qubit{0}, CBit{0, 1}));
    const size_t shots = 40;
    const MachineRun path = run(prog, true, shots);
    clear_simulation_seed();
    EXPECT_TRUE(path.took_path);
    size_t total = 0;
    for (const auto& [text, count] : path.counts) {
        EXPECT_TRUE(text == "01" || text == "10") << text;
        total += count;
    }
    EXPECT_EQ(total, shots);
}

TEST(LargeProgramPath, EvolveTakesThePathAboveAThousandGates) {
    std::mt19937 rng(1001);
    QCircuit circuit, first, second;
    for (size_t q = 0; q < kLarge; ++q) circuit.append_gate(QGate(H, {q}, {}));
    for (const QGate& gate : routing_test::random_gates(rng, kLarge, 1000 - int(kLarge))) circuit.append_gate(gate);
    ASSERT_EQ(circuit.gate_operations(false).size(), 1000u);

    auto evolve = [](const std::vector<const QCircuit*>& parts, bool path, bool* took) {
        CPUQVM<double> machine;
        machine.set_large_program_path(path);
        machine.state().set_qubits_num(kLarge);
        machine.state().init_state();
        for (const QCircuit* part : parts) machine.evolve(*part);
        if (took) *took = machine.last_run_took_large_program_path();
        return Amplitudes(machine.current_state().begin(), machine.current_state().end());
    };
    bool took = true;
    evolve({&circuit}, true, &took);
    EXPECT_FALSE(took) << "exactly 1000 gates stays direct";

    const auto gates = circuit.gate_operations(false);
    for (size_t k = 0; k < gates.size(); ++k) (k < gates.size() / 2 ? first : second).append_gate(gates[k]);
    circuit.append_gate(QGate(CZ, {0, 17}, {}));
    second.append_gate(QGate(CZ, {0, 17}, {}));
    const Amplitudes blocked = evolve({&circuit}, true, &took);
    EXPECT_TRUE(took);
    expect_equal_up_to_phase(blocked, evolve({&first, &second}, false, nullptr));
}

TEST(LargeProgramPath, StateVectorEvolveStaysExact) {
    std::mt19937 rng(4);
    const QProg prog = random_large_program(rng, kLarge, 40);
    const QCircuit circuit = prog.to_circuit();
    const Amplitudes direct = run(prog, false).state;
    const QuantumInformation::StateVector evolved = QuantumInformation::StateVector(kLarge).evolve(circuit);
    double worst = 0;
    for (size_t i = 0; i < direct.size(); ++i) worst = std::max(worst, std::abs(evolved.at(i) - direct[i]));
    EXPECT_LT(worst, 1e-10);
}

}  // namespace
