// Measurement, probabilities and expectation values of QStateCPU, and the
// simulation random sources. The seeding hook makes every draw repeatable.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "Core/QuantumMachine/RandomSources.h"
#include "QStateCPUReference.h"
#include "TestSupport.h"

using namespace Vexil3;
using namespace Vexil3Test;

namespace {

// Counts within 6 sigma of shots * p for every outcome.
void expect_counts_match(const std::vector<std::size_t>& counts, const std::vector<double>& probs, std::size_t shots) {
    // Each outcome uses the binomial mean shots·p and sigma sqrt(shots·p(1-p)). When p is 0 or 1,
    // sigma is 0 and only the 1e-9 slack remains, so the count must be exact.
    for (std::size_t g = 0; g < probs.size(); ++g) {
        const double mean = shots * probs[g];
        const double sigma = std::sqrt(shots * probs[g] * (1.0 - probs[g]));
        EXPECT_LE(std::abs(counts[g] - mean), 6.0 * sigma + 1e-9) << "outcome " << g;
    }
}

// Holds a random n-qubit state drawn from an mt19937_64 seeded by seed, so each seed gives the
// same start state.
template <typename T>
QStateCPU<T> random_engine(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    QStateCPU<T> engine;
    engine.init_state(n, to_flat(random_state(n, rng)));
    return engine;
}

template <typename T>
class QStateCPUMeasure : public testing::Test {
protected:
    // Every test of the suite runs with simulation seed 2024 and clears it afterwards, so the
    // measurement draws repeat from run to run.
    void SetUp() override { set_simulation_seed(2024); }
    void TearDown() override { clear_simulation_seed(); }
};
using Precisions = testing::Types<double, float>;
TYPED_TEST_SUITE(QStateCPUMeasure, Precisions);

// 10^5 collapsing measurements of three of four qubits agree with |psi|^2.
TYPED_TEST(QStateCPUMeasure, CollapseStatisticsFollowTheProbabilities) {
    const auto start = random_engine<TypeParam>(4, 11);
    // The list is unsorted, and bit k of the outcome index belongs to measured[k].
    const Qubits measured{2, 0, 3};
    std::vector<double> probs;
    start.pmeasure(measured, probs);
    constexpr std::size_t shots = 100000;
    std::vector<std::size_t> counts(8, 0);
    for (std::size_t s = 0; s < shots; ++s) {
        // Each shot copies the start state, so every measurement collapses a fresh copy.
        QStateCPU<TypeParam> shot = start;
        const std::vector<std::size_t> bits = shot.apply_measure(measured);
        // bits[0] is the low bit: index = b0 + 2·b1 + 4·b2, the order in which probs is compared.
        counts[bits[0] | bits[1] << 1 | bits[2] << 2] += 1;
    }
    expect_counts_match(counts, probs, shots);
}

// Sampling without collapse keeps every shot, also when the probabilities do
// not add up to 1 (a float state's drift, or a scaled list).
TYPED_TEST(QStateCPUMeasure, SamplingFollowsTheProbabilitiesAndKeepsEveryShot) {
    const auto state = random_engine<TypeParam>(3, 12);
    std::vector<double> probs;
    state.pmeasure({0, 1, 2}, probs);
    // The probabilities now total 0.9. sample_outcomes must still return every shot with unchanged
    // relative weights.
    for (double& p : probs) p *= 0.9;
    constexpr std::size_t shots = 100000;
    const std::vector<std::size_t> outcomes = sample_outcomes(probs, shots);
    ASSERT_EQ(outcomes.size(), shots);
    // Outcomes come back sorted ascending.
    EXPECT_TRUE(std::is_sorted(outcomes.begin(), outcomes.end()));
    std::vector<std::size_t> counts(8, 0);
    for (std::size_t g : outcomes) counts[g] += 1;
    // Undoes the scaling so that the expected frequencies are normalised again.
    for (double& p : probs) p /= 0.9;
    expect_counts_match(counts, probs, shots);
}

TYPED_TEST(QStateCPUMeasure, CollapseOnBasisAndEvenStates) {
    QStateCPU<TypeParam> e;
    for (int i = 0; i < 20; ++i) {
        // |1> must measure 1 and stay |1>. An empty amplitude list must give a state that measures
        // 0. Twenty repeats show that these outcomes are forced, not drawn.
        e.init_state(1, {0.0, 1.0});
        EXPECT_EQ(e.apply_measure(0), 1);
        EXPECT_EQ(e.get_state_vector(), (Flat{0.0, 1.0}));
        e.init_state(1, {});
        EXPECT_EQ(e.apply_measure(0), 0);
    }
    const double h = std::sqrt(0.5);
    e.init_state(1, {h, h});
    const int outcome = e.apply_measure(0);
    // Whichever outcome is drawn, the other amplitude becomes exactly zero. The kept amplitude has
    // modulus 1 within 1e-7, which covers float.
    EXPECT_EQ(e.get_state_vector()[1 - outcome], cd(0.0));
    EXPECT_NEAR(std::abs(e.get_state_vector()[outcome]), 1.0, 1e-7);

    e.init_state(1, {0.0, 1.0});
    // reset returns the measured value and leaves |0>: it gives 1 from |1>, then 0 once the state
    // is already |0>.
    EXPECT_EQ(e.reset(0), 1);
    EXPECT_EQ(e.get_state_vector(), (Flat{1.0, 0.0}));
    EXPECT_EQ(e.reset(0), 0);
    EXPECT_EQ(e.get_state_vector(), (Flat{1.0, 0.0}));
}

// A state without norm has no outcome to draw: refused, not divided by zero.
TYPED_TEST(QStateCPUMeasure, ZeroStateIsRefused) {
    QStateCPU<TypeParam> e;
    e.init_state(2, Flat(4, 0.0));
    expect_throw_with<std::runtime_error>([&] { e.apply_measure(1); }, "state norm 0 cannot be measured.");
}

TYPED_TEST(QStateCPUMeasure, SeedingHookRepeatsTheDraws) {
    // Fifty shots of three bits each give 150 bits, which must match when the same seed is set
    // before each call.
    auto draw_outcomes = [] {
        const auto start = random_engine<TypeParam>(3, 13);
        std::vector<std::size_t> all;
        for (int s = 0; s < 50; ++s) {
            QStateCPU<TypeParam> shot = start;
            for (std::size_t b : shot.apply_measure({0, 1, 2})) all.push_back(b);
        }
        return all;
    };
    set_simulation_seed(77);
    const auto first = draw_outcomes();
    set_simulation_seed(77);
    EXPECT_EQ(draw_outcomes(), first);
}

TEST(QStateCPUProbabilities, MarginalsAreAddedInListOrder) {
    const auto e = random_engine<double>(2, 14);
    const Flat amps = e.get_state_vector();
    std::vector<double> probs;
    // The list {1, 0} puts qubit 1 in the low bit. Outcome 2 (qubit 0 set) therefore has
    // probability |amp[1]|^2, and outcome 1 (qubit 1 set) has |amp[2]|^2.
    e.pmeasure({1, 0}, probs);
    EXPECT_DOUBLE_EQ(probs[2], std::norm(amps[1]));
    EXPECT_DOUBLE_EQ(probs[1], std::norm(amps[2]));

    // With an empty qubit list there is a single outcome. The 0.5 already in the vector is added
    // to, not overwritten: 0.5 + 1 = 1.5.
    std::vector<double> total{0.5};
    e.pmeasure({}, total);
    ASSERT_EQ(total.size(), 1u);
    EXPECT_NEAR(total[0], 1.5, 1e-14);
}

TEST(QStateCPUProbabilities, ExpectationValues) {
    const auto e = random_engine<double>(3, 15);
    const Flat before = e.get_state_vector();
    Flat identity{1.0, 0.0, 0.0, 1.0};
    EXPECT_NEAR(e.get_expectation_value({1}, identity), 1.0, 1e-14);
    // The expectation value must leave the state vector untouched.
    EXPECT_EQ(e.get_state_vector(), before);

    // A 16-entry projector onto |00> of the two listed qubits. Its expectation must equal
    // probability 0 from pmeasure on the same list.
    Flat p00(16, 0.0);
    p00[0] = 1.0;
    std::vector<double> probs;
    e.pmeasure({2, 0}, probs);
    EXPECT_NEAR(e.get_expectation_value({2, 0}, p00), probs[0], 1e-14);

    // <psi| K^H K |psi> for a non-unitary K on two qubits, against the reference.
    std::mt19937_64 rng(15);
    Eigen::MatrixXcd k = random_unitary(4, rng) * 0.5;
    k(1, 2) = 0.3;
    Flat flat = flatten(k);
    const Eigen::VectorXcd psi = Eigen::Map<const Eigen::VectorXcd>(before.data(), 8);
    // embed places K on qubits {2, 1} of three with no controls. The engine's value must equal the
    // squared norm of K psi.
    const Eigen::VectorXcd image = embed(3, k, {2, 1}, {}) * psi;
    EXPECT_NEAR(e.get_expectation_value({2, 1}, flat), image.squaredNorm(), 1e-14);

    // A 64-entry matrix on three qubits is refused with this message.
    Flat m(64);
    expect_throw_with<std::runtime_error>([&] { e.get_expectation_value({0, 1, 2}, m); },
                                          "get_expectation_value error");
}

TEST(RandomSources, UniformNumbersStayBelowOne) {
    // All-zero bits give 0, the top bit alone gives 0.5, and all ones stays strictly below 1. An
    // empty interval [2, 2] returns 2.
    EXPECT_EQ(uniform_from_bits(0), 0.0);
    EXPECT_EQ(uniform_from_bits(std::uint64_t{1} << 63), 0.5);
    EXPECT_LT(uniform_from_bits(std::numeric_limits<std::uint64_t>::max()), 1.0);
    EXPECT_EQ(random_generator19937(2.0, 2.0), 2.0);
}

// Each call must consume exactly one engine draw, whatever the weights. The twin, advanced once
// per call, must equal e afterwards. All-zero weights return the last index (here 2), and an empty
// list returns 0.
TEST(RandomSources, DiscreteIndexEdgeCasesConsumeOneDraw) {
    struct Case { std::vector<double> weights; std::size_t expected; };
    const Case cases[] = {{{1.0, 0.0}, 0}, {{0.0, 1.0}, 1}, {{5.0}, 0}, {{}, 0}, {{0.0, 0.0, 0.0}, 2}};
    std::mt19937_64 e(3), twin(3);
    for (const Case& c : cases) {
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(sample_discrete_index(e, c.weights), c.expected);
            twin();
        }
        EXPECT_EQ(e, twin);
    }
}

