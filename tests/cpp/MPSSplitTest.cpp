// The singular-value split of two-site blocks (MPS_Tensor::decompose) on
// blocks of known spectrum: generic, all values equal (as every block of a
// graph state), clustered, and rank-deficient; and MPS states after random
// circuits with far gates against the dense state.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Core/QuantumMachine/MPSQVM/MPSTensor.h"
#include "MPSTestSupport.h"
#include "TestSupport.h"

using namespace Vexil3;
using Eigen::Index;
using Eigen::MatrixXcd;
using Eigen::VectorXd;

namespace {

// The real part and then the imaginary part of each entry come from one standard normal, filled
// column by column, so the matrix depends only on the engine's state. Such a matrix has full rank
// with probability one, which isometry relies on.
MatrixXcd gaussian(std::mt19937& rng, Index rows, Index cols) {
    std::normal_distribution<double> normal;
    MatrixXcd m(rows, cols);
    for (Index c = 0; c < cols; ++c)
        for (Index r = 0; r < rows; ++r) m(r, c) = {normal(rng), normal(rng)};
    return m;
}

// rows x cols with orthonormal columns (cols <= rows).
MatrixXcd isometry(std::mt19937& rng, Index rows, Index cols) {
    // householderQ is the full rows x rows unitary of the QR of a Gaussian matrix. Multiplying it
    // by the rows x cols identity keeps its first cols columns.
    const Eigen::HouseholderQR<MatrixXcd> qr(gaussian(rng, rows, cols));
    return qr.householderQ() * MatrixXcd::Identity(rows, cols);
}

// name_of indexes its name array by the enumerator's integer value, so this order must match that
// array. Equal and EqualRankDeficient build the same values and differ only in the rank their
// cases ask for.
enum class Spectrum { Generic, Equal, Clustered, RankDeficient, EqualRankDeficient };

// The nonzero singular values, descending, of a block of the given kind and rank.
VectorXd spectrum(Spectrum kind, Index rank, std::mt19937& rng) {
    // A lower bound of 0.05 keeps every generic value far above decompose's cut, so none should be
    // dropped.
    std::uniform_real_distribution<double> uniform(0.05, 1.0);
    VectorXd s(rank);
    for (Index i = 0; i < rank; ++i) {
        switch (kind) {
            case Spectrum::Equal:
            case Spectrum::EqualRankDeficient: s[i] = 0.125; break;
            // The first half is 0.5 and the rest 0.1, each scaled by 1, 1 + 1e-11 or 1 + 2e-11 as
            // i % 3 cycles. For rank 4 this gives 0.5, 0.5(1+1e-11), 0.1(1+2e-11), 0.1 before
            // sorting: nearly equal values within each cluster.
            case Spectrum::Clustered: s[i] = (i < rank / 2 ? 0.5 : 0.1) * (1 + 1e-11 * double(i % 3)); break;
            default: s[i] = uniform(rng);
        }
    }
    // The values are sorted descending so they line up entry by entry with decompose's lambda.
    std::sort(s.data(), s.data() + s.size(), std::greater<>());
    return s;
}

// The values the matrix was built from serve as the exact spectrum for blocks too large for the
// Jacobi check.
struct Block {
    MatrixXcd matrix;
    VectorXd values;  // its nonzero singular values, descending
};

// rank 0: full rank.
Block random_block(Spectrum kind, Index rows, Index cols, unsigned seed, Index rank = 0) {
    // Each block has its own engine seeded per case, so a block does not depend on which cases ran
    // before it.
    std::mt19937 rng(seed);
    // With rank 0 the rank is min(rows, cols); a generic 34x20 block gets 20 values.
    const VectorXd s = spectrum(kind, rank > 0 ? rank : std::min(rows, cols), rng);
    const Index k = s.size();
    // U diag(s) V^H with orthonormal U (rows x k) and V (cols x k) has exactly s as its nonzero
    // singular values and rank k.
    return {isometry(rng, rows, k) * s.asDiagonal() * isometry(rng, cols, k).adjoint(), s};
}

// Splits a 2r x 2c matrix into its four r x c quadrants in the order top-left, top-right,
// bottom-left, bottom-right. The top or bottom half then selects the left site's index and the
// left or right half the right site's. Rows and columns must both be even.
MPS_Tensor as_block(const MatrixXcd& a) {
    const Index r = a.rows() / 2, c = a.cols() / 2;
    using Matrix = MPS_Tensor::Matrix;
    return MPS_Tensor(std::vector<Matrix>{a.topLeftCorner(r, c), a.topRightCorner(r, c), a.bottomLeftCorner(r, c),
                                          a.bottomRightCorner(r, c)});
}

// The largest entry of Q^H Q - I; it is zero exactly when the columns of q are orthonormal.
double identity_distance(const MatrixXcd& q) {
    return (q.adjoint() * q - MatrixXcd::Identity(q.cols(), q.cols())).cwiseAbs().maxCoeff();
}

struct SplitCase {
    Spectrum kind;
    Index rows, cols;
    Index rank = 0;  // 0: full rank
};

// The rank is not part of the trace name, only kind and shape.
std::string name_of(const SplitCase& c) {
    static const char* kinds[] = {"generic", "equal", "clustered", "rank-deficient", "equal rank-deficient"};
    return std::string(kinds[int(c.kind)]) + " " + std::to_string(c.rows) + "x" + std::to_string(c.cols);
}

// Jacobi sweeps are the oracle up to this size; beyond it they take seconds
// on flat spectra, and the constructed values are the oracle.
constexpr Index kJacobiOracleSize = 128;

}  // namespace

