/*
 * Checks the complex matrix class CMatrix against Eigen: shape classification, entries stored
 * outside the declared size, products, Kronecker products, transposes, vectorisation, norms,
 * equality, Hermiticity, eigen solving and embedding gates into qubit orders. Status travels with
 * each matrix: constructors classify it, products, transposes, tensor products and converts come
 * out UNSET, and the Hermitian conjugate keeps the status or swaps a vector shape. Equality and
 * Hermiticity compare status along with the entries, within a tolerance near 1e-4. Entries beyond
 * row_total x col_total stay readable through at() but are left out of dense walks and
 * comparisons. Large zero matrices must read as zero whatever memory they reuse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <complex>
#include <limits>
#include <vector>

#include "Core/QuantumMachine/CPUQVM/PassScheduling.h"
#include "QuantumInformation/Matrix.h"
#include "QITestSupport.h"
#include "TestSupport.h"

using namespace Vexil3::QuantumInformation;
using namespace qi_test;

namespace {

// Builds an n x 1 matrix marked COLUMN_VECTOR and fills it in order through the single-index
// setter.
CMatrix column_vector(std::initializer_list<cd> values) {
    CMatrix v(values.size(), 1, MatrixShape::COLUMN_VECTOR);
    size_t k = 0;
    for (const cd value : values) v.set_vector_element(k++, value);
    return v;
}

}  // namespace

TEST(QIMatrix, DefaultIsEmptyAndUnset) {
    const CMatrix m;
    EXPECT_EQ(m.row_total(), 0u);
    EXPECT_EQ(m.col_total(), 0u);
    EXPECT_EQ(m.dim(), 0u);
    EXPECT_EQ(m.status(), MatrixShape::UNSET);
    // Reading outside an empty matrix returns zero rather than throwing.
    EXPECT_EQ(m.at(3, 4), cd(0));
    EXPECT_EQ(m, CMatrix());
}

// Large zero matrices skip their fill when the memory already reads as zero:
// the check sees every bit (a -0 part or one set bit anywhere is found, from
// any thread's piece), and zero matrices built where dirty ones were freed,
// at sizes the allocator reuses and at sizes it maps afresh, read as zero.
TEST(QIMatrix, LargeZeroMatricesAreZeroWhateverTheMemoryHeld) {
    namespace K = Vexil3::Kernels;
    // Probes the first, a middle and the last element of a buffer whose length is not a power of
    // two.
    std::vector<cd> buffer((size_t{1} << 21) + 3, cd(0));
    EXPECT_TRUE(K::all_bits_zero_in_pieces(buffer.data(), buffer.size()));
    for (const size_t k : {size_t{0}, size_t{1} << 20, buffer.size() - 1}) {
        // -0.0 compares equal to zero but has its sign bit set, and denorm_min sets only the
        // lowest bit, so only a bitwise check sees either.
        buffer[k] = cd(0, -0.0);
        EXPECT_FALSE(K::all_bits_zero_in_pieces(buffer.data(), buffer.size())) << k;
        buffer[k] = cd(std::numeric_limits<double>::denorm_min(), 0);
        EXPECT_FALSE(K::all_bits_zero_in_pieces(buffer.data(), buffer.size())) << k;
        buffer[k] = cd(0);
    }
    // Each round frees a matrix with scattered non-zero writes just before building a zero matrix
    // of the same size, so the new one may land on the dirty memory.
    for (const size_t rows : {size_t{1} << 20, (size_t{1} << 20) + 5, size_t{1} << 22}) {
        for (int round = 0; round < 3; ++round) {
            {
                CMatrix dirty(rows, 1, MatrixShape::COLUMN_VECTOR);
                for (size_t k = 0; k < rows; k += 4099) dirty.set_element(k, 0, cd(1, -2));
            }
            const CMatrix zero(rows, 1, MatrixShape::COLUMN_VECTOR);
            // isZero(0.0) demands exact zeros, and the bitwise check also catches -0 parts.
            EXPECT_TRUE(zero.dense().isZero(0.0)) << rows << " round " << round;
            EXPECT_TRUE(K::all_bits_zero_in_pieces(zero.dense().data(), rows)) << rows << " round " << round;
        }
    }
}

TEST(QIMatrix, EigenConstructorClassifiesShape) {
    struct Case {
        const char* name;
        Eigen::MatrixXcd input;
        MatrixShape expected;
    };
    // A diagonal error of 1e-13 still counts as IDENTITY but 1e-11 does not. A 2 x 3 with ones on
    // its main diagonal and an empty 0 x 3 both count as IDENTITY.
    const std::vector<Case> cases = {
        {"2x2 identity", Eigen::MatrixXcd::Identity(2, 2), MatrixShape::IDENTITY},
        {"2x2 other", dense({{1, 2}, {3, 4}}), MatrixShape::SQUARE},
        {"2x3", dense({{1, 0, 0}, {0, 2, 0}}), MatrixShape::NON_SQUARE},
        {"2x3 identity", dense({{1, 0, 0}, {0, 1, 0}}), MatrixShape::IDENTITY},
        {"0x3", Eigen::MatrixXcd(0, 3), MatrixShape::IDENTITY},
        {"diagonal 1 + 1e-13", dense({{1.0 + 1e-13, 0}, {0, 1}}), MatrixShape::IDENTITY},
        {"diagonal 1 + 1e-11", dense({{1.0 + 1e-11, 0}, {0, 1}}), MatrixShape::SQUARE},
    };
    for (const Case& c : cases) {
        const CMatrix m(c.input);
        EXPECT_EQ(m.status(), c.expected) << c.name;
        // A tolerance of 0 means the constructor must store the input values exactly.
        expect_near(m, c.input, 0);
    }
}

TEST(QIMatrix, IdentityAndNestedConstructorsKeepEntriesBeyondTheDeclaredSize) {
    const CMatrix tall(3, 2, MatrixShape::IDENTITY);
    EXPECT_EQ(tall.status(), MatrixShape::IDENTITY);
    expect_near(tall, dense({{1, 0}, {0, 1}, {0, 0}}), 0);
    EXPECT_EQ(tall.at(2, 2), cd(1));  // stored, outside the 3 x 2 range

    expect_near(CMatrix(2, 2, MatrixShape::UNSET), Eigen::MatrixXcd::Zero(2, 2), 0);

    // The first nested row has three entries for a declared 2 x 2. The extra 9 is stored at (0, 2)
    // and the status is NON_SQUARE, while the nested-vector export keeps the declared 2 x 2.
    const CMatrix nested({{1, 2, 9}, {3, 4}}, 2, 2);
    EXPECT_EQ(nested.status(), MatrixShape::NON_SQUARE);
    EXPECT_EQ(nested.to_nested_vector(), (std::vector<std::vector<cd>>{{1, 2}, {3, 4}}));
    EXPECT_EQ(nested.at(0, 2), cd(9));
}

TEST(QIMatrix, EntriesOutsideTheDeclaredRangeStayOutOfDenseWalks) {
    CMatrix m(dense({{1, 2}, {3, 4}}));
    // Setting an entry beyond the totals stores it without growing row_total or col_total, and
    // equality ignores it.
    m.set_element(5, 7, cd(2, 1));
    EXPECT_EQ(m.row_total(), 2u);
    EXPECT_EQ(m.at(5, 7), cd(2, 1));
    EXPECT_EQ(m, CMatrix(dense({{1, 2}, {3, 4}})));

    EXPECT_EQ((m * 3.0).at(5, 7), cd(2, 1));        // copied along, not scaled
    EXPECT_EQ(m.conjugate().at(5, 7), cd(2, -1));   // every stored entry
    EXPECT_EQ(m.transpose().at(7, 5), cd(0));       // dense range only

    CMatrix grown = m;
    // Growing the totals brings the stored (5, 7) entry into the dense range. Shrinking to 1 x 1
    // hides entries from dense walks but keeps them readable through at().
    grown.set_totals(6, 8);
    EXPECT_EQ(grown.dense_copy()(5, 7), cd(2, 1));
    EXPECT_EQ(grown.at(1, 0), cd(3));
    grown.set_totals(1, 1);
    EXPECT_EQ(grown.at(1, 0), cd(3));
    EXPECT_EQ(grown.at(5, 7), cd(2, 1));
    expect_near(grown, dense({{1}}), 0);
}

TEST(QIMatrix, ProductMatchesEigenAndChecksSizes) {
    const Eigen::MatrixXcd a = random_dense(5, 3, 1);
    const Eigen::MatrixXcd b = random_dense(3, 4, 2);
    // A.matrix_multply_on_left(B) computes A times B, as the comparison with a * b shows, and the
    // result is UNSET.
    const CMatrix product = CMatrix(a).matrix_multply_on_left(CMatrix(b));
    EXPECT_EQ(product.status(), MatrixShape::UNSET);
    expect_near(product, a * b);

    const CMatrix column = CMatrix(random_dense(2, 3, 3)).matrix_multply_on_left(CMatrix(random_dense(3, 1, 4)));
    EXPECT_EQ(column.row_total(), 2u);
    EXPECT_EQ(column.col_total(), 1u);

    // The inner sizes 3 and 2 differ, so the product is refused with this text.
    expect_throw_with<std::runtime_error>(
        [&] { CMatrix(random_dense(2, 3, 5)).matrix_multply_on_left(CMatrix(random_dense(2, 3, 6))); },
        "Error.\n\t<Code Pos> MatrixInterface matrix_multply_on_left\n\t<Request> col_total() == other.row_total() "
        "\n\t<Problem>Here,col_total() != other.row_total()\n");
}

TEST(QIMatrix, ProductRecoversInfinitiesLikeComplexMultiplication) {
    const double inf = std::numeric_limits<double>::infinity();
    // A naive product with a = b = inf, c = 0, d = 1 gives real part inf*0 - inf = NaN and
    // imaginary part inf + NaN = NaN. The test passes only if an infinite part survives, as in
    // complex multiplication that recovers infinities.
    const CMatrix product = CMatrix(dense({{cd(inf, inf)}})).matrix_multply_on_left(CMatrix(dense({{I}})));
    const cd value = product.at(0, 0);
    EXPECT_TRUE(std::isinf(value.real()) || std::isinf(value.imag())) << value;
}

TEST(QIMatrix, SumsAndScaling) {
    CMatrix m(dense({{1, 2}, {3, 4}}));
    m += CMatrix(dense({{I, 0, 9}, {0, I, 9}}));  // columns beyond this matrix are ignored
    expect_near(m, dense({{1.0 + I, 2}, {3, 4.0 + I}}), 0);
    m *= 2.0;
    expect_near(m, dense({{2.0 + 2.0 * I, 4}, {6, 8.0 + 2.0 * I}}), 0);
    expect_near(m * I, I * m.dense_copy(), 0);

    CMatrix v = column_vector({3, 4});
    // (3, 4) has L2 norm 5, so it becomes (0.6, 0.8).
    v.normalize_by_L2();
    expect_near(v, dense({{0.6}, {0.8}}));
}

TEST(QIMatrix, TensorProductObeysTheMixedProductRule) {
    const Eigen::MatrixXcd a = random_dense(2, 2, 7), b = random_dense(3, 1, 8);
    const CMatrix ab = CMatrix(a).tensor_product(CMatrix(b));
    EXPECT_EQ(ab.status(), MatrixShape::UNSET);
    expect_near(ab, kron(a, b));
    // With b of size 3 x 1, row 1*3 + 2 = 5 and column 1 pair a(1, 1) with b(2, 0). Equality is
    // exact because the entry is a single multiplication.
    EXPECT_EQ(ab.at(1 * 3 + 2, 1), a(1, 1) * b(2, 0));

    // (A (x) B)(C (x) D) = AC (x) BD, with the product and the Kronecker product of the library only.
    const CMatrix A(random_dense(2, 3, 9)), B(random_dense(2, 2, 10)), C(random_dense(3, 2, 11)),
        D(random_dense(2, 1, 12));
    // Shapes 2x3, 2x2, 3x2 and 2x1 make AC 2 x 2 and BD 2 x 1, so both sides are 4 x 2. operator==
    // compares them within tolerance and with status, both UNSET.
    const CMatrix left = A.tensor_product(B).matrix_multply_on_left(C.tensor_product(D));
    const CMatrix right = A.matrix_multply_on_left(C).tensor_product(B.matrix_multply_on_left(D));
    EXPECT_EQ(left, right);
}

TEST(QIMatrix, TransposesAndStatusOfAdjoints) {
    const Eigen::MatrixXcd a = dense({{1, 2.0 + I, 3}, {4, 5, 6.0 - I}});
    const CMatrix m(a);
    const CMatrix t = m.transpose();
    EXPECT_EQ(t.status(), MatrixShape::UNSET);
    expect_near(t, a.transpose(), 0);
    // T() and adjoint() give the same results as transpose() and hermitian_conjugate().
    EXPECT_EQ(m.T(), t);

    expect_near(m.hermitian_conjugate(), a.adjoint(), 0);
    // The Hermitian conjugate keeps NON_SQUARE where transpose gives UNSET. For vectors it swaps
    // COLUMN_VECTOR and ROW_VECTOR.
    EXPECT_EQ(m.hermitian_conjugate().status(), MatrixShape::NON_SQUARE);
    EXPECT_EQ(m.adjoint(), m.hermitian_conjugate());

    const CMatrix column = column_vector({1, I, 3});
    const CMatrix row = column.hermitian_conjugate();
    EXPECT_EQ(row.status(), MatrixShape::ROW_VECTOR);
    EXPECT_EQ(row.row_total(), 1u);
    EXPECT_EQ(column.dim(), 3u);
    // dim() of a vector is its length, 3 for both shapes.
    EXPECT_EQ(row.dim(), 3u);
    EXPECT_EQ(row.at(0, 1), -I);
    EXPECT_EQ(row.hermitian_conjugate().status(), MatrixShape::COLUMN_VECTOR);
}

TEST(QIMatrix, VectorisationStacksColumns) {
    const CMatrix m(dense({{1, 2}, {3, 4}}));
    const CMatrix column = m.vectorize_to_col();
    EXPECT_EQ(column.status(), MatrixShape::COLUMN_VECTOR);
    // Columns are stacked, so [[1, 2], [3, 4]] becomes 1, 3, 2, 4.
    expect_near(column, dense({{1}, {3}, {2}, {4}}), 0);
    const CMatrix row = m.vectorize_to_row();
    EXPECT_EQ(row.status(), MatrixShape::ROW_VECTOR);
    expect_near(row, dense({{1, 3, 2, 4}}), 0);

    // A row vector stacks into the column of the same values, in order.
    const CMatrix from_row = column_vector({1, 2, 3}).hermitian_conjugate().vectorize_to_col();
    expect_near(from_row, dense({{1}, {2}, {3}}), 0);
}

TEST(QIMatrix, L2IsTheVectorNormOrTheLargestSingularValue) {
    // Vectors use the Euclidean norm, sqrt(9 + 16) = 5. Matrices use the largest singular value, 2
    // for diag(1, 2) and for the all-ones 2 x 2, returned with a zero imaginary part. The empty
    // matrix gives 0.
    EXPECT_EQ(column_vector({3, 4}).L2(), cd(5, 0));
    EXPECT_EQ(column_vector({3, 4.0 * I}).hermitian_conjugate().L2(), cd(5, 0));
    EXPECT_NEAR(CMatrix(dense({{1, 0}, {0, 2}})).L2().real(), 2.0, 1e-12);
    EXPECT_NEAR(CMatrix(dense({{1, 1}, {1, 1}})).L2().real(), 2.0, 1e-12);
    EXPECT_EQ(CMatrix(dense({{1, 1}, {1, 1}})).L2().imag(), 0.0);
    EXPECT_EQ(CMatrix().L2(), cd(0));
}

TEST(QIMatrix, EqualityComparesStatusSizeAndElementsWithinTolerance) {
    const Eigen::MatrixXcd a = dense({{1, 2}, {3, 4}});
    const CMatrix square(a);
    CMatrix unset = square.transpose().transpose();
    // Two transposes restore the entries but not the status, so the matrices differ until SQUARE
    // is set again.
    EXPECT_EQ(unset.status(), MatrixShape::UNSET);
    EXPECT_FALSE(square == unset);
    unset.set_status(MatrixShape::SQUARE);
    EXPECT_TRUE(square == unset);

    Eigen::MatrixXcd near = a;
    // A shift of 5e-5 in each part passes. Adding -1e-4 more to the imaginary part, for -1.5e-4 in
    // all, fails.
    near(1, 0) += cd(5e-5, -5e-5);
    EXPECT_TRUE(square == CMatrix(near));
    near(1, 0) += cd(0, -1e-4);
    EXPECT_FALSE(square == CMatrix(near));
    // Matrices with different column counts never compare equal, even when the extra column is
    // zero.
    EXPECT_FALSE(CMatrix(dense({{1, 2}})) == CMatrix(dense({{1, 2, 0}})));
}

TEST(QIMatrix, HermiticityNeedsTheSameStatusAndElements) {
    // An asymmetry of 2e-4 is beyond tolerance, and a 1 x 2 is not square. A 1 x 1 column vector
    // fails because its conjugate is a ROW_VECTOR, a different status.
    EXPECT_TRUE(CMatrix(dense({{1, I}, {-I, 1}})).is_hermitian());
    EXPECT_FALSE(CMatrix(dense({{1, I + 2e-4}, {-I, 1}})).is_hermitian());
    EXPECT_FALSE(CMatrix(dense({{1, 1}})).is_hermitian());
    EXPECT_FALSE(column_vector({1}).is_hermitian());
}

TEST(QIMatrix, EigenSolverOfASquareMatrix) {
    const auto solver = CMatrix(dense({{2, I}, {-I, 2}})).get_eigen_solver();
    // [[2, i], [-i, 2]] has eigenvalues 2 ± 1. The solver does not fix their order, so they are
    // sorted before being compared with 1 and 3.
    std::vector<double> values = {solver.eigenvalues()(0).real(), solver.eigenvalues()(1).real()};
    std::sort(values.begin(), values.end());
    EXPECT_NEAR(values[0], 1.0, 1e-12);
    EXPECT_NEAR(values[1], 3.0, 1e-12);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN matrix makes the solver fail with this text, and a 2 x 3 matrix is refused before
    // solving.
    expect_throw_with<std::runtime_error>(
        [&] { CMatrix(dense({{nan, 1}, {1, nan}})).get_eigen_solver(); },
        "Error: \t<Code Pos> : MatrixInterface Matrix::get_eigen_solver()\n\t<Problem>:Eigen::ComplexEigenSolver<"
        "Eigen::MatrixXcd> failed solving and preparing eigen val and eigen vector .\n");
    expect_throw_with<std::runtime_error>(
        [&] { CMatrix(dense({{1, 2, 3}, {4, 5, 6}})).get_eigen_solver(); },
        "Error: \t<Code Pos> : MatrixInterface Matrix::get_eigen_solver()\n\t<Requirement>: The matrix should be "
        "square.\n\t<Problem>: Here, it's 2 x 3.\n");
}

TEST(QIMatrix, ConvertEmbedsAGateIntoAQubitOrder) {
    const Eigen::MatrixXcd g = random_dense(2, 2, 13);
    const Eigen::MatrixXcd id2 = Eigen::MatrixXcd::Identity(2, 2);
    const CMatrix gate(g);
    expect_near(gate.convert({1}, {1}), g, 0);
    expect_near(gate.convert({1}, {0, 1}), kron(id2, g), 0);
    expect_near(gate.convert({0}, {0, 1}), kron(g, id2), 0);
    EXPECT_EQ(gate.convert({0}, {0, 1}).status(), MatrixShape::UNSET);

    Eigen::MatrixXcd swap = Eigen::MatrixXcd::Zero(4, 4);
    swap(0, 0) = swap(1, 2) = swap(2, 1) = swap(3, 3) = 1;
    const Eigen::MatrixXcd g2 = random_dense(4, 4, 14);
    // Reversing the qubit order conjugates the gate by the swap.
    expect_near(CMatrix(g2).convert({0, 1}, {1, 0}), swap * g2 * swap, 0);
    // Qubit labels need not be below the list length.
    expect_near(CMatrix(g2).convert({7, 3}, {7, 3}), g2, 0);
}

TEST(QIMatrix, ConvertAgreesWithAnElementwiseOracle) {
    // Gate on qubits {2, 0} (2 most significant) placed on target order {0, 1, 2}.
    const Eigen::MatrixXcd g = random_dense(4, 4, 15);
    const CMatrix result = CMatrix(g).convert({2, 0}, {0, 1, 2});
    // Qubit q of a target index is bit (2 - q), so qubit 0 is most significant. Index 5 = 101 has
    // qubits 0 and 2 set.
    const auto bit = [](size_t index, size_t qubit) { return (index >> (2 - qubit)) & 1U; };
    for (size_t i = 0; i < 8; ++i)
        for (size_t j = 0; j < 8; ++j) {
            // Qubit 1 is untouched, so entries whose qubit-1 bits differ are zero. The rest come
            // from g at bit2*2 + bit0, since qubit 2 leads in self; for i = 5 that is g's row 3.
            const cd expected = bit(i, 1) != bit(j, 1)
                                    ? cd(0)
                                    : g(static_cast<Eigen::Index>(bit(i, 2) * 2 + bit(i, 0)),
                                        static_cast<Eigen::Index>(bit(j, 2) * 2 + bit(j, 0)));
            EXPECT_EQ(result.at(i, j), expected) << i << "," << j;
        }
}

TEST(QIMatrix, ConvertRefusesBadQubitLists) {
    const CMatrix gate(random_dense(2, 2, 16));
    const std::string head = "Error: \t<Code Pos> : MatrixInterface Matrix::convert\n";
    // An empty list, a repeated qubit in either list, or a self qubit missing from target is each
    // refused with its own text.
    expect_throw_with<std::runtime_error>(
        [&] { gate.convert({}, {0}); },
        head + "\t<Requirement>: The input param self shouldn't be 0.\n\t<Problem>: Here, it's 0.\n");
    expect_throw_with<std::runtime_error>(
        [&] { gate.convert({0}, {}); },
        head + "\t<Requirement>: The input param target shouldn't be 0.\n\t<Problem>: Here, it's 0.\n");
    expect_throw_with<std::runtime_error>(
        [&] { gate.convert({0}, {1, 1}); },
        head + "\t<Requirement>: The input param target shouldn't repeat a qubit.\n\t<Problem>: Here, it does.\n");
    expect_throw_with<std::runtime_error>(
        [&] { gate.convert({0, 0}, {0, 1}); },
        head + "\t<Requirement>: The input param self shouldn't repeat a qubit.\n\t<Problem>: Here, it does.\n");
    expect_throw_with<std::runtime_error>(
        [&] { gate.convert({2}, {0, 1}); },
        head + "\t<Requirement>: Every qubit of self should be in target.\n\t<Problem>: Here, qubit 2 is not in "
               "target.\n");
}

TEST(QIMatrix, SquareMatrixIsAMatrixWithItsConstructors) {
    const SquareMatrix<cd> identity(2, 2, MatrixShape::IDENTITY);
    EXPECT_EQ(identity.status(), MatrixShape::IDENTITY);
    // A SquareMatrix accepts a product result directly, and multiplying X by the identity leaves X
    // unchanged.
    const SquareMatrix<cd> product(CMatrix(dense({{0, 1}, {1, 0}})).matrix_multply_on_left(identity));
    expect_near(product, dense({{0, 1}, {1, 0}}), 0);
}
