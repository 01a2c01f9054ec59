// Passes split over threads give the results of one thread, and the kernels
// that touch only the amplitudes a gate changes agree with the general
// kernels at every target position, with and without controls.

#include <gtest/gtest.h>

#include <omp.h>

#include <random>
#include <set>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"
#include "Core/QuantumMachine/CPUQVM/PassScheduling.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "Core/QuantumMachine/RandomSources.h"
#include "QStateCPUReference.h"

using namespace Vexil3;
using namespace Vexil3Test;

namespace {

// Sets the OpenMP thread count for one scope.
class ThreadCount {
public:
    explicit ThreadCount(int threads) : m_saved(omp_get_max_threads()) { omp_set_num_threads(threads); }
    ~ThreadCount() { omp_set_num_threads(m_saved); }

private:
    int m_saved;
};

constexpr std::size_t kSmall = 5;

QStateCPU<double> engine_from(const Eigen::VectorXcd& start) {
    QStateCPU<double> engine(kSmall);
    engine.init_state(kSmall, to_flat(start));
    return engine;
}

// The qubits other than the listed ones, the first of them as a control.
Qubits one_free_control(const Qubits& used) {
    for (std::size_t q = 0; q < kSmall; ++q)
        if (std::find(used.begin(), used.end(), q) == used.end()) return {q};
    return {};
}

void expect_same(const QStateCPU<double>& a, const QStateCPU<double>& b, const std::string& what) {
    const Flat x = a.get_state_vector(), y = b.get_state_vector();
    double worst = 0;
    for (std::size_t k = 0; k < x.size(); ++k) worst = std::max(worst, std::abs(x[k] - y[k]));
    EXPECT_LT(worst, 1e-14) << what;
}

}  // namespace

TEST(QStateCPUSelectiveKernels, OneTargetPermutationsAndDiagonalsMatchTheGeneralKernel) {
    std::mt19937_64 rng(5);
    const Eigen::VectorXcd start = random_state(kSmall, rng);
    for (GateType type : {X, Z, S, T, P, U1, RZ, Z1}) {
        const Eigen::MatrixXcd u = get_unitary_matrix(type, {0.37});
        for (std::size_t q = 0; q < kSmall; ++q)
            for (const Qubits& controls : {Qubits{}, one_free_control({q})})
                for (bool dagger : {false, true}) {
                    auto named = engine_from(start), general = engine_from(start);
                    Flat m = flatten(u), g = flatten(u);
                    named.apply_single_gate_with_control(q, controls, m, dagger, type);
                    general.apply_single_gate_with_control(q, controls, g, dagger, U4);
                    expect_same(named, general, std::to_string(type) + " on " + std::to_string(q));
                }
    }
}

// Named two-qubit kinds read the first target as the high bit, the general
// kernel as the low bit: the named (a, b) is the general (b, a).
TEST(QStateCPUSelectiveKernels, TwoTargetPermutationsAndDiagonalsMatchTheGeneralKernel) {
    std::mt19937_64 rng(6);
    const Eigen::VectorXcd start = random_state(kSmall, rng);
    for (GateType type : {CNOT, CZ, SWAP, CP}) {
        const Eigen::MatrixXcd u = get_unitary_matrix(type, {0.61});
        for (std::size_t a = 0; a < kSmall; ++a)
            for (std::size_t b = 0; b < kSmall; ++b) {
                if (a == b) continue;
                for (const Qubits& controls : {Qubits{}, one_free_control({a, b})}) {
                    auto named = engine_from(start), general = engine_from(start);
                    Flat m = flatten(u), g = flatten(u);
                    named.apply_double_gate_with_control(a, b, controls, m, true, type);
                    general.apply_double_gate_with_control(b, a, controls, g, true, ORACLE);
                    expect_same(named, general, std::to_string(type) + " on " + std::to_string(a) + std::to_string(b));
                }
            }
    }
}

