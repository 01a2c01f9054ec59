#pragma once
// Dense reference matrices shared by the quantum-information tests.

#include <gtest/gtest.h>

#include <complex>
#include <cstdlib>
#include <initializer_list>

#include <Eigen/Core>

#include "QuantumInformation/Matrix.h"

namespace qi_test {

using cd = std::complex<double>;
using Dense = Eigen::MatrixXcd;
using CMatrix = Vexil3::QuantumInformation::Matrix<cd>;

inline const cd I{0, 1};

// A dense matrix written row by row.
inline Dense dense(std::initializer_list<std::initializer_list<cd>> rows) {
    Dense m(static_cast<Eigen::Index>(rows.size()), static_cast<Eigen::Index>(rows.begin()->size()));
    Eigen::Index i = 0;
    for (const auto& row : rows) {
        Eigen::Index j = 0;
        for (const cd value : row) m(i, j++) = value;
        ++i;
    }
    return m;
}

// Reproducible entries in the unit square of both parts.
inline Dense random_dense(Eigen::Index rows, Eigen::Index cols, unsigned seed) {
    std::srand(seed);
    return Dense::Random(rows, cols);
}

inline Dense kron(const Dense& a, const Dense& b) {
    Dense out(a.rows() * b.rows(), a.cols() * b.cols());
    for (Eigen::Index i = 0; i < a.rows(); ++i)
        for (Eigen::Index j = 0; j < a.cols(); ++j)
            out.block(i * b.rows(), j * b.cols(), b.rows(), b.cols()) = a(i, j) * b;
    return out;
}

// Same declared size and every element of the declared range within tolerance.
inline void expect_near(const CMatrix& m, const Dense& expected, double tolerance = 1e-12) {
    ASSERT_EQ(m.row_total(), static_cast<size_t>(expected.rows()));
    ASSERT_EQ(m.col_total(), static_cast<size_t>(expected.cols()));
    if (expected.size() == 0) return;
    EXPECT_LE((m.dense_copy() - expected).cwiseAbs().maxCoeff(), tolerance) << m.dense_copy() << "\n--\n" << expected;
}

}  // namespace qi_test
