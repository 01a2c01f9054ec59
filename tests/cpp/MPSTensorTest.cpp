/*
 * Checks MPS_Tensor's building blocks on small random tensors: scaling site matrices by bond
 * values, contracting two sites into a four-matrix block and splitting it back, the singular-value
 * cut and its error, the shape checks of contract_2_dimensions, and apply_physical_matrix's
 * identity shortcut and site swap. The tests check relations between results rather than fixed
 * numbers, so the unseeded random inputs can change between runs without breaking them.
 */
#include <gtest/gtest.h>

#include "Core/QuantumMachine/MPSQVM/MPSTensor.h"
#include "TestSupport.h"

using namespace Vexil3;
using Matrix = MPS_Tensor::Matrix;

namespace {

// Entries come from Eigen's Matrix::Random with no seed set here.
MPS_Tensor random_tensor(size_t count, Eigen::Index rows, Eigen::Index cols) {
    std::vector<Matrix> data;
    for (size_t i = 0; i < count; ++i) data.push_back(Matrix::Random(rows, cols));
    return MPS_Tensor(data);
}

// The loop runs over a's size, so b must hold at least as many matrices, each the same shape.
double max_difference(const MPS_Tensor& a, const MPS_Tensor& b) {
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, (a[i] - b[i]).cwiseAbs().maxCoeff());
    return worst;
}

}  // namespace

TEST(MPSTensor, TrivialBondLeavesEveryEntryBitIdentical) {
    const MPS_Tensor original = random_tensor(2, 3, 4);
    for (bool right : {false, true})
        for (bool multiply : {false, true}) {
            MPS_Tensor t = original;
            t.handle_gamma_by_lambda(Eigen::VectorXd::Ones(1), right, multiply);
            for (size_t i = 0; i < 2; ++i) EXPECT_TRUE((t[i].array() == original[i].array()).all());
        }
    MPS_Tensor scaled = original;
    // right = true with multiply = true scales column j by lambda[j]: entry (2, 3) is multiplied
    // by lambda[3] = 4.
    scaled.handle_gamma_by_lambda(Eigen::Vector4d(1, 2, 3, 4), true, true);
    EXPECT_EQ(scaled[1](2, 3), original[1](2, 3) * 4.0);
    // right = false with multiply = false divides row i by lambda[i]. Entry (2, 1) had column 1
    // scaled by 2 above and is now divided by lambda[2] = 5, giving 2/5.
    scaled.handle_gamma_by_lambda(Eigen::Vector3d(2, 2, 5), false, false);
    EXPECT_NEAR(std::abs(scaled[0](2, 1) - original[0](2, 1) * 2.0 / 5.0), 0, 1e-15);
}

TEST(MPSTensor, ContractPutsTheLeftSiteOnTheHighBitAndDecomposeRebuildsIt) {
    const MPS_Tensor left = random_tensor(2, 3, 2), right = random_tensor(2, 2, 3);
    const Eigen::Vector2d lambda(0.8, 0.6);
    const MPS_Tensor block = MPS_Tensor::contract(left, lambda, right);
    ASSERT_EQ(block.size(), 4u);
    // Block index 2 is binary 10: left site index 1 on the high bit and right site index 0 on the
    // low bit.
    EXPECT_LT((block[2] - left[1] * lambda.asDiagonal() * right[0]).cwiseAbs().maxCoeff(), 1e-15);

    MPS_Tensor a, b;
    Eigen::VectorXd s;
    MPS_Tensor::decompose(block, a, s, b);
    // A 3x2 left and a 2x3 right joined through a bond of length 2 give a block of rank at most 2.
    EXPECT_EQ(s.size(), 2);  // the rank of the block
    EXPECT_LT(max_difference(MPS_Tensor::contract(a, s, b), block), 1e-12);

    // A product of two site states splits with a bond of length 1.
    const MPS_Tensor product = MPS_Tensor::contract(random_tensor(2, 1, 1), Eigen::VectorXd::Ones(1), random_tensor(2, 1, 1));
    MPS_Tensor::decompose(product, a, s, b);
    EXPECT_EQ(s.size(), 1);
}

