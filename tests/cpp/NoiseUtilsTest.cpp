/*
 * Checks the NoiseUtils helpers against dense references from NoiseTestSupport.h. Flat matrices
 * are stored row-major, so a 2x2 is four entries, read by dense() at r*d+c. Equivalence between
 * Kraus lists is checked by applying both lists to every sample state and comparing the density
 * matrices, not by comparing the lists entry by entry. The fixtures are constants, so each test
 * stands alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Core/Noise/NoiseUtils.h"
#include "NoiseTestSupport.h"
#include "TestSupport.h"

using namespace Vexil3;
using namespace Vexil3::NoiseUtils;
using namespace noise_test;
using C = std::complex<double>;

namespace {

const FlatMatrix kI{1, 0, 0, 1};
const FlatMatrix kX{0, 1, 1, 0};
const FlatMatrix kZ{1, 0, 0, -1};
// kZero is four zero entries; the merge cases use it to check that null operators are dropped.
const FlatMatrix kK{C(0.6, 0), 0, C(0, 0.3), 0.2};  // no special structure
const FlatMatrix kZero(4, C(0, 0));

// A real factor s on an operator adds s^2 K^dagger K to the channel, which is how the merge cases
// build proportional operators with known weights.
FlatMatrix times(const FlatMatrix& m, C factor) {
    FlatMatrix result = m;
    for (C& z : result) z *= factor;
    return result;
}

}  // namespace

// A sum that is 1e-7 over one passes and one that is 1e-6 over fails. An empty list sums to 0 and
// fails as well.
TEST(NoiseUtils, ProbabilitySumTolerance) {
    EXPECT_NO_THROW(assert_probs_equal_to_one({0.5, 0.5 + 1e-7}));
    for (const std::vector<double>& probs : {std::vector<double>{0.5, 0.5 + 1e-6}, std::vector<double>{}})
        expect_throw_with<std::runtime_error>([&] { assert_probs_equal_to_one(probs); },
                                              "The sum of probabilities is not equal to 1");
}

TEST(NoiseUtils, MatrixEqualWithinTolerance) {
    // Two empty matrices are equal. Matrices of different sizes (4 against 16 entries) compare
    // unequal rather than throwing.
    EXPECT_TRUE(matrix_equal({}, {}));
    EXPECT_TRUE(matrix_equal(kK, {C(0.6 + 1e-8, -1e-8), 0, C(0, 0.3), 0.2}));
    EXPECT_FALSE(matrix_equal(kK, {C(0.6, 1e-6), 0, C(0, 0.3), 0.2}));
    EXPECT_FALSE(matrix_equal(kI, FlatMatrix(16, 0)));
}

TEST(NoiseUtils, UniqueVectorSortsAndDeduplicates) {
    std::vector<size_t> v{3, 1, 3, 0, 1};
    unique_vector(v);
    EXPECT_EQ(v, (std::vector<size_t>{0, 1, 3}));
}

// Proportional operators merge into one: K and 2K give K^dagger K + 4 K^dagger K = 5 K^dagger K,
// so the result is sqrt(5) K. For X, Z, 3X, Z the X weight is 1 + 9 = 10 and the Z weight is 1 + 1
// = 2, in order of first appearance. The call returns true in every case, including an empty
// input.
TEST(NoiseUtils, OptimizeKarusMatricesMergesAndDrops) {
    struct Case {
        KarusList input;
        KarusList expected;
    };
    const std::vector<Case> cases{
        {{kK, times(kK, 2)}, {times(kK, std::sqrt(5.0))}},
        {{kZero, kK}, {kK}},
        {{kZero}, {}},
        {{}, {}},
        {{kK, times(kK, C(0, 1))}, {kK, times(kK, C(0, 1))}},  // a phase apart: kept apart
        {{kX, kZ, times(kX, 3), kZ}, {times(kX, std::sqrt(10.0)), times(kZ, std::sqrt(2.0))}},
    };
    for (const Case& c : cases) {
        // This works on a copy so that c.input is still there for the channel comparison below.
        KarusList list = c.input;
        EXPECT_TRUE(optimize_karus_matrices(list));
        ASSERT_EQ(list.size(), c.expected.size());
        for (size_t i = 0; i < list.size(); ++i) EXPECT_TRUE(matrix_equal(list[i], c.expected[i]));
        // The channel is unchanged.
        if (!list.empty())
            for (const Eigen::MatrixXcd& rho : sample_states())
                EXPECT_TRUE(apply_karus(list, rho).isApprox(apply_karus(c.input, rho), 1e-12));
    }
}

TEST(NoiseUtils, TensorMapCombinesStrings) {
    // Keys join the left string to the right one and probabilities multiply, for example X 0.1
    // times Z 0.2 gives XZ 0.02 and I 0.9 times I 0.8 gives II 0.72.
    const PauliMap result = tensor_map({{"X", 0.1}, {"I", 0.9}}, {{"Z", 0.2}, {"I", 0.8}});
    ASSERT_EQ(result.size(), 4u);
    EXPECT_NEAR(result.at("XZ"), 0.02, 1e-15);
    EXPECT_NEAR(result.at("XI"), 0.08, 1e-15);
    EXPECT_NEAR(result.at("IZ"), 0.18, 1e-15);
    EXPECT_NEAR(result.at("II"), 0.72, 1e-15);
}

TEST(NoiseUtils, TensorIsTheKroneckerProduct) {
    const FlatMatrix xz = tensor(kX, kZ);
    Eigen::MatrixXcd expected(4, 4);
    expected << 0, 0, 1, 0, 0, 0, 0, -1, 1, 0, 0, 0, 0, -1, 0, 0;
    EXPECT_TRUE(dense(xz).isApprox(expected));
    // Mixed sizes: (X (x) Z) (x) K, element by element against the definition.
    const Eigen::MatrixXcd big = dense(tensor(xz, kK));
    ASSERT_EQ(big.rows(), 8);
    // For a 2x2 right factor, entry (r, c) of A (x) B is A(r/2, c/2) times B(r%2, c%2).
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) EXPECT_EQ(big(r, c), expected(r / 2, c / 2) * dense(kK)(r % 2, c % 2));
}

TEST(NoiseUtils, TensorMatrices) {
    // K0^dagger K0 = diag(1, 0.7) and K1^dagger K1 = diag(0, 0.3) sum to the identity. All 2 x 2
    // products must keep that. The test expects a throw when the left list holds 4x4 operators or
    // the right list holds a nine-entry matrix.
    const KarusList damping{{1, 0, 0, std::sqrt(0.7)}, {0, std::sqrt(0.3), 0, 0}};
    const KarusList tensored = get_tensor_matrices(damping, damping);
    EXPECT_EQ(tensored.size(), 4u);
    EXPECT_TRUE(completeness(tensored).isIdentity(1e-12));
    EXPECT_TRUE(get_tensor_matrices(damping, {}).empty());
    expect_throw_with<std::runtime_error>([&] { get_tensor_matrices({tensor(kX, kX)}, damping); },
                                          "karus matrices size error");
    expect_throw_with<std::runtime_error>([&] { get_tensor_matrices(damping, {FlatMatrix(9)}); },
                                          "karus matrices size error");
}

TEST(NoiseUtils, KarusErrorQubitNum) {
    // Sixteen entries give 2 qubits. A nine-entry matrix is expected to report 1. Lists whose
    // matrices differ in size throw.
    EXPECT_EQ(get_karus_error_qubit_num({kX, kZ}), 1u);
    EXPECT_EQ(get_karus_error_qubit_num({FlatMatrix(16)}), 2u);
    EXPECT_EQ(get_karus_error_qubit_num({FlatMatrix(9)}), 1u);
    expect_throw_with<std::runtime_error>([] { get_karus_error_qubit_num({}); }, "karus matrices is empty");
    expect_throw_with<std::runtime_error>([] { get_karus_error_qubit_num({kX, FlatMatrix(16)}); },
                                          "matrices param error");
}

TEST(NoiseUtils, TensorProbs) {
    // The output is p_i * q_j with the left index outer: 0.25*0.5 then 0.25*0.5, then 0.75*0.5
    // twice. Lists of unequal length throw a size error even when both sum to 1.
    EXPECT_EQ(get_tensor_probs({0.25, 0.75}, {0.5, 0.5}), (std::vector<double>{0.125, 0.125, 0.375, 0.375}));
    expect_throw_with<std::runtime_error>([] { get_tensor_probs({0.5, 0.5}, {1.0}); }, "probs size error");
    for (const auto& [p, q] : {std::pair<std::vector<double>, std::vector<double>>{{}, {1.0}},
                               {{0.5, 0.6}, {0.5, 0.5}}, {{0.5, 0.5}, {0.5, 0.4}}})
        expect_throw_with<std::runtime_error>([&] { get_tensor_probs(p, q); },
                                              "The sum of probabilities is not equal to 1");
}

TEST(NoiseUtils, MatrixProductAppliesTheRightFactorFirst) {
    // The product equals the ordinary matrix product A*B, so B is the factor applied first to a
    // state. A 2x2 times a 4x4 throws.
    EXPECT_TRUE(dense(kX * kK).isApprox(dense(kX) * dense(kK)));
    EXPECT_TRUE(dense(tensor(kX, kK) * tensor(kZ, kI)).isApprox(dense(tensor(kX, kK)) * dense(tensor(kZ, kI))));
    expect_throw_with<std::runtime_error>([] { return kX * tensor(kX, kX); }, "matrix product size error");
}

TEST(NoiseUtils, ComposeKarusMatrices) {
    const KarusList raw{kZero, kX, times(kX, 2)};
    // An empty list on either side returns the other list as it is, with no merging: kZero and the
    // proportional X and 2X stay.
    EXPECT_EQ(get_compose_karus_matrices({}, raw), raw);
    EXPECT_EQ(get_compose_karus_matrices(raw, {}), raw);
    // sqrt(0.5)(I, X) after sqrt(0.5)(I, Z): four products, none proportional.
    const KarusList flip{times(kI, std::sqrt(0.5)), times(kX, std::sqrt(0.5))};
    const KarusList phase{times(kI, std::sqrt(0.5)), times(kZ, std::sqrt(0.5))};
    const KarusList composed = get_compose_karus_matrices(flip, phase);
    EXPECT_EQ(composed.size(), 4u);
    for (const Eigen::MatrixXcd& rho : sample_states())
        EXPECT_TRUE(apply_karus(composed, rho).isApprox(apply_karus(flip, apply_karus(phase, rho))));
}

TEST(NoiseUtils, RotationGates) {
    // Only these four kinds count as rotations; RZZ does not, although it takes an angle.
    for (const GateType t : {RX, RY, RZ, CP}) EXPECT_TRUE(is_rotation_gate(t));
    for (const GateType t : {X, H, U3, CNOT, CZ, RZZ, BARRIER}) EXPECT_FALSE(is_rotation_gate(t));
}