TEST(RandomSources, DiscreteIndexFollowsUnnormalisedWeights) {
    std::mt19937_64 e(4);
    constexpr std::size_t shots = 100000;
    std::vector<std::size_t> counts(2, 0);
    // Weights 2 and 6 need no normalising: they must give frequencies of 0.25 and 0.75.
    for (std::size_t s = 0; s < shots; ++s) counts[sample_discrete_index(e, {2.0, 6.0})] += 1;
    expect_counts_match(counts, {0.25, 0.75}, shots);
}

TEST(RandomSources, SamplingSkipsZeroEntriesAndRefusesAnEmptyList) {
    set_simulation_seed(5);
    // Zero and negative entries are never drawn, so every shot is index 1.
    const std::vector<std::size_t> outcomes = sample_outcomes({0.0, 1.0, 0.0, -0.5, 0.0}, 1000);
    EXPECT_EQ(outcomes, std::vector<std::size_t>(1000, 1));
    // Zero shots return an empty list even without a positive weight. A positive shot count with
    // all-zero weights throws.
    EXPECT_TRUE(sample_outcomes({0.0}, 0).empty());
    expect_throw_with<std::runtime_error>([] { sample_outcomes({0.0, 0.0}, 3); },
                                          "no positive finite probability to sample from.");
    clear_simulation_seed();
}

TEST(RandomSources, SeededEnginesRepeat) {
    set_simulation_seed(9);
    std::mt19937_64 a, b;
    // Two engines seeded from the same simulation seed must give the same first draw.
    seed_random_engine(a);
    seed_random_engine(b);
    EXPECT_EQ(a(), b());
    clear_simulation_seed();
}

}  // namespace