TEST(MPSTensor, DecomposeCutsAtOneBillionth) {
    // A diagonal block whose singular values straddle the cut.
    const double values[] = {1.0, 2e-9, 1e-9, 5e-10};
    Eigen::MatrixXcd a = Eigen::MatrixXcd::Zero(4, 4);
    for (int i = 0; i < 4; ++i) a(i, i) = values[i];
    MPS_Tensor block(std::vector<Matrix>{a.topLeftCorner(2, 2), a.topRightCorner(2, 2), a.bottomLeftCorner(2, 2),
                                         a.bottomRightCorner(2, 2)});
    MPS_Tensor l, r;
    Eigen::VectorXd s;
    MPS_Tensor::decompose(block, l, s, r);
    ASSERT_EQ(s.size(), 2);
    EXPECT_NEAR(s[1], 2e-9, 1e-20);

    // An all-zero block has no value above the cut and must throw.
    const MPS_Tensor zero(std::vector<Matrix>(4, Matrix::Zero(2, 2)));
    const std::string line = expect_throw_with<std::runtime_error>([&] { MPS_Tensor::decompose(zero, l, s, r); },
                                                                   "svd  error");
    EXPECT_NE(line.find(" decompose svd  error"), std::string::npos);
    // s still holds the two values from the successful split above.
    EXPECT_EQ(s.size(), 2);  // outputs untouched
}

TEST(MPSTensor, ContractTwoDimensionsChecksShapesFirst) {
    Eigen::MatrixXcd out;
    expect_throw_with<std::runtime_error>(
        [&] { MPS_Tensor::contract_2_dimensions(random_tensor(3, 2, 2), random_tensor(2, 2, 2), out); },
        "left_size != right_size");
    // These tensors differ both in matrix count and in shape, and the shape error is the one
    // reported, so shapes are checked before counts.
    expect_throw_with<std::runtime_error>(
        [&] { MPS_Tensor::contract_2_dimensions(random_tensor(3, 2, 3), random_tensor(2, 2, 2), out); },
        "left_columns != right_rows");
    const MPS_Tensor l = random_tensor(2, 2, 3), r = random_tensor(2, 3, 4);
    MPS_Tensor::contract_2_dimensions(l, r, out);
    // The result is the sum over i of l[i] * r[i], here a 2x4 matrix.
    EXPECT_LT((out - (l[0] * r[0] + l[1] * r[1])).cwiseAbs().maxCoeff(), 1e-14);
}

TEST(MPSTensor, ApplyPhysicalMatrixSkipsTheIdentityWithin1e12) {
    const MPS_Tensor original = random_tensor(4, 2, 2);
    Eigen::MatrixXcd near = Eigen::MatrixXcd::Identity(4, 4);
    near(1, 2) = 1e-13;
    MPS_Tensor t = original;
    // An off-diagonal of 1e-13 lies within the 1e-12 tolerance, so the tensor must stay exactly
    // unchanged.
    t.apply_physical_matrix(near, true);
    EXPECT_EQ(max_difference(t, original), 0.0);
    near(1, 2) = 1e-11;
    t.apply_physical_matrix(near, false);
    // New site i is the sum over j of m(i, j) times old site j, so site 1 gains 1e-11 times site
    // 2.
    EXPECT_NEAR(std::abs(t[1](0, 0) - (original[1](0, 0) + 1e-11 * original[2](0, 0))), 0, 1e-16);

    // swap_middle: the gate sees the block's sites exchanged.
    Eigen::MatrixXcd cnot = Eigen::MatrixXcd::Zero(4, 4);
    cnot(0, 0) = cnot(1, 1) = cnot(2, 3) = cnot(3, 2) = 1.0;
    t = original;
    t.apply_physical_matrix(cnot, true);  // control on the right site
    // With the sites exchanged, this CNOT swaps sites 1 and 3 instead of 2 and 3, so reordering t
    // back must restore the original exactly.
    EXPECT_EQ(max_difference(MPS_Tensor(std::vector<Matrix>{t[0], t[3], t[2], t[1]}), original), 0.0);
}
