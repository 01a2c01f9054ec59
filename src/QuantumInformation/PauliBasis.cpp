#include "QuantumInformation/PauliBasis.h"

#include <array>
#include <stdexcept>
#include <vector>

namespace Vexil3::QuantumInformation {

namespace {

using Complex = std::complex<double>;
using ComplexMatrix = Matrix<Complex>;

// I, X, Y, Z as sigma[digit][row][col].
constexpr std::array<std::array<std::array<Complex, 2>, 2>, 4> kSigma{{
    {{{1.0, 0.0}, {0.0, 1.0}}},
    {{{0.0, 1.0}, {1.0, 0.0}}},
    {{{0.0, Complex{0, -1}}, {Complex{0, 1}, 0.0}}},
    {{{1.0, 0.0}, {0.0, -1.0}}},
}};

// Element (r, c) of the Pauli string s over n qubits, qubit 0 the leftmost
// Kronecker factor and the most significant bit of r and c.
Complex pauli_string_element(size_t n, size_t s, size_t r, size_t c) {
    Complex value{1.0};
    for (size_t k = 0; k < n; ++k) {
        const size_t shift = n - 1 - k;
        value *= kSigma[(s >> (2 * shift)) & 3U][(r >> shift) & 1U][(c >> shift) & 1U];
    }
    return value;
}

ComplexMatrix pauli_basis(size_t n) {
    const size_t side = size_t{1} << n;
    ComplexMatrix basis(side * side, side * side, MatrixShape::NON_SQUARE);
    for (size_t s = 0; s < side * side; ++s)
        for (size_t r = 0; r < side; ++r)
            for (size_t c = 0; c < side; ++c) basis.set_element(s, r * side + c, pauli_string_element(n, s, r, c));
    return basis;
}

using Dense = ComplexMatrix::Dense;

// Row index r * 2^n + c of an n-qubit operator element read with the bits of
// r and c interleaved: digit k (from the most significant) of the result is
// 2 r_k + c_k, so that the Pauli basis becomes the Kronecker power of B_1.
size_t interleaved(size_t n, size_t t) {
    const size_t r = t >> n, c = t & ((size_t{1} << n) - 1);
    size_t out = 0;
    for (size_t k = 0; k < n; ++k) out |= (((r >> k) & 1U) << (2 * k + 1)) | (((c >> k) & 1U) << (2 * k));
    return out;
}

// matrix <- F^(x)n matrix: the 4 x 4 F applied to every base-4 digit of the
// row index, one digit at a time.
void apply_on_row_digits(size_t n, const std::array<std::array<Complex, 4>, 4>& F, Dense& matrix) {
    const Eigen::Index rows = matrix.rows();
    for (size_t k = 0; k < n; ++k) {
        const Eigen::Index stride = Eigen::Index{1} << (2 * k);
        for (Eigen::Index col = 0; col < matrix.cols(); ++col) {
            Complex* column = matrix.col(col).data();
            for (Eigen::Index base = 0; base < rows; base += 4 * stride)
                for (Eigen::Index low = base; low < base + stride; ++low) {
                    const std::array<Complex, 4> in{column[low], column[low + stride], column[low + 2 * stride],
                                                    column[low + 3 * stride]};
                    for (size_t a = 0; a < 4; ++a)
                        column[low + Eigen::Index(a) * stride] = F[a][0] * in[0] + F[a][1] * in[1] +
                                                                 F[a][2] * in[2] + F[a][3] * in[3];
                }
        }
    }
}

// B_1 (row s, column 2 r + c = sigma_s(r, c)) and its adjoint.
std::array<std::array<Complex, 4>, 4> one_qubit_basis(bool adjoint) {
    std::array<std::array<Complex, 4>, 4> F{};
    for (size_t s = 0; s < 4; ++s)
        for (size_t t = 0; t < 4; ++t) {
            const Complex value = kSigma[s][t >> 1][t & 1U];
            if (adjoint) F[t][s] = std::conj(value);
            else F[s][t] = value;
        }
    return F;
}

// B M B^dagger / 2^n (to_pauli) or B^dagger M B / 2^n (from_pauli) for a
// finite 4^n x 4^n M, by per-qubit steps: B = B_1^(x)n P with P the
// interleaving permutation, so the dense 4^n x 4^n basis is never formed.
ComplexMatrix change_basis_by_qubits(size_t n, const ComplexMatrix& M, bool into_pauli) {
    const Dense& m = M.dense();
    const Eigen::Index side = m.rows();
    std::vector<Eigen::Index> order(static_cast<size_t>(side));
    for (size_t t = 0; t < order.size(); ++t) order[t] = Eigen::Index(interleaved(n, t));
    Dense work(side, side);
    if (into_pauli) {  // P M P^T
        for (Eigen::Index j = 0; j < side; ++j)
            for (Eigen::Index i = 0; i < side; ++i) work(order[size_t(i)], order[size_t(j)]) = m(i, j);
    } else {
        work = m;
    }
    const auto F = one_qubit_basis(!into_pauli);
    // K W K^dagger = (K (K W)^dagger)^dagger with K = F^(x)n.
    apply_on_row_digits(n, F, work);
    work.adjointInPlace();
    apply_on_row_digits(n, F, work);
    work.adjointInPlace();
    work *= Complex{1.0 / static_cast<double>(size_t{1} << n), 0.0};
    if (into_pauli) return ComplexMatrix(std::move(work));
    Dense out(side, side);  // P^T W P
    for (Eigen::Index j = 0; j < side; ++j)
        for (Eigen::Index i = 0; i < side; ++i) out(i, j) = work(order[size_t(i)], order[size_t(j)]);
    return ComplexMatrix(std::move(out));
}

// Whether the per-qubit steps apply; other matrices take the dense products,
// which also raise their size errors.
bool per_qubit_applies(size_t n, const ComplexMatrix& M) {
    const size_t side = size_t{1} << (2 * n);
    return n > 0 && M.row_total() == side && M.col_total() == side && M.dense().allFinite();
}

ComplexMatrix unset(ComplexMatrix matrix) {
    matrix.set_status(MatrixShape::UNSET);
    return matrix;
}

// left * M * right / 2^n.
ComplexMatrix change_basis(size_t n, const ComplexMatrix& left, const ComplexMatrix& M, const ComplexMatrix& right) {
    const Complex scale{1.0 / static_cast<double>(size_t{1} << n), 0.0};
    return left.matrix_multply_on_left(M).matrix_multply_on_left(right) * scale;
}

}  // namespace

ComplexMatrix to_pauli(size_t n, const ComplexMatrix& M) {
    if (M.row_total() != (size_t{1} << (2 * n)))
        throw std::runtime_error("\nError: \t<Code Pos> : QuantumChannel to_pauli()\n\t<Problem>:Not an n-qubit channel.\n");
    if (per_qubit_applies(n, M)) return unset(change_basis_by_qubits(n, M, true));
    const ComplexMatrix basis = pauli_basis(n);
    return change_basis(n, basis, M, basis.hermitian_conjugate());
}

ComplexMatrix from_pauli(size_t n, const ComplexMatrix& M) {
    if (per_qubit_applies(n, M)) return unset(change_basis_by_qubits(n, M, false));
    const ComplexMatrix basis = pauli_basis(n);
    return change_basis(n, basis.hermitian_conjugate(), M, basis);
}

}  // namespace Vexil3::QuantumInformation
