// The quantum Shannon decomposition: cosine-sine splits of a unitary into
// uniformly controlled rotations between block-diagonal halves, each half
// demultiplexed into two smaller unitaries around a uniformly controlled RZ.

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>
#include <stdexcept>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "Transpiler/Decomposition.h"
#include "Transpiler/TwoQubitBasisDecomposer.h"
#include "Utils/ErrorReport.h"
#include "Utils/UniformlyControlledGates.h"

namespace Vexil3 {
namespace {

using Blocks = std::vector<Eigen::MatrixXcd>;
using Qubits = std::vector<size_t>;

// Entry-wise distance below which a block counts as the identity: rounding
// only, so that leaving the block out changes nothing beyond it.
constexpr double kIdentityTolerance = 1e-13;
// Off-diagonal entries of the cosine-sine step's triangular factor up to this
// size are rounding, and are left out.
constexpr double kTriangularRounding = 1e-14;

bool has_repeats(const Qubits& qubits) { return std::set<size_t>(qubits.begin(), qubits.end()).size() != qubits.size(); }

double arg(std::complex<double> z) { return std::atan2(z.imag(), z.real()); }

// Whether both off-diagonal blocks vanish (|z|^2 <= 1e-16 entry by entry).
bool is_block_diagonal(const Eigen::MatrixXcd& u) {
    const Eigen::Index h = u.rows() / 2;
    auto vanishes = [](const auto& block) {
        for (Eigen::Index j = 0; j < block.cols(); ++j)
            for (Eigen::Index i = 0; i < block.rows(); ++i)
                if (std::norm(block(i, j)) > 1e-16) return false;
        return true;
    };
    return vanishes(u.bottomLeftCorner(u.rows() - h, h)) && vanishes(u.topRightCorner(h, h));
}

bool strictly_upper_part_within(const Eigen::MatrixXcd& t, double tolerance) {
    for (Eigen::Index j = 1; j < t.cols(); ++j)
        for (Eigen::Index i = 0; i < j; ++i)
            if (std::abs(t(i, j)) > tolerance) return false;
    return true;
}

// u10 vr = l1 t with t upper triangular. Its columns from `first` on are those
// whose sine is at most their cosine; where sines are small, those columns are
// orthogonal only to rounding in absolute terms, so their block of t is
// diagonal only to rounding divided by the sine. The SVD of that block,
// t_b = A S B^H, rotates l1 by A and vr (and l0 with it) by B to make it
// diagonal: B only mixes columns whose cosines differ by the difference of the
// squares of their sines, so u00 vr = l0 C still holds to rounding.
void diagonalise_small_sines(Eigen::Index first, Eigen::MatrixXcd& t, Eigen::MatrixXcd& l1, Eigen::MatrixXcd& l0,
                             Eigen::MatrixXcd& vr) {
    const Eigen::Index m = t.rows() - first;
    if (m < 2 || strictly_upper_part_within(t.bottomRightCorner(m, m), kTriangularRounding)) return;
    const Eigen::JacobiSVD<Eigen::MatrixXcd> svd(t.bottomRightCorner(m, m), Eigen::ComputeFullU | Eigen::ComputeFullV);
    l1.rightCols(m) = l1.rightCols(m) * svd.matrixU();
    l0.rightCols(m) = l0.rightCols(m) * svd.matrixV();
    vr.rightCols(m) = vr.rightCols(m) * svd.matrixV();
    t.bottomRightCorner(m, m) = svd.singularValues().cast<std::complex<double>>().asDiagonal();
}

Qubits all_but_last(const Qubits& q) { return Qubits(q.begin(), q.end() - 1); }

Eigen::VectorXcd principal_sqrt(const Eigen::VectorXcd& values) {
    Eigen::VectorXcd roots(values.size());
    for (Eigen::Index i = 0; i < values.size(); ++i) roots(i) = std::sqrt(values(i));
    return roots;
}

}  // namespace

bool matrices_close(const Eigen::MatrixXcd& a, const Eigen::MatrixXcd& b, double tolerance) {
    if (!a.allFinite() || !b.allFinite()) return false;
    if (a.rows() != b.rows() || a.cols() != b.cols()) return false;
    for (Eigen::Index j = 0; j < a.cols(); ++j)
        for (Eigen::Index i = 0; i < a.rows(); ++i) {
            const std::complex<double> d = a(i, j) - b(i, j);
            if (std::hypot(d.real(), d.imag()) > tolerance) return false;
        }
    return true;
}

QCircuit QSDecomposition::synthesize_qcircuit(const Eigen::MatrixXcd& matrix, const std::vector<size_t>& qubits,
                                              DecompositionMode mode, bool keep_order) {
    Qubits working = qubits;
    const Eigen::Index rows = matrix.rows();
    // An empty matrix has no qubit count; -1 matches no list.
    const int p = rows > 0 ? static_cast<int>(std::log2(static_cast<double>(rows))) : -1;
    if (mode != QSD && mode != CSD) throw std::runtime_error("supports qsd or csd");
    if (has_repeats(working)) throw std::runtime_error("input repeated qubits, need check");
    if (static_cast<long>(working.size()) != p) throw std::runtime_error("matrix dim not matching qubits size");
    if (std::ldexp(1.0, p) != static_cast<double>(rows)) throw std::runtime_error("matrix dim need 2**qnum");
    if (matrix.cols() != rows || !matrix.isUnitary(1e-6)) throw std::runtime_error("is not a unitary matrix");
    if (!keep_order) std::reverse(working.begin(), working.end());
    this->mode = mode;
    keep_qubit_order = keep_order;
    return _decompose(matrix, working);
}

QCircuit QSDecomposition::_decompose(const Eigen::MatrixXcd& u, const std::vector<size_t>& q) const {
    const Eigen::Index n = u.rows();
    QCircuit result(static_cast<size_t>(std::log2(static_cast<double>(n))));
    // A 1x1 unitary is a global phase, and a block that is the identity to
    // within rounding needs no gate: nothing to emit.
    if (n == 1 || matrices_close(u, Eigen::MatrixXcd::Identity(n, n), kIdentityTolerance)) return result;
    if (n == 4) {
        result.append_circuit(_two_qubit_leaf(u, q));
        return result;
    }
    if (n == 2) {
        result.append_gate(make_u4_gate(q[0], u));
        return result;
    }
    const Eigen::Index h = n / 2;
    if (is_block_diagonal(u)) return _demultiplex({u.topLeftCorner(h, h), u.bottomRightCorner(h, h)}, q);

    Eigen::MatrixXcd l0, l1, r0, r1;
    std::vector<double> theta;
    _cosine_sine_decomposition(u, l0, l1, theta, r0, r1);
    std::vector<double> angles;
    for (double t : theta) angles.push_back(2 * t);
    result.append_circuit(_demultiplex({r0, r1}, q));
    result.append_circuit(ucry_decomposition(all_but_last(q), q.back(), angles));
    result.append_circuit(_demultiplex({l0, l1}, q));
    return result;
}

QCircuit QSDecomposition::_two_qubit_leaf(const Eigen::MatrixXcd& u, const std::vector<size_t>& q) const {
    if (two_qubit_decomposer == nullptr) throw std::runtime_error("two-qubit decomposer not set");
    return two_qubit_decomposer->decompose(u, q);
}

void QSDecomposition::_cosine_sine_decomposition(const Eigen::MatrixXcd& u, Eigen::MatrixXcd& l0,
                                                 Eigen::MatrixXcd& l1, std::vector<double>& angles,
                                                 Eigen::MatrixXcd& r0, Eigen::MatrixXcd& r1) const {
    const Eigen::Index n = u.rows();
    const Eigen::Index h = n / 2;
    const Eigen::MatrixXcd u00 = u.topLeftCorner(h, h);
    const Eigen::MatrixXcd u01 = u.topRightCorner(h, h);
    const Eigen::MatrixXcd u10 = u.bottomLeftCorner(h, h);
    const Eigen::MatrixXcd u11 = u.bottomRightCorner(h, h);

    // u00 = l0 C r0 with the cosines ascending.
    Eigen::JacobiSVD<Eigen::MatrixXcd> svd(u00, Eigen::ComputeFullU | Eigen::ComputeFullV);
    l0 = svd.matrixU().rowwise().reverse();
    Eigen::MatrixXcd vr = svd.matrixV().rowwise().reverse();
    const Eigen::VectorXd gamma = svd.singularValues().reverse();

    // u10 vr = l1 T with T diagonal up to rounding; make its diagonal real and non-negative.
    Eigen::HouseholderQR<Eigen::MatrixXcd> qr(u10 * vr);
    l1 = qr.householderQ() * Eigen::MatrixXcd::Identity(h, h);
    Eigen::MatrixXcd t = qr.matrixQR().triangularView<Eigen::Upper>();
    Eigen::Index small_sines = 0;
    while (small_sines < h && std::abs(t(small_sines, small_sines)) > gamma(small_sines)) ++small_sines;
    diagonalise_small_sines(small_sines, t, l1, l0, vr);
    r0 = vr.adjoint();
    if (h > 0 && t.imag().cwiseAbs().maxCoeff() > 1e-12) {
        for (Eigen::Index j = 0; j < h; ++j) {
            const double g = std::abs(t(j, j));
            if (g <= 1e-11) continue;
            const std::complex<double> ph = std::conj(t(j, j)) / g;
            t(j, j) *= ph;
            l1.col(j) /= ph;
        }
    }
    Eigen::VectorXd sigma = t.real().diagonal();
    for (Eigen::Index j = 0; j < h; ++j) {
        if (sigma(j) >= 0) continue;
        sigma(j) = -sigma(j);
        l1.col(j) = -l1.col(j);
    }

    // Each row of r1 from whichever of the sine and cosine is larger.
    r1 = Eigen::MatrixXcd::Zero(h, h);
    const Eigen::MatrixXcd from_sine = l0.adjoint() * u01;
    const Eigen::MatrixXcd from_cosine = l1.adjoint() * u11;
    for (Eigen::Index j = 0; j < h; ++j)
        r1.row(j) = sigma(j) > gamma(j) ? Eigen::MatrixXcd(-from_sine.row(j) / sigma(j))
                                        : Eigen::MatrixXcd(from_cosine.row(j) / gamma(j));
    for (Eigen::Index j = 0; j < h; ++j) angles.push_back(std::atan2(sigma(j), gamma(j)));

    Eigen::MatrixXcd rebuilt(n, n);
    rebuilt << l0 * gamma.asDiagonal() * r0, -l0 * sigma.asDiagonal() * r1, l1 * sigma.asDiagonal() * r0,
        l1 * gamma.asDiagonal() * r1;
    if (!matrices_close(rebuilt, u, 0.01)) VEXIL3_REPORT_ERROR("_cosine_sine_decomposition", "csd fail!");
}

QCircuit QSDecomposition::_demultiplex(const std::vector<Eigen::MatrixXcd>& blocks,
                                       const std::vector<size_t>& q) const {
    switch (mode) {
    case QSD:
        return _qs_demultiplex(blocks, q);
    case CSD:
        if (!blocks.empty() && blocks[0].rows() == 2)
            return uc_decomposition(Qubits(q.begin() + 1, q.end()), q[0], blocks, false);
        return _cs_demultiplex(blocks, q);
    }
    VEXIL3_REPORT_ERROR("_demultiplex", "QSDecomposition DecompositionMode error.");
}

QCircuit QSDecomposition::_qs_demultiplex(const std::vector<Eigen::MatrixXcd>& blocks,
                                          const std::vector<size_t>& q) const {
    if (blocks.size() != 2) throw std::runtime_error("um_vec size != 2 ");
    const Eigen::MatrixXcd& u1 = blocks[0];
    const Eigen::MatrixXcd& u2 = blocks[1];
    const Eigen::MatrixXcd x = u1 * u2.adjoint();

    // x = V d^2 V^H.
    Eigen::VectorXcd d;
    Eigen::MatrixXcd v;
    if (x == x.adjoint()) {
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXcd> solver(x, Eigen::ComputeEigenvectors);
        d = principal_sqrt(solver.eigenvalues().cast<std::complex<double>>());
        v = solver.eigenvectors();
    } else {
        Eigen::ComplexSchur<Eigen::MatrixXcd> schur(x, true);
        d = principal_sqrt(schur.matrixT().diagonal());
        v = schur.matrixU();
    }
    if (v.rows() != v.cols() || !v.isUnitary(1e-6)) {
        std::cout << "need closest unitary\n";
        Eigen::BDCSVD<Eigen::MatrixXcd> svd(v, Eigen::ComputeThinU | Eigen::ComputeThinV);
        v = svd.matrixU() * svd.matrixV().adjoint();
    }
    const Eigen::MatrixXcd w = d.asDiagonal() * v.adjoint() * u2;
    const bool sound = v.rows() == v.cols() && v.isUnitary(1e-6) && w.rows() == w.cols() && w.isUnitary(1e-6) &&
                       matrices_close(u1, v * d.asDiagonal() * w, 0.01) &&
                       matrices_close(u2, v * d.conjugate().asDiagonal() * w, 0.01);
    if (!sound) VEXIL3_REPORT_ERROR("_qs_demultiplex", "Demultiplexing of unitary not correct!");

    const Qubits controls = all_but_last(q);
    std::vector<double> angles;
    for (Eigen::Index i = 0; i < d.size(); ++i) angles.push_back(-2 * arg(d(i)));
    QCircuit result;
    result.append_circuit(_decompose(w, controls));
    result.append_circuit(ucrz_decomposition(controls, q.back(), angles));
    result.append_circuit(_decompose(v, controls));
    return result;
}

QCircuit QSDecomposition::_cs_demultiplex(const std::vector<Eigen::MatrixXcd>& blocks,
                                          const std::vector<size_t>& q) const {
    Blocks left, right;
    std::vector<double> angles;
    for (const Eigen::MatrixXcd& block : blocks) {
        Eigen::MatrixXcd l0, l1, r0, r1;
        std::vector<double> theta;
        _cosine_sine_decomposition(block, l0, l1, theta, r0, r1);
        right.push_back(r0);
        right.push_back(r1);
        for (double t : theta) angles.push_back(2 * t);
        left.push_back(l0);
        left.push_back(l1);
    }
    QCircuit result;
    result.append_circuit(_demultiplex(right, q));
    const size_t m = static_cast<size_t>(std::log2(static_cast<double>(right.size())));
    const size_t target = q[q.size() - m];
    Qubits controls = q;
    controls.erase(std::find(controls.begin(), controls.end(), target));
    result.append_circuit(ucry_decomposition(controls, target, angles));
    result.append_circuit(_demultiplex(left, q));
    return result;
}

}  // namespace Vexil3
