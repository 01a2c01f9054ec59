#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"
#include "../../src/Core/QuantumMachine/MPSQVM/MPSShotSampler.h"
#include "Core/QuantumMachine/RandomSources.h"
#include "MPSTestSupport.h"
#include "TestSupport.h"

using namespace Vexil3;
using namespace mps_test;

namespace {

QStateMPS loaded(const Amplitudes& state) {
    QStateMPS mps;
    mps.init_state(0, state);
    mps.init_state(0, 0, static_cast<size_t>(std::log2(state.size())));
    return mps;
}

Amplitudes bell() {
    Amplitudes psi(4, 0.0);
    psi[0] = psi[3] = std::sqrt(0.5);
    return psi;
}

double z_parity(const Amplitudes& psi, const std::vector<size_t>& qubits) {
    double sum = 0;
    for (size_t i = 0; i < psi.size(); ++i) {
        int parity = 0;
        for (size_t q : qubits) parity ^= (i >> q) & 1;
        sum += (parity ? -1 : 1) * std::norm(psi[i]);
    }
    return sum;
}

// Every local read-out of the register against its own state vector.
void expect_local_read_outs(QStateMPS& mps, std::mt19937& rng) {
    const Amplitudes psi = mps.get_state_vector();
    const size_t n = mps.qubit_count;
    expect_canonical_bonds(mps);
    const std::vector<std::vector<size_t>> lists{{2}, {4, 1}, {0, 5, 3}, {n - 1, 0}};
    for (const auto& qubits : lists) {
        EXPECT_LT((mps.density_matrix(qubits) - partial_trace(psi, qubits, n)).cwiseAbs().maxCoeff(), 1e-10);
        std::vector<size_t> copy = qubits;
        std::vector<double> probs;
        mps.pmeasure(copy, probs);
        const std::vector<double> expected = marginal(psi, qubits);
        for (size_t i = 0; i < probs.size(); ++i) EXPECT_NEAR(probs[i], expected[i], 1e-10);
        EXPECT_NEAR(mps.expectation_value_pauli(qubits).real(), z_parity(psi, qubits), 1e-10);
    }
    const Eigen::MatrixXcd m = Eigen::MatrixXcd::Random(4, 4);
    for (const std::vector<size_t> pair : {std::vector<size_t>{1, 4}, std::vector<size_t>{5, 0}}) {
        double expected = 0;
        for (const auto& a : apply_matrix(psi, pair, m)) expected += std::norm(a);
        EXPECT_NEAR(mps.double_expectation_value(pair, m).real(), expected, 1e-10);
        Amplitudes flat = flat_of(m);
        EXPECT_NEAR(mps.get_expectation_value(pair, flat), expected, 1e-10);
    }
    const size_t q = rng() % n;
    EXPECT_NEAR(std::abs(mps.pmeasure_bin_index(std::string(n, '0')) - psi[0]), 0, 1e-12);
    const size_t index = rng() % psi.size();
    EXPECT_NEAR(std::abs(mps.pmeasure_dec_index(std::to_string(index)) - psi[index]), 0, 1e-12) << q;
}

Eigen::MatrixXcd random_unitary(std::mt19937& rng, Eigen::Index dim) {
    std::normal_distribution<double> normal;
    Eigen::MatrixXcd a(dim, dim);
    for (Eigen::Index i = 0; i < a.size(); ++i) a(i) = {normal(rng), normal(rng)};
    return Eigen::HouseholderQR<Eigen::MatrixXcd>(a).householderQ();
}

// A random program on n qubits: a random one-qubit unitary on every qubit,
// then random two-qubit unitaries on random pairs, near and far, so that
// sites move; the dense state alongside.
Entangled random_program(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Entangled e;
    e.mps.init_state(0, 0, n);
    e.dense = basis(n, 0);
    for (size_t q = 0; q < n; ++q) {
        const Eigen::MatrixXcd u = random_unitary(rng, 2);
        e.mps.execute_one_qubit_gate(q, u);
        e.dense = apply_matrix(e.dense, {q}, u);
    }
    for (size_t g = 0; g < 2 * n; ++g) {
        const size_t q0 = rng() % n, q1 = (q0 + 1 + rng() % (n - 1)) % n;
        const Eigen::MatrixXcd u = random_unitary(rng, 4);
        e.mps.execute_two_qubit_gate(q0, q1, u);
        e.dense = apply_matrix(e.dense, {q0, q1}, u);
    }
    return e;
}

// The qubits at the listed site positions.
std::vector<size_t> qubits_at(const QStateMPS& mps, const std::vector<size_t>& positions) {
    std::vector<size_t> qubits;
    for (size_t p : positions) qubits.push_back(mps.site_qubit[p]);
    return qubits;
}

// Shots decided one by one, site by site from the left, with the matrix L of
// the sites left of each one summed in: an unmeasured site adds both values
// (L <- sum over v of A[v]^H L A[v], A[v] = Gamma[v] diag(lambda)), a measured one
// reads value s with weight tr(A[s]^H L A[s]) against the next uniform draw
// and keeps A[s]^H L A[s] renormalised.
std::vector<std::vector<size_t>> summed_shots(const QStateMPS& mps, const std::vector<size_t>& positions,
                                              size_t shots) {
    std::vector<std::vector<size_t>> result;
    for (size_t shot = 0; shot < shots; ++shot) {
        Eigen::MatrixXcd env = Eigen::MatrixXcd::Ones(1, 1);
        std::vector<size_t>& outcome = result.emplace_back();
        for (size_t p = 0; outcome.size() < positions.size(); ++p) {
            Eigen::MatrixXcd a[2];
            for (size_t v = 0; v < 2; ++v) {
                a[v] = mps.site_tensors[p][v];
                if (p + 1 < mps.qubit_count) a[v] = a[v] * mps.bond_values[p].asDiagonal();
            }
            if (p != positions[outcome.size()]) {
                env = a[0].adjoint() * env * a[0] + a[1].adjoint() * env * a[1];
                continue;
            }
            const double u = random_generator19937(0.0, 1.0);
            const double w0 = (a[0].adjoint() * env * a[0]).trace().real();
            const double w1 = (a[1].adjoint() * env * a[1]).trace().real();
            const size_t s = u * (w0 + w1) < w0 ? 0 : 1;
            env = a[s].adjoint() * env * a[s] / (s == 0 ? w0 : w1);
            outcome.push_back(s);
        }
    }
    return result;
}

// Measured site positions of a register, with unmeasured sites left of, between
// and right of the measured ones.
struct SubsetCase {
    size_t qubits;
    unsigned seed;
    std::vector<size_t> positions;  // ascending
};

const std::vector<SubsetCase> kSubsets{
    {8, 11, {1, 4, 5, 7}},  // one unmeasured site on the left, two between, none on the right
    {8, 12, {0, 3, 6}},     // gaps of two between, one on the right
    {9, 13, {2, 7}},        // a gap of four before the last measured site
    {9, 14, {5}},           // one site, unmeasured sites on both sides
    {10, 15, {0, 1, 4, 5, 8}},
};

}  // namespace