// TOFFOLI exchanges only the pairs with both first targets set; the dense
// 8 x 8 product on the same targets is the reference.
TEST(QStateCPUSelectiveKernels, ToffoliMatchesTheDenseProduct) {
    std::mt19937_64 rng(7);
    const Eigen::VectorXcd start = random_state(kSmall, rng);
    const Eigen::MatrixXcd toffoli = get_unitary_matrix(TOFFOLI, {});
    for (std::size_t a = 0; a < kSmall; ++a)
        for (std::size_t b = 0; b < kSmall; ++b)
            for (std::size_t c = 0; c < kSmall; ++c) {
                if (a == b || b == c || a == c) continue;
                for (const Qubits& controls : {Qubits{}, one_free_control({a, b, c})}) {
                    CPUQVM<double> machine;
                    machine.state().init_state(kSmall, to_flat(start));
                    machine.process_gate(QGate(TOFFOLI, {a, b, c}, controls, {}));
                    auto dense = engine_from(start);
                    Flat m = flatten(toffoli);
                    dense.apply_control_gate({c, b, a}, controls, m, false);
                    expect_same(machine.state(), dense, "TOFFOLI " + std::to_string(a) + std::to_string(b) +
                                                            std::to_string(c));
                }
            }
}

TEST(QStateCPUThreads, SmallPassesAndGuardedThreadsStayOnOneThread) {
    const ThreadCount three(3);
    EXPECT_EQ(QStateCPU<double>::_omp_thread_num(std::size_t{1} << 13), 1);
    EXPECT_EQ(QStateCPU<double>::_omp_thread_num(std::size_t{1} << 14), 3);
    const Kernels::SingleThreadPasses guard;
    EXPECT_EQ(QStateCPU<double>::_omp_thread_num(std::size_t{1} << 20), 1);
}

// A program of every kernel kind on 14 qubits (2^14 amplitudes, so every pass
// is split), with collapsing measurements between the gates: the final
// states agree to 1e-12 and the seeded counts are the same at 1, 2, 3, 7 and
// 8 threads.
TEST(QStateCPUThreads, EveryThreadCountGivesTheSameStatesAndShots) {
    constexpr std::size_t n = 14;
    std::mt19937_64 rng(9);
    std::uniform_int_distribution<std::size_t> qubit(0, n - 1);
    std::uniform_real_distribution<double> angle(-3, 3);
    QProg prog;
    for (int layer = 0; layer < 3; ++layer) {
        for (std::size_t q = 0; q < n; ++q) prog.append(QGate(layer % 2 ? U3 : H, {q}, {angle(rng), angle(rng), angle(rng)}));
        for (std::size_t q = layer % 2; q + 1 < n; q += 2) prog.append(QGate(layer % 3 ? CNOT : CZ, {q, q + 1}, {}));
        prog.append(QGate(RZ, {qubit(rng)}, {angle(rng)}));
        prog.append(QGate(TOFFOLI, {0, 7, 13}, {}));
        prog.append(QGate(SWAP, {2, 13}, {}));
        prog.append(QGate(CP, {3, 11}, {angle(rng)}));
        prog.append(QGate(RXX, {4, 9}, {angle(rng)}));
        prog.append(QMeasure(Qubit{std::size_t(layer)}, CBit{std::size_t(layer), std::size_t(layer)}));
    }
    std::vector<std::complex<double>> reference_state;
    std::unordered_map<std::string, size_t> reference_counts;
    for (int threads : {1, 2, 3, 7, 8}) {
        const ThreadCount count(threads);
        set_simulation_seed(123);
        CPUQVM<double> machine;
        machine.run(prog, 4);
        const QResult result = machine.result();
        if (reference_state.empty()) {
            reference_state = result.m_final_state;
            reference_counts = result.m_counts;
            continue;
        }
        EXPECT_EQ(result.m_counts, reference_counts) << threads << " threads";
        double worst = 0;
        for (std::size_t k = 0; k < reference_state.size(); ++k)
            worst = std::max(worst, std::abs(result.m_final_state[k] - reference_state[k]));
        EXPECT_LT(worst, 1e-12) << threads << " threads";
    }
    clear_simulation_seed();
}