TEST(MPSSplit, FactorsAreOrthonormalReproduceTheBlockAndKeepItsSingularValues) {
    const std::vector<SplitCase> cases = {
        {Spectrum::Generic, 2, 2},
        {Spectrum::Generic, 4, 8},
        {Spectrum::Generic, 34, 20},
        {Spectrum::Generic, 96, 128},
        {Spectrum::Generic, 256, 256},
        {Spectrum::Equal, 2, 2},
        {Spectrum::Equal, 16, 16},
        {Spectrum::Equal, 64, 32},
        {Spectrum::Equal, 256, 512},
        {Spectrum::Clustered, 16, 16},
        {Spectrum::Clustered, 64, 64},
        {Spectrum::Clustered, 200, 120},
        {Spectrum::RankDeficient, 8, 8, 2},
        {Spectrum::RankDeficient, 32, 64, 10},
        {Spectrum::RankDeficient, 128, 128, 43},
        {Spectrum::RankDeficient, 1024, 1024, 48},
        {Spectrum::EqualRankDeficient, 12, 12, 4},
        {Spectrum::EqualRankDeficient, 64, 64, 32},
        {Spectrum::EqualRankDeficient, 256, 128, 64},
        {Spectrum::EqualRankDeficient, 1024, 1024, 64},
    };
    // The seed advances per case so no two cases share a block.
    unsigned seed = 1;
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(name_of(c));
        const Block block = random_block(c.kind, c.rows, c.cols, seed++, c.rank);
        MPS_Tensor left, right;
        VectorXd lambda;
        MPS_Tensor::decompose(as_block(block.matrix), left, lambda, right);

        // U stacks the left factor's two site matrices vertically and V^H puts the right factor's
        // side by side, mirroring as_block's quadrant layout.
        MatrixXcd u(c.rows, lambda.size()), vh(lambda.size(), c.cols);
        u << left[0], left[1];
        vh << right[0], right[1];
        EXPECT_LE(identity_distance(u), 1e-12);
        // Applied to the adjoint, this checks that the rows of vh are orthonormal.
        EXPECT_LE(identity_distance(vh.adjoint()), 1e-12);
        EXPECT_LE((u * lambda.asDiagonal() * vh - block.matrix).norm(), 1e-12 * block.matrix.norm());

        // A rank-deficient block must come back with exactly its rank in values, keeping nothing
        // from its numerically zero part.
        ASSERT_EQ(lambda.size(), block.values.size());
        for (Index i = 1; i < lambda.size(); ++i) EXPECT_GE(lambda[i - 1], lambda[i]);
        EXPECT_LE((lambda - block.values).cwiseAbs().maxCoeff(), 1e-12);
        // Jacobi values are also descending, so head compares the leading ones, and the rest
        // should be near zero.
        if (std::max(c.rows, c.cols) <= kJacobiOracleSize) {
            const Eigen::JacobiSVD<MatrixXcd> jacobi(block.matrix);
            EXPECT_LE((lambda - jacobi.singularValues().head(lambda.size())).cwiseAbs().maxCoeff(), 1e-12);
        }
    }
}