TEST(QStateMPSMeasure, BasisStatesGiveCertainOutcomes) {
    set_simulation_seed(5);
    for (int trial = 0; trial < 20; ++trial) {
        QStateMPS mps = loaded(basis(3, 0b101));
        EXPECT_EQ(mps.apply_measure(std::vector<size_t>{0, 1, 2}), (std::vector<size_t>{1, 0, 1}));
    }
    clear_simulation_seed();
}

TEST(QStateMPSMeasure, MeasuringHalfABellPairCollapsesTheOther) {
    set_simulation_seed(9);
    for (int trial = 0; trial < 20; ++trial) {
        QStateMPS mps = loaded(bell());
        const int outcome = mps.qubit_measure(0);
        EXPECT_EQ(mps.bond_values[0].size(), 1);
        EXPECT_EQ(mps.apply_measure(1), outcome);
    }
    clear_simulation_seed();
}

TEST(QStateMPSMeasure, ReadOutsOfRandomStatesMatchTheStateVector) {
    set_simulation_seed(21);
    std::mt19937 rng(21);
    Entangled e = entangled(7);
    expect_local_read_outs(e.mps, rng);

    // After a collapsing measurement of a moved qubit.
    const size_t moved = e.mps.site_qubit[1];
    ASSERT_NE(moved, 1u);
    const int outcome = e.mps.apply_measure(moved);
    expect_local_read_outs(e.mps, rng);
    double p = 0;
    for (size_t i = 0; i < e.dense.size(); ++i)
        if (((i >> moved) & 1) != static_cast<size_t>(outcome)) e.dense[i] = 0;
        else p += std::norm(e.dense[i]);
    for (auto& a : e.dense) a /= std::sqrt(p);
    EXPECT_LT(max_distance(e.mps.get_state_vector(), e.dense), 1e-10);

    // After a two-qubit Kraus operator with no symmetry, renormalised.
    const std::vector<Amplitudes> ops = random_kraus(rng, 2, 3);
    std::vector<size_t> pair{5, 2};
    Amplitudes k = ops[1];
    const double weight = e.mps.get_expectation_value(pair, k);
    for (auto& x : k) x /= std::sqrt(weight);
    e.mps.apply_gate(pair, k, false);
    expect_local_read_outs(e.mps, rng);
    const Eigen::Map<const Eigen::Matrix<std::complex<double>, 4, 4, Eigen::RowMajor>> scaled(k.data());
    EXPECT_LT(max_distance(e.mps.get_state_vector(), apply_matrix(e.dense, pair, scaled)), 1e-10);
    clear_simulation_seed();
}

