/*
 * Implements the site tensor operations of the MPS engine, where a tensor holds one matrix per
 * physical value. handle_gamma_by_lambda scales those matrices by a bond vector, and contract
 * joins two sites into a block whose values combine both. apply_physical_matrix mixes a block's
 * matrices by a gate, and decompose splits a two-site block back into two sites and a bond through
 * truncated_svd.
 */
#include "Core/QuantumMachine/MPSQVM/MPSTensor.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "MPSSupport.h"

namespace Vexil3 {

// A single value of exactly 1 marks an edge or product cut, where scaling is skipped.
bool is_trivial_bond(const Eigen::VectorXd& lambda) { return lambda.size() == 1 && lambda[0] == 1.0; }

// This is a function-local static, so the references handed out by left_bond and right_bond stay
// valid.
const Eigen::VectorXd& trivial_bond() {
    static const Eigen::VectorXd one = Eigen::VectorXd::Ones(1);
    return one;
}

bool is_identity_matrix(const Eigen::MatrixXcd& m) {
    for (Eigen::Index r = 0; r < m.rows(); ++r)
        for (Eigen::Index c = 0; c < m.cols(); ++c) {
            const std::complex<double> u = m(r, c);
            // The diagonal test is relative: |u - 1| must be at most 1e-12 times min(|u|, 1).
            // Off-diagonal entries must have |u| at most 1e-12.
            const bool close = r == c ? std::norm(u - 1.0) <= 1e-24 * std::min(std::norm(u), 1.0)
                                      : std::norm(u) <= 1e-24;
            if (!close) return false;
        }
    return true;
}

void MPS_Tensor::handle_gamma_by_lambda(const Eigen::VectorXd& lambda, bool right, bool multiply) {
    if (is_trivial_bond(lambda) || m_data.empty() || rows() == 0 || cols() == 0) return;
    // Division relies on the stored bonds coming from truncated_svd, whose values all exceed 1e-9.
    const Eigen::VectorXd factor = multiply ? lambda : lambda.cwiseInverse();
    for (Matrix& m : m_data) {
        if (right) m = m * factor.asDiagonal();
        else m = factor.asDiagonal() * m;
    }
}

MPS_Tensor MPS_Tensor::contract(const MPS_Tensor& left, const Eigen::VectorXd& lambda, const MPS_Tensor& right) {
    MPS_Tensor scaled = left;
    scaled.handle_gamma_by_lambda(lambda, true, true);
    MPS_Tensor result;
    // The result index is l * right.size() + r, so with two-valued sites the left value is the
    // high bit: index 2 means left 1, right 0.
    result.m_data.reserve(left.size() * right.size());
    for (const Matrix& l : scaled.m_data)
        for (const Matrix& r : right.m_data) result.m_data.emplace_back(l * r);
    return result;
}

void MPS_Tensor::contract_2_dimensions(const MPS_Tensor& left, const MPS_Tensor& right, Eigen::MatrixXcd& out) {
    if (left.cols() != right.rows()) throw std::runtime_error("left_columns != right_rows");
    if (left.size() != right.size()) throw std::runtime_error("left_size != right_size");
    out = Eigen::MatrixXcd::Zero(left.rows(), right.cols());
    for (std::size_t k = 0; k < left.size(); ++k) out.noalias() += left[k] * right[k];
}

void MPS_Tensor::decompose(const MPS_Tensor& block, MPS_Tensor& left, Eigen::VectorXd& lambda, MPS_Tensor& right) {
    Eigen::MatrixXcd a(2 * block.rows(), 2 * block.cols());
    // The rows of a take the left value and its columns the right value, as [block0 block1; block2
    // block3]. A block with 1 x 1 bonds therefore gives a 2 x 2 matrix.
    a << block[0], block[1], block[2], block[3];
    TruncatedSvd svd = truncated_svd(a, "decompose", "svd  error");
    left = split_rows(svd.u);
    lambda = std::move(svd.s);
    // The top and bottom halves of u become the left site, and the left and right column halves of
    // v^H become the right site. The bond keeps the raw singular values.
    right = split_columns(svd.v.adjoint());
}

void MPS_Tensor::apply_physical_matrix(const Eigen::MatrixXcd& gate, bool swap_middle) {
    if (gate.rows() == 0 || gate.cols() == 0 || is_identity_matrix(gate)) return;
    // Exchanging values 1 and 2 (01 and 10) before and after the mix makes the gate read the right
    // site as the high bit.
    if (swap_middle) std::swap(m_data[1], m_data[2]);
    std::vector<Matrix> result(static_cast<std::size_t>(gate.rows()));
    for (Eigen::Index k = 0; k < gate.rows(); ++k) {
        Matrix sum = Matrix::Zero(rows(), cols());
        // Zero entries are skipped. The gate's column count must not exceed the number of matrices
        // held.
        for (Eigen::Index m = 0; m < gate.cols(); ++m)
            if (gate(k, m) != 0.0) sum += gate(k, m) * m_data[static_cast<std::size_t>(m)];
        result[static_cast<std::size_t>(k)] = std::move(sum);
    }
    m_data = std::move(result);
    if (swap_middle) std::swap(m_data[1], m_data[2]);
}

}  // namespace Vexil3