TEST(MPSSplit, ReportsNaNAndBlocksWithoutAnyValueAboveTheCut) {
    // 0.125 * 1e-10 is 1.25e-11, below the cut for every value, so no value survives and decompose
    // throws.
    MatrixXcd tiny = random_block(Spectrum::Equal, 32, 32, 5).matrix * 1e-10;  // every value 1.25e-11
    MPS_Tensor left, right;
    VectorXd lambda;
    expect_throw_with<std::runtime_error>([&] { MPS_Tensor::decompose(as_block(tiny), left, lambda, right); },
                                          "svd  error");
    MatrixXcd with_nan = random_block(Spectrum::Generic, 32, 32, 6).matrix;
    with_nan(3, 7) = std::complex<double>(std::nan(""), 0.0);
    expect_throw_with<std::runtime_error>([&] { MPS_Tensor::decompose(as_block(with_nan), left, lambda, right); },
                                          "svd  error");
    // lambda was default-constructed empty and stays so after both throws.
    EXPECT_EQ(lambda.size(), 0);  // outputs untouched
}

TEST(MPSSplit, StatesAfterRandomCircuitsWithFarGatesMatchTheDenseState) {
    // H on every qubit and CZ on far pairs (a graph state, every split flat),
    // then random rotations, far two-qubit gates and multi-controlled gates.
    using namespace mps_test;
    // With n = 11, far_pair needs the two qubits at least n / 3 = 3 apart.
    const size_t n = 11;
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<size_t> qubit(0, n - 1);
        std::uniform_real_distribution<double> angle(-3.1, 3.1);
        QStateMPS mps;
        mps.init_state(0, 0, n);
        Amplitudes dense = basis(n, 0);
        // Both states receive the same matrix on the same qubit list, and the MPS state uses its
        // general multi-qubit entry point.
        auto apply = [&](const std::vector<size_t>& qubits, const MatrixXcd& m) {
            dense = apply_matrix(dense, qubits, m);
            mps.execute_multi_qubit_gate(qubits, m);
        };
        // a stays fixed and b is redrawn until it differs from a and lies at least n / 3 away.
        // Every a in 0..10 has such a partner, so the loop ends.
        auto far_pair = [&] {
            size_t a = qubit(rng), b = qubit(rng);
            while (a == b || (a > b ? a - b : b - a) < n / 3) b = qubit(rng);
            return std::vector<size_t>{a, b};
        };
        MatrixXcd h(2, 2);
        h << 1, 1, 1, -1;
        h /= std::sqrt(2.0);
        MatrixXcd cz = MatrixXcd::Identity(4, 4);
        cz(3, 3) = -1;
        for (size_t q = 0; q < n; ++q) apply({q}, h);
        for (size_t e = 0; e < n; ++e) {
            const std::vector<size_t> pair = far_pair();
            dense = apply_matrix(dense, pair, cz);
            // The two-qubit entry point is called directly here, so far pairs exercise that path
            // and not only the multi-qubit one.
            mps.execute_two_qubit_gate(pair[0], pair[1], cz);
        }
        EXPECT_LE(max_distance(mps.get_state_vector(), dense), 1e-10);

        for (int layer = 0; layer < 4; ++layer) {
            for (size_t q = 0; q < n; ++q) apply({q}, QGate(U3, {q}, {angle(rng), angle(rng), angle(rng)}).matrix(false));
            for (int g = 0; g < 3; ++g) {
                const std::vector<size_t> pair = far_pair();
                // With rows equal to cols, isometry returns a random 4x4 unitary.
                const MatrixXcd m = isometry(rng, 4, 4);
                dense = apply_matrix(dense, pair, m);
                mps.execute_two_qubit_gate(pair[0], pair[1], m);
            }
            // Three distinct qubits; the 8x8 matrix is the identity except its last two basis
            // states, where an RY block acts.
            std::vector<size_t> controlled = far_pair();
            size_t third = qubit(rng);
            while (third == controlled[0] || third == controlled[1]) third = qubit(rng);
            controlled.push_back(third);
            MatrixXcd toffoli_like = MatrixXcd::Identity(8, 8);
            toffoli_like.bottomRightCorner(2, 2) = QGate(RY, {0}, {angle(rng)}).matrix(false);
            apply(controlled, toffoli_like);
        }
        EXPECT_LE(max_distance(mps.get_state_vector(), dense), 1e-10);
        // Canonical bonds are checked once, after the last gate.
        expect_canonical_bonds(mps);
    }
}