TEST(QStateMPSMeasure, ChosenKrausOperatorKeepsLocalReadOutsExact) {
    // |0><1| chosen on qubit 0 of a Bell pair: qubit 1 is then certainly 1.
    QStateMPS mps = loaded(bell());
    std::vector<size_t> qubit0{0};
    Amplitudes lower{0, std::sqrt(2.0), 0, 0};  // |0><1| / sqrt(1/2)
    mps.apply_gate(qubit0, lower, false);
    std::vector<size_t> qubit1{1};
    std::vector<double> probs;
    mps.pmeasure(qubit1, probs);
    EXPECT_NEAR(probs[0], 0.0, 1e-12);
    EXPECT_NEAR(probs[1], 1.0, 1e-12);
    EXPECT_NEAR(mps.expectation_value_pauli({1}).real(), -1.0, 1e-12);
    EXPECT_EQ(mps.bond_values[0].size(), 1);

    // The projector kinds are not unitary either: P11 on two qubits of a
    // three-qubit GHZ state leaves the third certainly 1.
    Amplitudes ghz(8, 0.0);
    ghz[0] = ghz[7] = std::sqrt(0.5);
    QStateMPS projected = loaded(ghz);
    Amplitudes p11{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, std::sqrt(2.0)};
    projected.apply_double_gate(0, 1, p11, false, P11);
    expect_canonical_bonds(projected);
    EXPECT_NEAR(projected.expectation_value_pauli({2}).real(), -1.0, 1e-12);
}

TEST(QStateMPSMeasure, ProbabilitiesAndAmplitudesIndexByQubit) {
    QStateMPS mps = loaded(basis(3, 0b100));
    std::vector<size_t> qubits{2, 0};
    std::vector<double> probs;
    mps.pmeasure(qubits, probs);
    EXPECT_EQ(probs, (std::vector<double>{0, 1, 0, 0}));

    Amplitudes psi{0.1, std::complex<double>(0.3, 0.4), 0.5, 0.0};
    const double norm = std::sqrt(0.01 + 0.25 + 0.25);
    for (auto& a : psi) a /= norm;
    QStateMPS two = loaded(psi);
    EXPECT_NEAR(std::abs(two.pmeasure_bin_index("01") - psi[1]), 0, 1e-14);
    EXPECT_NEAR(std::abs(two.pmeasure_dec_index("2") - psi[2]), 0, 1e-14);
    EXPECT_EQ(two.pmeasure_dec_index("0x3"), two.pmeasure_bin_index("11"));
    EXPECT_EQ(two.pmeasure_dec_index("3"), two.pmeasure_bin_index("11"));
    const auto amplitudes = two.pmeasure_dec_subset({"1", "0", "02"});
    EXPECT_NEAR(std::abs(amplitudes[0] - psi[1]), 0, 1e-14);
    EXPECT_NEAR(std::abs(amplitudes[2] - psi[2]), 0, 1e-14);

    struct Refusal {
        std::function<void()> call;
        const char* message;
    };
    const Refusal refusals[] = {
        {[&] { two.pmeasure_bin_index("0"); }, "pmeasure_bin_index str size error"},
        {[&] { two.pmeasure_bin_index("011"); }, "pmeasure_bin_index str size error"},
        {[&] { two.pmeasure_bin_index("0a"); }, "pmeasure_bin_index str error"},
        {[&] { two.pmeasure_bin_subset({"01", "0"}); }, "pmeasure_bin_index str size error"},
        {[&] { two.pmeasure_dec_index("z"); }, "pmeasure_dec_index str error"},
        {[&] { two.pmeasure_dec_index("5"); }, "pmeasure_dec_index str error"},
        {[&] { two.pmeasure_dec_index("4"); }, "pmeasure_dec_index str error"},
        {[&] { two.pmeasure_dec_subset({"1", "-1"}); }, "pmeasure_dec_index str error"},
    };
    for (const Refusal& r : refusals) EXPECT_EQ(expect_throw_with<std::runtime_error>(r.call, r.message), "");
}

