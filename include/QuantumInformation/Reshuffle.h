#pragma once
// The index permutation between a superoperator and a Choi matrix.
//
// Reshuffle(D0, D1, D2, D3, D4, D5) reads a D0 x D1 matrix row by row as a
// tensor T[a][b][c][d] of shape (D2, D3, D4, D5) and returns the
// (D3*D5) x (D2*D4) matrix with element (d*D3 + b, c*D2 + a) = T[a][b][c][d].
// For output dimension d_o and input dimension d_i,
// Reshuffle(d_o^2, d_i^2, d_o, d_o, d_i, d_i) turns a superoperator into a
// Choi matrix and Reshuffle(d_o*d_i, d_o*d_i, d_i, d_o, d_i, d_o) undoes it.

#include <array>
#include <complex>
#include <cstddef>

#include "QuantumInformation/Matrix.h"
#include "QuantumInformation/Reshape.h"

namespace Vexil3::QuantumInformation {

class Reshuffle {
public:
    // Refuses dimensions whose products do not match (Reshape's message).
    Reshuffle(size_t D0, size_t D1, size_t D2, size_t D3, size_t D4, size_t D5);

    Matrix<std::complex<double>> operator()(const Matrix<std::complex<double>>& matrix) const;

private:
    Reshape m_input_shape;                // {D0, D1} -> {D2, D3, D4, D5}
    std::array<size_t, 4> m_permutation;  // its own inverse
    Reshape m_output_shape;               // {D5, D3, D4, D2} -> {D3*D5, D2*D4}
    size_t m_rows;
    size_t m_cols;
};

}  // namespace Vexil3::QuantumInformation
