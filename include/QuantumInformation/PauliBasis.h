#pragma once
// Change of basis between the standard operator basis and the n-qubit Pauli
// basis.
//
// Row s of the basis matrix B_n is the Pauli string P_s = sigma(s_1) (x) ...
// (x) sigma(s_n), where s_1 ... s_n are the base-4 digits of s, most
// significant first, and 0, 1, 2, 3 stand for I, X, Y, Z; column r*2^n + c
// holds P_s(r, c). B_n * B_n^dagger = 2^n * I.

#include <complex>
#include <cstddef>

#include "QuantumInformation/Matrix.h"

namespace Vexil3::QuantumInformation {

// B_n * M * B_n^dagger / 2^n: a Choi matrix becomes the chi matrix, a
// superoperator the Pauli transfer matrix. Refuses M without 4^n rows. A
// finite 4^n x 4^n M is transformed in its own buffer.
Matrix<std::complex<double>> to_pauli(size_t n, Matrix<std::complex<double>> M);

// B_n^dagger * M * B_n / 2^n, the inverse of to_pauli. A matrix of another
// size is refused by the product.
Matrix<std::complex<double>> from_pauli(size_t n, Matrix<std::complex<double>> M);

}  // namespace Vexil3::QuantumInformation
