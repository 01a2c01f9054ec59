#include "QuantumInformation/Reshuffle.h"

#include <vector>

namespace Vexil3::QuantumInformation {

Reshuffle::Reshuffle(size_t D0, size_t D1, size_t D2, size_t D3, size_t D4, size_t D5)
    : m_input_shape({D0, D1}, {D2, D3, D4, D5}),
      m_permutation{3, 1, 2, 0},
      m_output_shape({D5, D3, D4, D2}, {D3 * D5, D2 * D4}),
      m_rows(D3 * D5),
      m_cols(D2 * D4) {}

Matrix<std::complex<double>> Reshuffle::operator()(const Matrix<std::complex<double>>& matrix) const {
    Matrix<std::complex<double>> out(m_rows, m_cols, MatrixShape::UNSET);
    std::vector<size_t> tensor_idxs(m_permutation.size());
    for (size_t row = 0; row < m_rows; ++row)
        for (size_t col = 0; col < m_cols; ++col) {
            const std::vector<size_t> out_idxs = m_output_shape.get_src_idxs({row, col}, false);
            for (size_t k = 0; k < m_permutation.size(); ++k) tensor_idxs[k] = out_idxs[m_permutation[k]];
            const std::vector<size_t> in_idxs = m_input_shape.get_src_idxs(tensor_idxs, false);
            out.set_element(row, col, matrix.at(in_idxs[0], in_idxs[1]));
        }
    return out;
}

}  // namespace Vexil3::QuantumInformation
