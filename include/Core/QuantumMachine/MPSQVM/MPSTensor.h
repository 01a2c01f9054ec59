#pragma once
// One site of a matrix product state in Vidal's canonical form, or a block of
// neighbouring sites contracted into one tensor: a list of equally shaped
// matrices indexed by the physical value. A block of m sites holds 2^m
// matrices, the leftmost site giving the most significant bit of the index.
//
// Bond vectors hold the singular values of one bond; the length-1 vector
// [1.0] is the trivial bond, by which every scaling here does nothing.

#include <complex>
#include <cstddef>
#include <vector>

#include <Eigen/Dense>

namespace Vexil3 {

class MPS_Tensor {
public:
    using Matrix = Eigen::Matrix<std::complex<double>, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

    MPS_Tensor() = default;
    explicit MPS_Tensor(std::vector<Matrix> data) : m_data(std::move(data)) {}

    std::size_t size() const { return m_data.size(); }
    Matrix& operator[](std::size_t i) { return m_data[i]; }
    const Matrix& operator[](std::size_t i) const { return m_data[i]; }
    Eigen::Index rows() const { return m_data.empty() ? 0 : m_data.front().rows(); }
    Eigen::Index cols() const { return m_data.empty() ? 0 : m_data.front().cols(); }

    // Scales every matrix by the bond vector on its column side (right) or
    // row side, multiplying or dividing.
    void handle_gamma_by_lambda(const Eigen::VectorXd& lambda, bool right, bool multiply);

    // Element i * |right| + k is left[i] * diag(lambda) * right[k].
    static MPS_Tensor contract(const MPS_Tensor& left, const Eigen::VectorXd& lambda, const MPS_Tensor& right);

    // out = the sum over k of left[k] * right[k]. Throws "left_columns !=
    // right_rows" or "left_size != right_size" on mismatched tensors.
    static void contract_2_dimensions(const MPS_Tensor& left, const MPS_Tensor& right, Eigen::MatrixXcd& out);

    // Splits a two-site block (four matrices, index 2a + b) by a singular-
    // value decomposition into two sites and the bond between them, keeping
    // the singular values above 1e-9 unnormalised. Reports "svd  error" when
    // none is kept or the decomposition holds NaN; the outputs are then left
    // as they were.
    static void decompose(const MPS_Tensor& block, MPS_Tensor& left, Eigen::VectorXd& lambda, MPS_Tensor& right);

    // new[k] = the sum over m of gate(k, m) * old[m]; a gate within 1e-12 of
    // the identity changes nothing. swap_middle exchanges matrices 1 and 2
    // around the product, so that a two-site block in the reverse order of
    // the gate's qubits meets the gate in its own order.
    void apply_physical_matrix(const Eigen::MatrixXcd& gate, bool swap_middle);

    std::vector<Matrix> m_data;
};

// The trivial bond [1.0].
bool is_trivial_bond(const Eigen::VectorXd& lambda);
const Eigen::VectorXd& trivial_bond();

// Every entry of m within 1e-12 of the identity's (relative on the diagonal).
bool is_identity_matrix(const Eigen::MatrixXcd& m);

}  // namespace Vexil3