TEST(QStateMPSMeasure, ExpectationValuesOfOneQubitOperators) {
    Amplitudes psi{std::sqrt(0.3), 0, 0, std::sqrt(0.7)};
    QStateMPS mps = loaded(psi);
    const std::complex<double> i(0, 1);
    struct Case {
        Eigen::Matrix2cd m;
        double expected;
    };
    Case cases[3];
    cases[0].m << 0, 0, 0, 1;
    cases[1].m << 0, 1, 0, 0;
    cases[2].m << 1, 0, 0, 0;
    cases[0].expected = cases[1].expected = 0.7;
    cases[2].expected = 0.3;
    for (const Case& c : cases) EXPECT_NEAR(mps.single_expectation_value({1}, c.m).real(), c.expected, 1e-12);

    // The internal form reads the types in reverse list order: positions
    // (1, 0) with types (Z, X) put Z on position 0 and X on position 1.
    QStateMPS zero_plus = loaded({std::sqrt(0.5), 0, std::sqrt(0.5), 0});  // qubit 0 = |0>, qubit 1 = |+>
    zero_plus.move_all_qubits_to_sorted_ordering();
    EXPECT_NEAR(zero_plus.expectation_value_pauli_internal({1, 0}, {Z, X}, 0, 1, 0).real(), 1.0, 1e-12);
    EXPECT_NEAR(zero_plus.expectation_value_pauli_internal({1, 0}, {X, Z}, 0, 1, 0).real(), 0.0, 1e-12);
    expect_throw_with<std::runtime_error>(
        [&] { zero_plus.expectation_value_pauli_internal({0, 1}, {Z}, 0, 0, 1); },
        "the positions must cover first..last, one type for each listed one and I for the gaps.");

    QStateMPS plus = loaded({std::sqrt(0.5), std::sqrt(0.5)});
    EXPECT_LT((plus.density_matrix({0}) - Eigen::MatrixXcd::Constant(2, 2, 0.5)).cwiseAbs().maxCoeff(), 1e-15);
    MPS_Tensor site = plus.site_tensors[0];
    QStateMPS::apply_pauli_to_site(site, Y);
    EXPECT_EQ(site[0](0, 0), -i * std::sqrt(0.5));
    expect_throw_with<std::invalid_argument>([&] { QStateMPS::apply_pauli_to_site(site, H); },
                                             "illegal gate for contract_with_self");

    Amplitudes flat(64);
    std::string line = expect_throw_with<std::runtime_error>([&] { mps.get_expectation_value({0, 1, 1}, flat); },
                                                             "expectation_value param error");
    EXPECT_NE(line.find(" get_expectation_value expectation_value param error"), std::string::npos);
    line = expect_throw_with<std::runtime_error>(
        [&] { mps.double_expectation_value({1, 1}, Eigen::MatrixXcd::Identity(4, 4)); }, "insert error");
    EXPECT_NE(line.find(" insert insert error"), std::string::npos);
    expect_throw_with<std::runtime_error>([&] { mps.density_matrix({}); }, "the qubit list is empty.");
    std::vector<size_t> none;
    std::vector<double> probs;
    expect_throw_with<std::runtime_error>([&] { mps.pmeasure(none, probs); }, "the qubit list is empty.");
    expect_throw_with<std::runtime_error>([&] { mps.density_matrix({0, 2}); },
                                          "qubit 2 is outside the register of 2 qubits.");
}

