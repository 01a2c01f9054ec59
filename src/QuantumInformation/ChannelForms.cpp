/*
 * Builds the matrix forms of a quantum channel from Kraus pairs and converts between matrix forms
 * by stepping along a fixed chain. kraus_matrix sums the pairs into a Choi matrix or a
 * superoperator, whichever lies nearer the target, then passes that buffer to convert_matrix. The
 * const overload of convert_matrix decides whether its first step can read the caller's matrix or
 * must start from a copy. It then hands an owned matrix to the rvalue overload, which applies one
 * step per chain position from kTowardsPtm or kTowardsChi.
 */
#include "ChannelForms.h"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "QuantumInformation/PauliBasis.h"
#include "QuantumInformation/Reshuffle.h"

namespace Vexil3::QuantumInformation::channel_forms {

namespace {

using Step = ComplexMatrix (*)(ComplexMatrix&&, size_t, size_t);

using Dense = ComplexMatrix::Dense;

ComplexMatrix unset(Dense dense) {
    ComplexMatrix matrix(std::move(dense));
    matrix.set_status(MatrixShape::UNSET);
    return matrix;
}

// sum vec(L) vec(R)^dagger, each term a rank-one update of one buffer
ComplexMatrix kraus_choi(const std::vector<ComplexMatrix>& left, const std::vector<ComplexMatrix>& right,
                         size_t output_dim, size_t input_dim) {
    // The Choi matrix is d_o·d_i square; for a qubit channel, with d_o = d_i = 2, that is 4 by 4.
    const auto side = static_cast<Eigen::Index>(output_dim * input_dim);
    Dense choi = Dense::Zero(side, side);
    for (size_t i = 0; i < left.size(); ++i) {
        const ComplexMatrix column = left[i].vectorize_to_col(), row = right[i].vectorize_to_row();
        // The clamps keep the update inside the buffer: a vectorised operator longer than side
        // adds only its first side entries, and a shorter one fills just the top-left corner.
        const Eigen::Index rows = std::min(side, Eigen::Index(column.row_total()));
        const Eigen::Index cols = std::min(side, Eigen::Index(row.col_total()));
        // a and out never overlap, because column is a temporary kept apart from choi.
        const std::complex<double>* __restrict a = column.dense().data();
        const std::complex<double>* b = row.dense().data();
        for (Eigen::Index j = 0; j < cols; ++j) {
            // a[i] conj(b[j]) on the parts, so that the loop vectorises.
            const double br = b[j].real(), bi = -b[j].imag();
            std::complex<double>* __restrict out = choi.col(j).data();
#pragma GCC ivdep
            for (Eigen::Index i = 0; i < rows; ++i)
                out[i] = {out[i].real() + (a[i].real() * br - a[i].imag() * bi),
                          out[i].imag() + (a[i].real() * bi + a[i].imag() * br)};
        }
    }
    return unset(std::move(choi));
}

// sum conj(R) (x) L, each Kronecker block added in place
ComplexMatrix kraus_superop(const std::vector<ComplexMatrix>& left, const std::vector<ComplexMatrix>& right,
                            size_t output_dim, size_t input_dim) {
    Dense superop = Dense::Zero(Eigen::Index(output_dim * output_dim), Eigen::Index(input_dim * input_dim));
    for (size_t k = 0; k < left.size(); ++k) {
        const Dense& L = left[k].dense();
        const Dense& R = right[k].dense();
        for (Eigen::Index j = 0; j < R.cols(); ++j)
            for (Eigen::Index i = 0; i < R.rows(); ++i) {
                const Eigen::Index row = i * L.rows(), col = j * L.cols();
                if (row >= superop.rows() || col >= superop.cols()) continue;
                auto block = superop.block(row, col, std::min(L.rows(), superop.rows() - row),
                                           std::min(L.cols(), superop.cols() - col));
                block += L.topLeftCorner(block.rows(), block.cols()) * std::conj(R(i, j));
            }
    }
    return unset(std::move(superop));
}

// The Pauli steps change the basis in place, in the buffer they are given.
ComplexMatrix choi_to_chi(ComplexMatrix&& m, size_t, size_t d_i) { return to_pauli(pauli_qubits(d_i), std::move(m)); }
// Each Pauli step sizes its basis from d_i alone through pauli_qubits; d_o is ignored.
ComplexMatrix chi_to_choi(ComplexMatrix&& m, size_t, size_t d_i) { return from_pauli(pauli_qubits(d_i), std::move(m)); }
ComplexMatrix superop_to_ptm(ComplexMatrix&& m, size_t, size_t d_i) { return to_pauli(pauli_qubits(d_i), std::move(m)); }
ComplexMatrix ptm_to_superop(ComplexMatrix&& m, size_t, size_t d_i) { return from_pauli(pauli_qubits(d_i), std::move(m)); }

// The reshuffles write a new buffer, so they read their input where it lies.
ComplexMatrix choi_to_superop(const ComplexMatrix& m, size_t d_o, size_t d_i) {
    // Reads a Choi matrix that is d_o·d_i on each side; its counterpart below reads a d_o² by d_i²
    // superoperator, the shape kraus_superop builds.
    return Reshuffle(d_o * d_i, d_o * d_i, d_i, d_o, d_i, d_o)(m);
}
ComplexMatrix superop_to_choi(const ComplexMatrix& m, size_t d_o, size_t d_i) {
    return Reshuffle(d_o * d_o, d_i * d_i, d_o, d_o, d_i, d_i)(m);
}
// Inside these overloads m is an lvalue, so the call picks the const overload above rather than
// recursing. The moved-in buffer is not reused, because the reshuffle writes a new one.
ComplexMatrix choi_to_superop(ComplexMatrix&& m, size_t d_o, size_t d_i) { return choi_to_superop(m, d_o, d_i); }
ComplexMatrix superop_to_choi(ComplexMatrix&& m, size_t d_o, size_t d_i) { return superop_to_choi(m, d_o, d_i); }

// Position of each matrix form on the chain Chi - Choi - SuperOp - PTM,
// indexed by the representation tag (the Kraus entry is unused).
constexpr std::array<int, 5> kChainPosition{-1, 1, 2, 0, 3};
// The reshuffle joins positions 1 (Choi) and 2 (SuperOp).
constexpr int kReshuffleLow = 1;
// kTowardsPtm[p] moves from position p to p + 1, kTowardsChi[p] from p + 1 to p.
constexpr std::array<Step, 3> kTowardsPtm{chi_to_choi, choi_to_superop, superop_to_ptm};
// A move towards Chi from position p uses kTowardsChi[p - 1].
constexpr std::array<Step, 3> kTowardsChi{choi_to_chi, superop_to_choi, ptm_to_superop};

// The tag is used directly as an index, and KRAUS yields -1, which lies off the chain.
int chain_position(Representation form) { return kChainPosition[static_cast<size_t>(form)]; }

}  // namespace

size_t pauli_qubits(size_t input_dim) {
    // This is the integer part of log2: d_i = 4 gives bit_width 3 and so 2 qubits, and d_i = 6
    // also gives 2.
    return input_dim == 0 ? 0 : static_cast<size_t>(std::bit_width(input_dim) - 1);
}

const std::vector<ComplexMatrix>& partner_list(const std::vector<ComplexMatrix>& left,
                                               const std::vector<ComplexMatrix>& right) {
    // Returns a reference to one of the arguments, so it stays valid only while the caller's lists
    // live. An empty right list pairs each operator with itself.
    if (right.empty()) return left;
    if (right.size() != left.size())
        throw std::runtime_error(fmt::format("\nError: \t<Code Pos> Kraus Kraus::convert\n"
                                             "\t<Requestment> The right Kraus list should be empty or as long as "
                                             "the left one.\n\t<Problem> Here, the left list holds {} operators and "
                                             "the right list {}.\n",
                                             left.size(), right.size()));
    return right;
}

ComplexMatrix kraus_matrix(Representation target, const std::vector<ComplexMatrix>& left,
                           const std::vector<ComplexMatrix>& right, size_t output_dim, size_t input_dim) {
    const auto& partner = partner_list(left, right);
    // Chi and Choi targets start from the Choi matrix, and SuperOp and PTM targets from the
    // superoperator, so no reshuffle is needed. A PTM target, for example, takes only the
    // superop_to_ptm step.
    if (chain_position(target) <= chain_position(Representation::CHOI))
        return convert_matrix(kraus_choi(left, partner, output_dim, input_dim), Representation::CHOI, target,
                              output_dim, input_dim);
    return convert_matrix(kraus_superop(left, partner, output_dim, input_dim), Representation::SUPEROP, target,
                          output_dim, input_dim);
}

ComplexMatrix convert_matrix(const ComplexMatrix& matrix, Representation source, Representation target,
                             size_t output_dim, size_t input_dim) {
    const int position = chain_position(source), goal = chain_position(target);
    // A first reshuffle reads the caller's matrix; any other first step
    // works on a copy, which becomes its result.
    if (position < goal && position == kReshuffleLow)
        return convert_matrix(choi_to_superop(matrix, output_dim, input_dim), Representation::SUPEROP, target,
                              output_dim, input_dim);
    if (position > goal && position == kReshuffleLow + 1)
        return convert_matrix(superop_to_choi(matrix, output_dim, input_dim), Representation::CHOI, target,
                              output_dim, input_dim);
    // When source equals target, this copy is itself the result.
    return convert_matrix(ComplexMatrix(matrix), source, target, output_dim, input_dim);
}

ComplexMatrix convert_matrix(ComplexMatrix&& matrix, Representation source, Representation target,
                             size_t output_dim, size_t input_dim) {
    int position = chain_position(source);
    const int goal = chain_position(target);
    // Only one of the two loops runs. For example, Chi to PTM applies chi_to_choi, choi_to_superop
    // and superop_to_ptm, while PTM to Chi applies ptm_to_superop, superop_to_choi and
    // choi_to_chi.
    for (; position < goal; ++position) matrix = kTowardsPtm[position](std::move(matrix), output_dim, input_dim);
    for (; position > goal; --position) matrix = kTowardsChi[position - 1](std::move(matrix), output_dim, input_dim);
    // Moving the parameter out hands its buffer to the result without a copy.
    return std::move(matrix);
}

}  // namespace Vexil3::QuantumInformation::channel_forms
