#include "QuantumInformation/Reshuffle.h"

#include <algorithm>
#include <vector>

namespace Vexil3::QuantumInformation {

Reshuffle::Reshuffle(size_t D0, size_t D1, size_t D2, size_t D3, size_t D4, size_t D5)
    : m_input_shape({D0, D1}, {D2, D3, D4, D5}),
      m_permutation{3, 1, 2, 0},
      m_output_shape({D5, D3, D4, D2}, {D3 * D5, D2 * D4}),
      m_rows(D3 * D5),
      m_cols(D2 * D4) {}

namespace {

using Dense = Matrix<std::complex<double>>::Dense;

// When the input is a full (D2 D3) x (D4 D5) matrix, T[a][b][c][d] is its
// element (a D3 + b, c D5 + d), so for fixed a, c and d the D3 values of b
// lie consecutively in both column-major buffers: the permutation is a
// sequence of block copies.
void permute_blocks(const Dense& in, Dense& out, size_t D2, size_t D3, size_t D4, size_t D5) {
    const std::complex<double>* source = in.data();
    std::complex<double>* target = out.data();
    const size_t in_rows = D2 * D3, out_rows = D3 * D5;
    for (size_t c = 0; c < D4; ++c)
        for (size_t a = 0; a < D2; ++a)
            for (size_t d = 0; d < D5; ++d) {
                const std::complex<double>* from = source + (c * D5 + d) * in_rows + a * D3;
                std::copy(from, from + D3, target + (c * D2 + a) * out_rows + d * D3);
            }
}

}  // namespace

Matrix<std::complex<double>> Reshuffle::operator()(const Matrix<std::complex<double>>& matrix) const {
    // The tensor T[a][b][c][d] read row by row from the input goes to
    // (d D3 + b, c D2 + a): one pass, index arithmetic only.
    const std::vector<size_t>& dims = m_input_shape.dst_sizes();
    const size_t D1 = m_input_shape.src_sizes()[1], D2 = dims[0], D3 = dims[1], D4 = dims[2], D5 = dims[3];
    const Dense& in = matrix.dense();
    Dense out(static_cast<Eigen::Index>(m_rows), static_cast<Eigen::Index>(m_cols));
    if (D1 == D4 * D5 && size_t(in.rows()) == D2 * D3 && size_t(in.cols()) == D1) {
        permute_blocks(in, out, D2, D3, D4, D5);
        Matrix<std::complex<double>> result(std::move(out));
        result.set_status(MatrixShape::UNSET);
        return result;
    }
    size_t row = 0, col = 0;  // the input position of the running linear index
    for (size_t a = 0; a < D2; ++a)
        for (size_t b = 0; b < D3; ++b)
            for (size_t c = 0; c < D4; ++c)
                for (size_t d = 0; d < D5; ++d, col = col + 1 == D1 ? (++row, 0) : col + 1) {
                    // Inside the declared range straight from the storage, else as `at` reads.
                    out(Eigen::Index(d * D3 + b), Eigen::Index(c * D2 + a)) =
                        Eigen::Index(row) < in.rows() && Eigen::Index(col) < in.cols()
                            ? in(Eigen::Index(row), Eigen::Index(col))
                            : matrix.at(row, col);
                }
    Matrix<std::complex<double>> result(std::move(out));
    result.set_status(MatrixShape::UNSET);
    return result;
}

}  // namespace Vexil3::QuantumInformation
