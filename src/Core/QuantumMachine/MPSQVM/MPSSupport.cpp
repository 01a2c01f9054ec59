#include "MPSSupport.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

constexpr double kSingularValueCut = 1e-9;

bool has_nan(const Eigen::MatrixXcd& m) {
    return m.unaryExpr([](const std::complex<double>& z) { return std::isnan(z.real()) || std::isnan(z.imag()); })
        .cast<bool>()
        .any();
}

}  // namespace

// Eigen's divide-and-conquer SVD is much faster on large matrices but can
// lose accuracy on some of them; its factors are kept only when they are
// orthonormal and reproduce the matrix, and Jacobi sweeps decide otherwise
// and on small matrices.
template <typename Svd>
bool is_accurate(const Svd& svd, const Eigen::MatrixXcd& a) {
    constexpr double kTolerance = 1e-12;
    const Eigen::MatrixXcd& u = svd.matrixU();
    const Eigen::MatrixXcd& v = svd.matrixV();
    const Eigen::MatrixXcd rebuilt = u * svd.singularValues().asDiagonal() * v.adjoint();
    return (rebuilt - a).norm() <= kTolerance * a.norm() &&
           (u.adjoint() * u - Eigen::MatrixXcd::Identity(u.cols(), u.cols())).norm() <= kTolerance * double(u.cols()) &&
           (v.adjoint() * v - Eigen::MatrixXcd::Identity(v.cols(), v.cols())).norm() <= kTolerance * double(v.cols());
}

template <typename Svd>
TruncatedSvd truncate(const Svd& svd, const char* function, const char* message) {
    const Eigen::VectorXd& s = svd.singularValues();
    const Eigen::Index kept = (s.array() > kSingularValueCut).count();
    if (kept == 0 || has_nan(svd.matrixU()) || has_nan(svd.matrixV()) || s.hasNaN())
        VEXIL3_REPORT_ERROR(function, message);
    return {svd.matrixU().leftCols(kept), s.head(kept), svd.matrixV().leftCols(kept)};
}

TruncatedSvd truncated_svd(const Eigen::MatrixXcd& a, const char* function, const char* message) {
    constexpr Eigen::Index kDivideAndConquerSize = 64;
    if (std::min(a.rows(), a.cols()) > kDivideAndConquerSize) {
        const Eigen::BDCSVD<Eigen::MatrixXcd> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
        if (is_accurate(svd, a)) return truncate(svd, function, message);
    }
    const Eigen::JacobiSVD<Eigen::MatrixXcd> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    return truncate(svd, function, message);
}

MPS_Tensor split_rows(const Eigen::MatrixXcd& m) {
    const Eigen::Index half = m.rows() / 2;
    return MPS_Tensor(std::vector<MPS_Tensor::Matrix>{m.topRows(half), m.bottomRows(half)});
}

MPS_Tensor split_columns(const Eigen::MatrixXcd& m) {
    const Eigen::Index half = m.cols() / 2;
    return MPS_Tensor(std::vector<MPS_Tensor::Matrix>{m.leftCols(half), m.rightCols(half)});
}

Eigen::MatrixXcd square_matrix(const std::vector<std::complex<double>>& flat, std::size_t qubits, const char* function) {
    const std::size_t d = qubits < 16 ? std::size_t{1} << qubits : 0;
    if (d == 0 || flat.size() != d * d)
        VEXIL3_REPORT_ERROR(function, fmt::format("a matrix on {} qubits needs 4^{} entries, {} given.", qubits, qubits,
                                                  flat.size()));
    return Eigen::Map<const Eigen::Matrix<std::complex<double>, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
        flat.data(), static_cast<Eigen::Index>(d), static_cast<Eigen::Index>(d));
}

}  // namespace Vexil3
