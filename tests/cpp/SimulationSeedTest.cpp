#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>

#include "Core/Noise/QuantumError.h"
#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"
#include "Core/QuantumMachine/RandomSources.h"

using namespace Vexil3;

namespace {

// H, then a measurement that reports 1 for a true 0 half of the time, then a
// gate on the measured qubit so that every shot collapses: P(report 1) = 3/4
// only when the read-out draw is independent of the measurement's draw.
QProg half_flipped_read_out() {
    QProg prog;
    prog.append(QGate(H, {0}, {}));
    QMeasure measure(Qubit{0}, CBit{0, 0});
    measure.set_read_out_error({{0.5, 0.5}, {0.0, 1.0}});
    prog.append(measure);
    prog.append(QGate(X, {0}, {}));
    return prog;
}

template <typename T>
class SimulationSeed : public testing::Test {
protected:
    void TearDown() override { clear_simulation_seed(); }
};
using Precisions = testing::Types<double, float>;
TYPED_TEST_SUITE(SimulationSeed, Precisions);

TYPED_TEST(SimulationSeed, ReadOutDrawsDoNotFollowTheMeasurementDraws) {
    constexpr size_t kShots = 20000;
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        set_simulation_seed(seed);
        CPUQVM<TypeParam> machine;
        machine.run(half_flipped_read_out(), kShots);
        const double ones = double(machine.result().m_counts["1"]);
        EXPECT_NEAR(ones, 0.75 * kShots, 6 * std::sqrt(kShots * 0.75 * 0.25)) << "seed " << seed;
    }
}

TYPED_TEST(SimulationSeed, ReseedingRepeatsNoisyRunsWhateverTheEnginesDrewBefore) {
    QProg prog = half_flipped_read_out();
    prog.append(QGate(CNOT, {0, 1}, {}));
    prog.append(QMeasure(Qubit{1}, CBit{0, 1}));
    NoiseModel model;
    model.add_all_qubit_quantum_error(depolarizing_error(0.3), CNOT);
    model.add_all_qubit_quantum_error(amplitude_damping_error(0.2), H);
    model.add_read_out_error({{0.9, 0.1}, {0.2, 0.8}}, 1);

    CPUQVM<TypeParam> machine;
    auto counts_of_run = [&] {
        machine.run(prog, 500, model);
        return machine.result().m_counts;
    };
    set_simulation_seed(11);
    const auto first = counts_of_run();
    const auto advanced = counts_of_run();  // every engine has moved on
    set_simulation_seed(11);
    EXPECT_EQ(counts_of_run(), first);
    EXPECT_NE(advanced, first);
}

TEST(SimulationStreams, EachEngineHasItsOwnRepeatableStream) {
    auto first_outputs = [] {
        return std::vector<std::uint64_t>{simulation_random_engine()(), noise_random_engine()(),
                                          simulation_engine("read-out QStateCPU<double>")(),
                                          simulation_engine("read-out QStateCPU<float>")()};
    };
    set_simulation_seed(5);
    const std::vector<std::uint64_t> seeded = first_outputs();
    EXPECT_EQ(std::set<std::uint64_t>(seeded.begin(), seeded.end()).size(), seeded.size());
    set_simulation_seed(5);
    EXPECT_EQ(first_outputs(), seeded);

    // A stream made after the seed was fixed starts where a reseed puts it.
    const std::uint64_t late = simulation_engine("made after seeding")();
    set_simulation_seed(5);
    EXPECT_EQ(simulation_engine("made after seeding")(), late);

    // Clearing the seed goes back to the clock for every stream.
    set_simulation_seed(5);
    clear_simulation_seed();
    EXPECT_NE(first_outputs(), seeded);
}

// Threads that draw at once share the seeded sequence: together they take
// exactly its first draws, none twice and none skipped.
TEST(SimulationStreams, ThreadsDrawingAtOnceShareTheSeededSequence) {
    constexpr size_t kThreads = 4, kDraws = 50000;
    set_simulation_seed(9);
    std::vector<double> expected(kThreads * kDraws);
    for (double& u : expected) u = random_generator19937(0.0, 1.0);

    set_simulation_seed(9);
    std::vector<std::vector<double>> drawn(kThreads, std::vector<double>(kDraws));
    std::vector<std::thread> threads;
    for (std::vector<double>& draws : drawn)
        threads.emplace_back([&draws] {
            for (double& u : draws) u = random_generator19937(0.0, 1.0);
        });
    for (std::thread& thread : threads) thread.join();
    clear_simulation_seed();

    std::vector<double> together;
    for (const std::vector<double>& draws : drawn) together.insert(together.end(), draws.begin(), draws.end());
    std::sort(together.begin(), together.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(together, expected);
}

}  // namespace