// Listed in site order, every sampled shot reads what measuring a copy of
// the register qubit by qubit reads with the same draws; the register itself
// keeps its state and its site order.
TEST(QStateMPSMeasure, SampledShotsReadWhatCollapsingCopiesRead) {
    struct Case {
        size_t qubits;
        unsigned seed;
        std::vector<size_t> positions;  // measured site positions, ascending
    };
    const std::vector<Case> cases{
        {5, 1, {0, 1, 2, 3, 4}},  // every site
        {6, 2, {0, 2, 3, 5}},     // unmeasured sites between measured ones
        {7, 3, {2, 3, 6}},        // unmeasured sites left of the first
        {4, 4, {1}},
        {8, 5, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    constexpr size_t kShots = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.qubits << " qubits, seed " << c.seed);
        const QStateMPS mps = random_program(c.qubits, c.seed).mps;
        std::vector<size_t> qubits;
        for (size_t p : c.positions) qubits.push_back(mps.site_qubit[p]);
        ASSERT_FALSE(std::is_sorted(mps.site_qubit.begin(), mps.site_qubit.end()));

        QStateMPS sampled = mps;
        set_simulation_seed(c.seed);
        const auto shots = sampled.measure_all_noncollapsing(qubits, kShots);
        set_simulation_seed(c.seed);
        for (size_t shot = 0; shot < kShots; ++shot) {
            QStateMPS copy = mps;
            std::vector<size_t> expected;
            for (size_t q : qubits) expected.push_back(static_cast<size_t>(copy.apply_measure(q)));
            ASSERT_EQ(shots[shot], expected) << "shot " << shot;
        }
        EXPECT_EQ(sampled.site_qubit, mps.site_qubit);
        EXPECT_EQ(max_distance(sampled.get_state_vector(), mps.get_state_vector()), 0.0);
    }
    clear_simulation_seed();
}

// In any list order, the outcome frequencies stay within 6 sigma of the
// probabilities of the dense state.
TEST(QStateMPSMeasure, SampledShotsFollowTheStateInAnyOrder) {
    const std::vector<std::vector<size_t>> lists{{5, 0, 3}, {1, 4}, {2, 5, 1, 0, 4, 3}, {3}};
    constexpr size_t kShots = 4000;
    const Entangled e = random_program(6, 7);
    set_simulation_seed(7);
    for (const auto& qubits : lists) {
        QStateMPS mps = e.mps;
        const std::vector<double> probs = marginal(e.dense, qubits);
        std::vector<size_t> counts(probs.size(), 0);
        for (const auto& shot : mps.measure_all_noncollapsing(qubits, kShots)) {
            size_t outcome = 0;
            for (size_t i = 0; i < shot.size(); ++i) outcome |= shot[i] << i;
            ++counts[outcome];
        }
        for (size_t outcome = 0; outcome < probs.size(); ++outcome) {
            const double mean = kShots * probs[outcome], sigma = std::sqrt(mean * (1 - probs[outcome]));
            EXPECT_LE(std::abs(double(counts[outcome]) - mean), 6 * sigma + 1e-9)
                << "outcome " << outcome << " of " << ::testing::PrintToString(qubits);
        }
    }
    clear_simulation_seed();
}

// With the same draws, the shots of a subset read what summing the other
// sites in shot by shot reads.
TEST(QStateMPSMeasure, SampledSubsetsReadWhatASiteBySiteSumReads) {
    constexpr size_t kShots = 400;
    for (const SubsetCase& c : kSubsets) {
        SCOPED_TRACE(::testing::Message() << c.qubits << " qubits, seed " << c.seed);
        QStateMPS mps = random_program(c.qubits, c.seed).mps;
        set_simulation_seed(c.seed);
        const auto shots = mps.measure_all_noncollapsing(qubits_at(mps, c.positions), kShots);
        set_simulation_seed(c.seed);
        const auto expected = summed_shots(mps, c.positions, kShots);
        for (size_t shot = 0; shot < kShots; ++shot) ASSERT_EQ(shots[shot], expected[shot]) << "shot " << shot;
    }
    clear_simulation_seed();
}

