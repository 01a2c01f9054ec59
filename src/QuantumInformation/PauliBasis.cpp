#include "QuantumInformation/PauliBasis.h"

#include <array>
#include <stdexcept>
#include <vector>

#include "Core/QuantumMachine/CPUQVM/KernelMath.h"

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

// The one-qubit basis change B_1 (row s in I, X, Y, Z; column t = 2 r + c
// holding sigma_s(r, c)) has two entries of modulus one in each row, so it
// is applied as a butterfly of additions: B_1 itself (`Into`) maps
// (v00, v01, v10, v11) to (v00 + v11, v01 + v10, i (v10 - v01), v00 - v11),
// and B_1^dagger (`OutOf`) maps (I, X, Y, Z) to (I + Z, X + i Y, X - i Y,
// I - Z). The conjugated matrices, which act on the column index of
// K W K^dagger, have -i in place of i.
enum class Direction { Into, OutOf };

template <Direction D>
inline void butterfly(Complex& v0, Complex& v1, Complex& v2, Complex& v3, double sign) {
    const Complex a = v0, b = v1, c = v2, d = v3;
    if constexpr (D == Direction::Into) {
        v0 = a + d;
        v1 = b + c;
        v2 = Kernels::times_i(c - b, sign);
        v3 = a - d;
    } else {
        const Complex iy = Kernels::times_i(c, sign);
        v0 = a + d;
        v1 = b + iy;
        v2 = b - iy;
        v3 = a - d;
    }
}

// W <- K W with K = B^(x)n: the butterfly on every base-4 digit of the row
// index, column by column.
template <Direction D>
void apply_on_row_digits(size_t n, Dense& w) {
    const Eigen::Index rows = w.rows();
    for (Eigen::Index col = 0; col < w.cols(); ++col) {
        Complex* column = w.col(col).data();
        for (size_t k = 0; k < n; ++k) {
            const Eigen::Index stride = Eigen::Index{1} << (2 * k);
            for (Eigen::Index base = 0; base < rows; base += 4 * stride)
                for (Eigen::Index low = base; low < base + stride; ++low)
                    butterfly<D>(column[low], column[low + stride], column[low + 2 * stride],
                                 column[low + 3 * stride], 1.0);
        }
    }
}

// W <- W K^dagger: the conjugated butterfly on every base-4 digit of the
// column index, over whole columns at once.
template <Direction D>
void apply_on_column_digits(size_t n, Dense& w) {
    const Eigen::Index rows = w.rows(), cols = w.cols();
    for (size_t k = 0; k < n; ++k) {
        const Eigen::Index stride = Eigen::Index{1} << (2 * k);
        for (Eigen::Index base = 0; base < cols; base += 4 * stride)
            for (Eigen::Index low = base; low < base + stride; ++low) {
                Complex* __restrict c0 = w.col(low).data();
                Complex* __restrict c1 = w.col(low + stride).data();
                Complex* __restrict c2 = w.col(low + 2 * stride).data();
                Complex* __restrict c3 = w.col(low + 3 * stride).data();
                for (Eigen::Index i = 0; i < rows; ++i) butterfly<D>(c0[i], c1[i], c2[i], c3[i], -1.0);
            }
    }
}

// w <- the matrix with elements new(k, l) = old(source[k], source[l]) times
// `scale`, in place: the rows of each column through one column of scratch,
// then the columns along the cycles of the permutation.
void permute_in_place(Dense& w, const std::vector<Eigen::Index>& source, double scale) {
    const Eigen::Index side = w.rows();
    Eigen::VectorXcd scratch(side);
    for (Eigen::Index col = 0; col < side; ++col) {
        Complex* column = w.col(col).data();
        for (Eigen::Index k = 0; k < side; ++k) scratch[k] = column[source[size_t(k)]] * scale;
        std::copy(scratch.data(), scratch.data() + side, column);
    }
    std::vector<bool> placed(size_t(side), false);
    for (Eigen::Index start = 0; start < side; ++start) {
        if (placed[size_t(start)]) continue;
        scratch = w.col(start);
        Eigen::Index k = start;
        for (Eigen::Index from = source[size_t(k)]; from != start; k = from, from = source[size_t(k)]) {
            w.col(k) = w.col(from);
            placed[size_t(k)] = true;
        }
        w.col(k) = scratch;
        placed[size_t(k)] = true;
    }
}

// B M B^dagger / 2^n (to_pauli) or B^dagger M B / 2^n (from_pauli) for a
// finite 4^n x 4^n M, in place, by per-qubit steps: B = B_1^(x)n P with P
// the interleaving permutation, so the dense 4^n x 4^n basis is never formed.
void change_basis_by_qubits(size_t n, Dense& w, bool into_pauli) {
    const size_t side = size_t(w.rows());
    std::vector<Eigen::Index> order(side), source(side);
    for (size_t t = 0; t < side; ++t) order[t] = Eigen::Index(interleaved(n, t));
    for (size_t t = 0; t < side; ++t) source[size_t(order[t])] = Eigen::Index(t);
    const double scale = 1.0 / static_cast<double>(size_t{1} << n);
    if (into_pauli) {  // P M P^T / 2^n, then K W K^dagger
        permute_in_place(w, source, scale);
        apply_on_row_digits<Direction::Into>(n, w);
        apply_on_column_digits<Direction::Into>(n, w);
    } else {  // K^dagger M K / 2^n, then P^T W P
        apply_on_row_digits<Direction::OutOf>(n, w);
        apply_on_column_digits<Direction::OutOf>(n, w);
        permute_in_place(w, order, scale);
    }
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

// M in the other basis, transformed in its own buffer.
ComplexMatrix changed_in_place(size_t n, ComplexMatrix&& M, bool into_pauli) {
    Dense w = std::move(M).take_dense();
    change_basis_by_qubits(n, w, into_pauli);
    return unset(ComplexMatrix(std::move(w)));
}

}  // namespace

ComplexMatrix to_pauli(size_t n, ComplexMatrix M) {
    if (M.row_total() != (size_t{1} << (2 * n)))
        throw std::runtime_error("\nError: \t<Code Pos> : QuantumChannel to_pauli()\n\t<Problem>:Not an n-qubit channel.\n");
    if (per_qubit_applies(n, M)) return changed_in_place(n, std::move(M), true);
    const ComplexMatrix basis = pauli_basis(n);
    return change_basis(n, basis, M, basis.hermitian_conjugate());
}

ComplexMatrix from_pauli(size_t n, ComplexMatrix M) {
    if (per_qubit_applies(n, M)) return changed_in_place(n, std::move(M), false);
    const ComplexMatrix basis = pauli_basis(n);
    return change_basis(n, basis.hermitian_conjugate(), M, basis);
}

}  // namespace Vexil3::QuantumInformation