// The dense and vectorised multi-target kernels split their runs per thread:
// 3 to 5 targets, with and without controls, give the one-thread state.
TEST(QStateCPUThreads, MultiTargetKernelsAgreeAtEveryThreadCount) {
    constexpr std::size_t n = 14;
    std::mt19937_64 rng(10);
    const Eigen::VectorXcd start = random_state(n, rng);
    for (std::size_t k : {3, 4, 5}) {
        const Flat m = flatten(random_unitary(std::size_t{1} << k, rng));
        for (const Qubits& controls : {Qubits{}, Qubits{6}}) {
            const Qubits targets = k == 3 ? Qubits{0, 9, 2} : k == 4 ? Qubits{13, 1, 4, 3} : Qubits{2, 3, 5, 0, 12};
            constexpr int kThreadCounts[] = {1, 3, 4};
            std::vector<Flat> states;
            for (int threads : kThreadCounts) {
                const ThreadCount count(threads);
                QStateCPU<double> engine(n);
                engine.init_state(n, to_flat(start));
                Flat copy = m;
                if (controls.empty()) engine.apply_gate(targets, copy, false);
                else engine.apply_control_gate(targets, controls, copy, false);
                states.push_back(engine.get_state_vector());
            }
            for (std::size_t other = 1; other < states.size(); ++other) {
                double worst = 0;
                for (std::size_t j = 0; j < states[0].size(); ++j)
                    worst = std::max(worst, std::abs(states[0][j] - states[other][j]));
                EXPECT_LT(worst, 1e-12) << k << " targets, " << kThreadCounts[other] << " threads";
            }
        }
    }
}

// A sequence of placed passes on 16 qubits and 8 threads, over groups and over
// runs of 4 groups: each covers every item once, and a gate that fixes none
// of the qubits that name the threads leaves every amplitude on the thread
// that had it in the pass before.
TEST(QStateCPUThreads, PlacedPassesCoverEveryItemOnceAndKeepEachAmplitudeOnItsThread) {
    constexpr std::size_t n = 16;
    const ThreadCount eight(8);
    std::vector<int> previous_owner;
    const std::vector<Qubits> gates = {{15}, {0}, {0, 1, 2}, {13, 14, 15}, {3, 7, 12}, {5}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
    const std::vector<bool> keeps = {false, true, true, false, false, true, false};
    for (std::size_t unit_bits : {0, 2}) {
        for (std::size_t k = 0; k < gates.size(); ++k) {
            std::uint64_t fixed = 0;
            for (std::size_t q : gates[k]) fixed |= std::uint64_t{1} << q;
            const std::size_t g = n - gates[k].size() - unit_bits;
            std::vector<int> visits(std::size_t{1} << g, 0), owner(std::size_t{1} << n, -1);
            Kernels::placed_pieces(g, std::uint64_t{1} << n, n, fixed, unit_bits,
                                   [&](std::uint64_t begin, std::uint64_t end) {
                for (std::uint64_t item = begin; item < end; ++item) {
                    ++visits[item];  // the ranges are disjoint, so no two threads share an entry
                    for (std::uint64_t j = 0; j < (std::uint64_t{1} << unit_bits); ++j) {
                        std::uint64_t base = (item << unit_bits) | j;
                        for (std::size_t q : std::set<std::size_t>(gates[k].begin(), gates[k].end()))
                            base = Kernels::insert_zero_bit(base, q);
                        for (std::uint64_t local = 0; local < (std::uint64_t{1} << gates[k].size()); ++local) {
                            std::uint64_t amplitude = base;
                            for (std::size_t u = 0; u < gates[k].size(); ++u)
                                if (local >> u & 1) amplitude |= std::uint64_t{1} << gates[k][u];
                            owner[amplitude] = omp_get_thread_num();
                        }
                    }
                }
            });
            EXPECT_EQ(std::count(visits.begin(), visits.end(), 1), std::ptrdiff_t(visits.size())) << "gate " << k;
            if (keeps[k]) EXPECT_EQ(owner, previous_owner) << "gate " << k << ", items of " << unit_bits;
            previous_owner = owner;
        }
    }
}
