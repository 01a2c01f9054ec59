#include "ThinSvd.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

namespace Vexil3 {

namespace {

using Eigen::Index;
using Eigen::MatrixXcd;
using Eigen::VectorXcd;
using Eigen::VectorXd;

// Up to this smaller side Jacobi sweeps are cheap, and Eigen's divide and
// conquer hands such matrices to them anyway.
constexpr Index kJacobiSize = 16;
// Below this smaller side Jacobi sweeps take every matrix.
constexpr Index kSmallSize = 8;
// The Gram matrix of a scaled isometry, divided by the scale, is the identity
// to this Frobenius distance per square root of its size; the factors read
// off it are orthonormal to that distance, and every singular value lies
// within half of it (relative) of the common value.
constexpr double kFlatTolerance = 1e-12;
// Rows of a pivoted QR's R dropped as rank-deficient hold at most this share
// of the matrix's Frobenius norm; every singular value they carry is smaller.
constexpr double kDroppedShare = 1e-13;
// Frobenius distances that the checked factors may have, relative to the
// matrix for the product and absolute for the orthonormality.
constexpr double kCheckTolerance = 1e-12;

ThinSvd jacobi_svd(const MatrixXcd& a) {
    const Eigen::JacobiSVD<MatrixXcd> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    return {svd.matrixU(), svd.singularValues(), svd.matrixV()};
}

// All singular values equal: with G the Gram matrix of the smaller side and
// c^2 its mean diagonal, G = c^2 I makes a / c an isometry on that side. The
// diagonal of G, the squared norms of that side's vectors, is tested first.
std::optional<ThinSvd> flat_svd(const MatrixXcd& a) {
    const bool tall = a.rows() >= a.cols();
    const VectorXd norms = tall ? VectorXd(a.colwise().squaredNorm().transpose()) : VectorXd(a.rowwise().squaredNorm());
    const Index k = norms.size();
    const double c2 = norms.mean();
    if (!(c2 > 0) || !((norms.array() - c2).abs().maxCoeff() <= kFlatTolerance * c2)) return std::nullopt;

    MatrixXcd gram = MatrixXcd::Zero(k, k);
    if (tall) gram.selfadjointView<Eigen::Lower>().rankUpdate(a.adjoint());
    else gram.selfadjointView<Eigen::Lower>().rankUpdate(a);
    gram.diagonal().array() -= c2;
    const double distance = std::sqrt(2 * gram.triangularView<Eigen::StrictlyLower>().toDenseMatrix().squaredNorm() +
                                      gram.diagonal().squaredNorm());
    if (!(distance <= kFlatTolerance * std::sqrt(double(k)) * c2)) return std::nullopt;
    const double c = std::sqrt(c2);
    const VectorXd s = VectorXd::Constant(k, c);
    if (tall) return ThinSvd{a / c, s, MatrixXcd::Identity(k, k)};
    return ThinSvd{MatrixXcd::Identity(k, k), s, a.adjoint() / c};
}

// Fixed probe vectors of unit-modulus entries, the same on every call.
VectorXcd probe(Index size, unsigned seed) {
    std::mt19937_64 bits(seed);
    VectorXcd x(size);
    for (Index i = 0; i < size; ++i)
        x[i] = std::polar(1.0, 2 * std::numbers::pi * double(bits() >> 11) * 0x1p-53);
    return x;
}

// Frobenius norm of e estimated from e * x for a probe x of unit-modulus entries.
double estimated_norm(const VectorXcd& ex, const VectorXcd& x) { return ex.norm() / x.norm() * std::sqrt(double(x.size())); }

// The factors are orthonormal and reproduce a, tested on two fixed probes
// (a faulty factorisation is caught unless its error is orthogonal to both).
bool holds(const ThinSvd& f, const MatrixXcd& a) {
    const double scale = a.norm();
    for (unsigned seed : {1u, 2u}) {
        const VectorXcd x = probe(a.cols(), seed);
        const VectorXcd y = probe(f.s.size(), seed + 2);
        const VectorXcd rebuilt = f.u * f.s.cwiseProduct(f.v.adjoint() * x);
        if (!(estimated_norm(a * x - rebuilt, x) <= kCheckTolerance * scale)) return false;
        if (!(estimated_norm(f.u.adjoint() * (f.u * y) - y, y) <= kCheckTolerance)) return false;
        if (!(estimated_norm(f.v.adjoint() * (f.v * y) - y, y) <= kCheckTolerance)) return false;
    }
    return true;
}

// Divide and conquer where it holds, Jacobi sweeps otherwise. Eigen 3.4's
// BDCSVD can return wrong factors for some rank-deficient and clustered
// spectra, hence the check.
ThinSvd full_rank_svd(const MatrixXcd& a) {
    if (std::min(a.rows(), a.cols()) > kJacobiSize) {
        const Eigen::BDCSVD<MatrixXcd> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
        ThinSvd result{svd.matrixU(), svd.singularValues(), svd.matrixV()};
        if (holds(result, a)) return result;
    }
    return jacobi_svd(a);
}

ThinSvd flat_or_full_rank_svd(const MatrixXcd& a) {
    if (auto flat = flat_svd(a)) return std::move(*flat);
    return full_rank_svd(a);
}

// Householder QR with column pivoting, t P = Q R, stopped as soon as the
// columns not yet reduced hold at most kDroppedShare of t's Frobenius norm:
// the first `rank` reflectors and rows of R are kept, the rest of R is
// dropped, and every singular value it carries is below that share.
struct PivotedQr {
    MatrixXcd packed;  // R above the diagonal, the reflectors below it
    VectorXcd tau;
    std::vector<Index> order;  // column j of t P is column order[j] of t
    Index rank = 0;
};

PivotedQr pivoted_qr(MatrixXcd t) {
    const Index m = t.rows(), n = t.cols();
    PivotedQr qr{std::move(t), VectorXcd(n), std::vector<Index>(n), 0};
    MatrixXcd& r = qr.packed;
    std::iota(qr.order.begin(), qr.order.end(), Index{0});
    VectorXd norms = r.colwise().squaredNorm().transpose();
    const double bound = kDroppedShare * kDroppedShare * norms.sum();
    VectorXcd workspace(n);
    for (Index k = 0; k < n; ++k) {
        if (norms.tail(n - k).sum() <= bound) break;
        Index pivot;
        norms.tail(n - k).maxCoeff(&pivot);
        pivot += k;
        if (pivot != k) {
            r.col(k).swap(r.col(pivot));
            std::swap(norms[k], norms[pivot]);
            std::swap(qr.order[std::size_t(k)], qr.order[std::size_t(pivot)]);
        }
        double beta;
        r.col(k).tail(m - k).makeHouseholderInPlace(qr.tau[k], beta);
        r(k, k) = beta;
        r.bottomRightCorner(m - k, n - k - 1)
            .applyHouseholderOnTheLeft(r.col(k).tail(m - k - 1), qr.tau[k], workspace.data());
        norms.tail(n - k - 1) = r.bottomRightCorner(m - k - 1, n - k - 1).colwise().squaredNorm().transpose();
        qr.rank = k + 1;
    }
    return qr;
}

// A rank r below the smaller side n: t P = Q R with t the tall one of a and
// a^H, so that t = Q_r (R_r P^T) with the r leading columns of Q and rows of
// R; the r x n block R_r P^T has full rank and is split instead.
std::optional<ThinSvd> rank_reduced_svd(const MatrixXcd& a) {
    const bool tall = a.rows() >= a.cols();
    const PivotedQr qr = pivoted_qr(tall ? a : MatrixXcd(a.adjoint()));
    const Index m = qr.packed.rows(), n = qr.packed.cols(), rank = qr.rank;
    if (rank == n) return std::nullopt;
    if (rank == 0) return ThinSvd{MatrixXcd(a.rows(), 0), VectorXd(0), MatrixXcd(a.cols(), 0)};

    MatrixXcd core = MatrixXcd::Zero(rank, n);
    for (Index i = 0; i < rank; ++i)
        for (Index j = i; j < n; ++j) core(i, qr.order[std::size_t(j)]) = qr.packed(i, j);
    const VectorXcd coefficients = qr.tau.conjugate();
    Eigen::HouseholderSequence<MatrixXcd, VectorXcd> reflectors(qr.packed, coefficients);
    reflectors.setLength(rank);
    const MatrixXcd q = reflectors * MatrixXcd::Identity(m, rank);
    ThinSvd split = flat_or_full_rank_svd(core);
    MatrixXcd left = q * split.u;
    if (tall) return ThinSvd{std::move(left), std::move(split.s), std::move(split.v)};
    return ThinSvd{std::move(split.v), std::move(split.s), std::move(left)};
}

}  // namespace

ThinSvd thin_svd(const MatrixXcd& a) {
    if (std::min(a.rows(), a.cols()) < kSmallSize) return jacobi_svd(a);
    if (auto flat = flat_svd(a)) return std::move(*flat);
    if (auto reduced = rank_reduced_svd(a)) return std::move(*reduced);
    return full_rank_svd(a);
}

}  // namespace Vexil3
