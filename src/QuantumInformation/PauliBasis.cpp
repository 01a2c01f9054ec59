#include "QuantumInformation/PauliBasis.h"

#include <array>
#include <stdexcept>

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

// left * M * right / 2^n.
ComplexMatrix change_basis(size_t n, const ComplexMatrix& left, const ComplexMatrix& M, const ComplexMatrix& right) {
    const Complex scale{1.0 / static_cast<double>(size_t{1} << n), 0.0};
    return left.matrix_multply_on_left(M).matrix_multply_on_left(right) * scale;
}

}  // namespace

ComplexMatrix to_pauli(size_t n, const ComplexMatrix& M) {
    if (M.row_total() != (size_t{1} << (2 * n)))
        throw std::runtime_error("\nError: \t<Code Pos> : QuantumChannel to_pauli()\n\t<Problem>:Not an n-qubit channel.\n");
    const ComplexMatrix basis = pauli_basis(n);
    return change_basis(n, basis, M, basis.hermitian_conjugate());
}

ComplexMatrix from_pauli(size_t n, const ComplexMatrix& M) {
    const ComplexMatrix basis = pauli_basis(n);
    return change_basis(n, basis.hermitian_conjugate(), M, basis);
}

}  // namespace Vexil3::QuantumInformation