// The frequencies of a subset's outcomes pass a chi-square test against the
// marginal of the dense state: outcomes expected fewer than 5 times are
// pooled, and the statistic must stay below its mean plus 6 standard
// deviations (dof + 6 sqrt(2 dof)), a bound a correct sampler exceeds with a
// chance of about 1e-4 and a probability off by 2% of 20000 shots passes.
TEST(QStateMPSMeasure, SampledSubsetsFollowTheExactMarginal) {
    constexpr size_t kShots = 20000;
    for (const SubsetCase& c : kSubsets) {
        SCOPED_TRACE(::testing::Message() << c.qubits << " qubits, seed " << c.seed);
        const Entangled e = random_program(c.qubits, c.seed);
        QStateMPS mps = e.mps;
        const std::vector<size_t> qubits = qubits_at(mps, c.positions);
        const std::vector<double> probs = marginal(e.dense, qubits);
        std::vector<double> counts(probs.size(), 0.0);
        set_simulation_seed(c.seed);
        for (const auto& shot : mps.measure_all_noncollapsing(qubits, kShots)) {
            size_t outcome = 0;
            for (size_t i = 0; i < shot.size(); ++i) outcome |= shot[i] << i;
            ++counts[outcome];
        }
        double chi2 = 0, pooled_count = 0, pooled_mean = 0;
        size_t bins = 0;
        for (size_t outcome = 0; outcome < probs.size(); ++outcome) {
            const double mean = kShots * probs[outcome];
            if (mean < 5) {
                pooled_count += counts[outcome];
                pooled_mean += mean;
                continue;
            }
            chi2 += (counts[outcome] - mean) * (counts[outcome] - mean) / mean;
            ++bins;
        }
        if (pooled_mean > 0) {
            chi2 += (pooled_count - pooled_mean) * (pooled_count - pooled_mean) / std::max(pooled_mean, 1.0);
            ++bins;
        }
        const double dof = double(bins) - 1;
        ASSERT_GE(dof, 1.0);
        EXPECT_LT(chi2, dof + 6 * std::sqrt(2 * dof));
    }
    clear_simulation_seed();
}

// However few factors it may hold at once, and however the shots are split
// into calls, the sampler reads the same outcomes from the same numbers.
TEST(QStateMPSMeasure, ShotOutcomesDoNotDependOnHowManyFactorsAreHeld) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (const SubsetCase& c : kSubsets) {
        SCOPED_TRACE(::testing::Message() << c.qubits << " qubits, seed " << c.seed);
        const QStateMPS mps = random_program(c.qubits, c.seed).mps;
        const size_t k = c.positions.size(), shots = 600;
        std::vector<double> uniforms(shots * k);
        for (double& u : uniforms) u = uniform(rng);
        const auto all = MPSShotSampler(mps, c.positions).sample(uniforms);
        EXPECT_EQ(MPSShotSampler(mps, c.positions, 1).sample(uniforms), all);
        EXPECT_EQ(MPSShotSampler(mps, c.positions, 2000).sample(uniforms), all);
        const std::vector<double> first(uniforms.begin(), uniforms.begin() + 7 * k);
        const std::vector<double> rest(uniforms.begin() + 7 * k, uniforms.end());
        auto split = MPSShotSampler(mps, c.positions).sample(first);
        for (auto& shot : MPSShotSampler(mps, c.positions).sample(rest)) split.push_back(std::move(shot));
        EXPECT_EQ(split, all);
    }
}

TEST(QStateMPSMeasure, NoncollapsingSamplesLeaveTheRegister) {
    set_simulation_seed(4);
    QStateMPS mps = loaded(bell());
    EXPECT_TRUE(mps.measure_all_noncollapsing({0, 1}, 0).empty());
    const auto shots = mps.measure_all_noncollapsing({1, 0}, 200);
    ASSERT_EQ(shots.size(), 200u);
    size_t ones = 0;
    for (const auto& shot : shots) {
        EXPECT_EQ(shot[0], shot[1]);
        ones += shot[0];
    }
    EXPECT_GT(ones, 50u);
    EXPECT_LT(ones, 150u);
    EXPECT_EQ(mps.bond_values[0].size(), 2);
    expect_throw_with<std::runtime_error>([&] { mps.measure_all_noncollapsing({0}, -1); },
                                          "the shot count -1 is negative.");
    clear_simulation_seed();
}
