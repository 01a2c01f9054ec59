/*
 * Supplies the numeric helpers the MPS engine shares: a thin SVD that drops singular values at or
 * below 1e-9 and reports NaN or an empty result, the halving of a factor into the two
 * physical-value matrices of a site, and the reading of a flat row-major list into a square Eigen
 * matrix. Every failure is reported through VEXIL3_REPORT_ERROR under the caller's function name.
 */
#include "MPSSupport.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "ThinSvd.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

// Singular values at or below this are dropped, which sets the bond dimension left after each
// split.
constexpr double kSingularValueCut = 1e-9;

bool has_nan(const Eigen::MatrixXcd& m) {
    return m.unaryExpr([](const std::complex<double>& z) { return std::isnan(z.real()) || std::isnan(z.imag()); })
        .cast<bool>()
        .any();
}

}  // namespace

TruncatedSvd truncated_svd(const Eigen::MatrixXcd& a, const char* function, const char* message) {
    if (has_nan(a)) VEXIL3_REPORT_ERROR(function, message);
    ThinSvd svd = thin_svd(a);
    const Eigen::Index kept = (svd.s.array() > kSingularValueCut).count();
    // Counting values above the cut and then taking head(kept) keeps the right values only when s
    // is in descending order. kept == 0 means the matrix was numerically zero.
    if (kept == 0 || has_nan(svd.u) || has_nan(svd.v) || svd.s.hasNaN()) VEXIL3_REPORT_ERROR(function, message);
    return {svd.u.leftCols(kept), svd.s.head(kept), svd.v.leftCols(kept)};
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
    // Sixteen or more qubits are refused through d == 0. For 2 qubits d is 4, so flat must hold 16
    // entries.
    const std::size_t d = qubits < 16 ? std::size_t{1} << qubits : 0;
    if (d == 0 || flat.size() != d * d)
        VEXIL3_REPORT_ERROR(function, fmt::format("a matrix on {} qubits needs 4^{} entries, {} given.", qubits, qubits,
                                                  flat.size()));
    // The row-major map is copied into the column-major result, so flat is not referenced once
    // this returns.
    return Eigen::Map<const Eigen::Matrix<std::complex<double>, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
        flat.data(), static_cast<Eigen::Index>(d), static_cast<Eigen::Index>(d));
}

}  // namespace Vexil3
