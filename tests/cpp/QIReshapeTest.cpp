/*
 * Tests the index arithmetic of Reshape, the Reshuffle that turns a superoperator into its Choi
 * matrix and back, and the Pauli transfer conversions to_pauli and from_pauli. Each expected value
 * is built independently from an explicit formula: the channel index rule, the Bell projector of
 * the identity channel, the known transfer matrices of Clifford gates, the trace formula, and a
 * Pauli basis written out entry by entry. Each refused call is checked against its full message
 * text through expect_throw_with.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <vector>

#include "QuantumInformation/Matrix.h"
#include "QuantumInformation/PauliBasis.h"
#include "QuantumInformation/Reshape.h"
#include "QuantumInformation/Reshuffle.h"
#include "QITestSupport.h"
#include "TestSupport.h"

using namespace Vexil3::QuantumInformation;
using namespace qi_test;

namespace {

// The superoperator of rho -> U rho U^dagger on column-stacked vectors.
Dense superop_of(const Dense& U) { return kron(U.conjugate(), U); }

// Index 0 gives the identity, then X, Y and Z; any value other than 0, 1 or 2 falls to the default
// and yields Z. Tests build Pauli strings from the base-4 digits of an index with it.
Dense pauli(int k) {
    Dense p(2, 2);
    switch (k) {
        case 0: p << 1, 0, 0, 1; break;
        case 1: p << 0, 1, 1, 0; break;
        case 2: p << 0, -I, I, 0; break;
        default: p << 1, 0, 0, -1; break;
    }
    return p;
}

// Both a Reshape whose element totals differ and a Reshuffle whose factors do not multiply to its
// sizes throw this same text.
const std::string kInitError =
    "Warrning: {Position:QuantumInformation > CSquareMatrix > Reshape > init }, {Problem: The input parameters are "
    "incorrect. > src_total must equal dst_total}";

}  // namespace

// The flag picks how the destination index is flattened: true column-major, false row-major; that
// position is then split row-major over the source shape. In 2x3, (1, 0) gives 1 + 0*2 = 1 with
// true and 1*3 + 0 = 3 with false.
TEST(QIReshape, SourceIndicesFromRowAndColumnMajorPositions) {
    const Reshape flat({6}, {2, 3});
    EXPECT_EQ(flat.get_src_idxs({1, 2}, true), std::vector<size_t>{5});
    EXPECT_EQ(flat.get_src_idxs({1, 2}, false), std::vector<size_t>{5});
    EXPECT_EQ(flat.get_src_idxs({1, 0}, true), std::vector<size_t>{1});
    EXPECT_EQ(flat.get_src_idxs({1, 0}, false), std::vector<size_t>{3});

    // (1, 0, 0) is position 12 row-major and position 1 column-major.
    const Reshape cube({2, 3, 4}, {2, 3, 4});
    // With equal shapes, row-major flattening followed by row-major splitting returns the index
    // unchanged.
    EXPECT_EQ(cube.get_src_idxs({1, 0, 0}, false), (std::vector<size_t>{1, 0, 0}));
    EXPECT_EQ(cube.get_src_idxs({1, 0, 0}, true), (std::vector<size_t>{0, 0, 1}));
    EXPECT_EQ(cube.get_src_idxs({1, 2, 0}, true), (std::vector<size_t>{0, 1, 1}));  // 1 + 2*2 = 5 = 4 + 1
}

TEST(QIReshape, ColumnMajorIndexAndRefusals) {
    // The first index varies fastest: 1 + 2*2 + 3*(2*3) = 23; an empty index list is a sum of no
    // terms, 0.
    EXPECT_EQ(Reshape::get_col_major_idx({2, 3, 4}, {1, 2, 3}), 1u + 2u * 2u + 3u * 6u);
    EXPECT_EQ(Reshape::get_col_major_idx({2, 3}, {}), 0u);
    const std::string index_error =
        "Warrning: {Position:QuantumInformation > CSquareMatrix > Reshape > get_col_major_idx }, {Problem: The "
        "input parameters are incorrect. > every idx must be below its dim}";
    expect_throw_with<std::runtime_error>([] { Reshape::get_col_major_idx({2, 3}, {2, 0}); }, index_error);
    // An index list longer than the dimension list is refused with the same text as an index out
    // of range.
    expect_throw_with<std::runtime_error>([] { Reshape::get_col_major_idx({2}, {0, 0}); }, index_error);

    expect_throw_with<std::runtime_error>([] { Reshape({4}, {2, 3}); }, kInitError);
    // Three destination indices are given for a two-dimensional destination shape.
    expect_throw_with<std::runtime_error>(
        [] { Reshape({6}, {2, 3}).get_src_idxs({0, 0, 0}, false); },
        "Warrning: {Position:QuantumInformation > CSquareMatrix > Reshape >get_src_idxs }, {Problem: The input "
        "parameters are incorrect. > dst_idxs.size() must equal m_dst_sizes.size()}");
}

TEST(QIReshuffle, SuperOpToChoiFollowsTheChannelIndexRule) {
    // d_o = 2, d_i = 3: Choi(a*d_o + b, c*d_o + e) = S(e*d_o + b, c*d_i + a).
    const size_t d_o = 2, d_i = 3;
    const Dense S = random_dense(4, 9, 21);
    // S is d_o^2 by d_i^2 (4 x 9) and the Choi matrix is (d_i*d_o) square (6 x 6); the result
    // carries no shape tag, so its status is UNSET.
    const CMatrix choi = Reshuffle(d_o * d_o, d_i * d_i, d_o, d_o, d_i, d_i)(CMatrix(S));
    ASSERT_EQ(choi.row_total(), 6u);
    ASSERT_EQ(choi.col_total(), 6u);
    EXPECT_EQ(choi.status(), MatrixShape::UNSET);
    for (size_t a = 0; a < d_i; ++a)
        for (size_t b = 0; b < d_o; ++b)
            for (size_t c = 0; c < d_i; ++c)
                for (size_t e = 0; e < d_o; ++e)
                    EXPECT_EQ(choi.at(a * d_o + b, c * d_o + e),
                              S(static_cast<Eigen::Index>(e * d_o + b), static_cast<Eigen::Index>(c * d_i + a)));

    // Swapping the roles of the factors inverts the rearrangement; tolerance 0 holds because
    // entries are only moved, never computed.
    const CMatrix back = Reshuffle(d_o * d_i, d_o * d_i, d_i, d_o, d_i, d_o)(choi);
    expect_near(back, S, 0);
}

TEST(QIReshuffle, IdentityChannelGivesTheUnnormalisedBellProjector) {
    // The identity superoperator on one qubit has ones at (0,0), (1,1), (2,2), (3,3); reshuffled
    // they land on the corners of the Bell projector, with entries 1 rather than 1/2.
    const CMatrix choi = Reshuffle(4, 4, 2, 2, 2, 2)(CMatrix(Dense::Identity(4, 4)));
    Dense bell = Dense::Zero(4, 1);
    bell(0) = bell(3) = 1;
    expect_near(choi, bell * bell.adjoint(), 0);
    expect_throw_with<std::runtime_error>([] { Reshuffle(4, 4, 2, 2, 2, 3); }, kInitError);
}

// With Pauli order I, X, Y, Z, column t holds U P_t U^dagger expanded in the basis: Hadamard swaps
// X and Z and negates Y, while S sends X to Y and Y to -X, hence entry (2,1) = 1 and (1,2) = -1.
TEST(QIPauliBasis, OneQubitTransfersOfKnownGates) {
    const double r = 1 / std::sqrt(2.0);
    Dense H(2, 2), S(2, 2);
    H << r, r, r, -r;
    S << 1, 0, 0, I;
    struct Case {
        const char* name;
        Dense superop;
        Dense expected;
    };
    const std::vector<Case> cases = {
        {"identity", Dense::Identity(4, 4), Dense::Identity(4, 4)},
        {"Hadamard", superop_of(H), dense({{1, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, -1, 0}, {0, 1, 0, 0}})},
        {"phase", superop_of(S), dense({{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}})},
    };
    for (const Case& c : cases) {
        // Tags any failure with the case name, so the failing gate can be told apart inside the
        // loop.
        SCOPED_TRACE(c.name);
        const CMatrix ptm = to_pauli(1, CMatrix(c.superop));
        EXPECT_EQ(ptm.status(), MatrixShape::UNSET);
        expect_near(ptm, c.expected);
    }

    Dense chi = Dense::Zero(4, 4);
    chi(0, 0) = 2;
    expect_near(to_pauli(1, Reshuffle(4, 4, 2, 2, 2, 2)(CMatrix(Dense::Identity(4, 4)))), chi);
}

TEST(QIPauliBasis, TwoQubitTransferMatrixMatchesTraceFormula) {
    // R(s, t) = tr(P_s U P_t U^dagger) / 4 with P_s = sigma(s / 4) (x) sigma(s % 4).
    const Dense U = random_dense(4, 4, 31).householderQr().householderQ();
    const CMatrix ptm = to_pauli(2, CMatrix(superop_of(U)));
    Dense expected(16, 16);
    for (int s = 0; s < 16; ++s)
        for (int t = 0; t < 16; ++t) {
            const Dense Ps = kron(pauli(s / 4), pauli(s % 4)), Pt = kron(pauli(t / 4), pauli(t % 4));
            // The division by 4 is 2^n for n = 2.
            expected(s, t) = (Ps * U * Pt * U.adjoint()).trace() / 4.0;
        }
    expect_near(ptm, expected, 1e-12);
}

TEST(QIPauliBasis, RoundTripsAndSizeChecks) {
    // Sides are 4^n: 1, 4, 16 and 64; because B B^dagger = 2^n I, each transform undoes the other.
    for (size_t n = 0; n <= 3; ++n) {
        const auto side = static_cast<Eigen::Index>(size_t{1} << (2 * n));
        const Dense M = random_dense(side, side, static_cast<unsigned>(40 + n));
        expect_near(from_pauli(n, to_pauli(n, CMatrix(M))), M, 1e-12);
        expect_near(to_pauli(n, from_pauli(n, CMatrix(M))), M, 1e-12);
    }
    // With zero qubits the transform leaves a 1x1 matrix unchanged, exactly.
    expect_near(to_pauli(0, CMatrix(Dense::Constant(1, 1, cd(2, 3)))), Dense::Constant(1, 1, cd(2, 3)), 0);

    // One qubit needs a 4x4 matrix; 8x8 is refused.
    expect_throw_with<std::runtime_error>([] { to_pauli(1, CMatrix(Dense::Zero(8, 8))); },
                                          "\nError: \t<Code Pos> : QuantumChannel to_pauli()\n\t<Problem>:Not an "
                                          "n-qubit channel.\n");
    // The refusal of from_pauli surfaces as the message of a matrix product's dimension check.
    expect_throw_with<std::runtime_error>(
        [] { from_pauli(1, CMatrix(Dense::Zero(8, 8))); },
        "Error.\n\t<Code Pos> MatrixInterface matrix_multply_on_left\n\t<Request> col_total() == other.row_total() "
        "\n\t<Problem>Here,col_total() != other.row_total()\n");
}

// The per-qubit transforms against the basis written out in full: row s is
// the Pauli string of s's base-4 digits read row by row, B M B^dagger / 2^n.
TEST(QIPauliBasis, PerQubitStepsMatchTheWrittenOutBasis) {
    for (size_t n = 1; n <= 3; ++n) {
        const auto side = Eigen::Index{1} << (2 * n);
        Dense basis(side, side);
        for (Eigen::Index s = 0; s < side; ++s) {
            Dense string = Dense::Identity(1, 1);
            // k runs from n-1 down to 0, so the highest base-4 digit becomes the leftmost
            // Kronecker factor.
            for (size_t k = n; k-- > 0;) string = kron(string, pauli(int((s >> (2 * k)) & 3)));
            // Eigen's reshaped() stacks columns, so transposing first yields the row-by-row
            // flattening.
            basis.row(s) = string.transpose().reshaped().transpose();  // row by row
        }
        const Dense M = random_dense(side, side, static_cast<unsigned>(60 + n));
        // 1/2^n undoes the factor 2^n in B B^dagger.
        const double scale = 1.0 / double(size_t{1} << n);
        expect_near(to_pauli(n, CMatrix(M)), basis * M * basis.adjoint() * scale, 1e-12);
        expect_near(from_pauli(n, CMatrix(M)), basis.adjoint() * M * basis * scale, 1e-12);
        EXPECT_EQ(to_pauli(n, CMatrix(M)).status(), MatrixShape::UNSET);
    }
}
