#include "ChannelForms.h"

#include <array>
#include <bit>
#include <stdexcept>

#include <fmt/format.h>

#include "QuantumInformation/PauliBasis.h"
#include "QuantumInformation/Reshuffle.h"

namespace Vexil3::QuantumInformation::channel_forms {

namespace {

using Step = ComplexMatrix (*)(const ComplexMatrix&, size_t, size_t);

// sum vec(L) vec(R)^dagger
ComplexMatrix kraus_choi(const std::vector<ComplexMatrix>& left, const std::vector<ComplexMatrix>& right,
                         size_t output_dim, size_t input_dim) {
    ComplexMatrix choi(output_dim * input_dim, output_dim * input_dim, MatrixShape::UNSET);
    for (size_t i = 0; i < left.size(); ++i)
        choi += left[i].vectorize_to_col().matrix_multply_on_left(right[i].vectorize_to_row().conjugate());
    return choi;
}

// sum conj(R) (x) L
ComplexMatrix kraus_superop(const std::vector<ComplexMatrix>& left, const std::vector<ComplexMatrix>& right,
                            size_t output_dim, size_t input_dim) {
    ComplexMatrix superop(output_dim * output_dim, input_dim * input_dim, MatrixShape::UNSET);
    for (size_t i = 0; i < left.size(); ++i) superop += right[i].conjugate().tensor_product(left[i]);
    return superop;
}

ComplexMatrix choi_to_chi(const ComplexMatrix& m, size_t, size_t d_i) { return to_pauli(pauli_qubits(d_i), m); }
ComplexMatrix chi_to_choi(const ComplexMatrix& m, size_t, size_t d_i) { return from_pauli(pauli_qubits(d_i), m); }
ComplexMatrix superop_to_ptm(const ComplexMatrix& m, size_t, size_t d_i) { return to_pauli(pauli_qubits(d_i), m); }
ComplexMatrix ptm_to_superop(const ComplexMatrix& m, size_t, size_t d_i) { return from_pauli(pauli_qubits(d_i), m); }

ComplexMatrix choi_to_superop(const ComplexMatrix& m, size_t d_o, size_t d_i) {
    return Reshuffle(d_o * d_i, d_o * d_i, d_i, d_o, d_i, d_o)(m);
}

ComplexMatrix superop_to_choi(const ComplexMatrix& m, size_t d_o, size_t d_i) {
    return Reshuffle(d_o * d_o, d_i * d_i, d_o, d_o, d_i, d_i)(m);
}

// Position of each matrix form on the chain Chi - Choi - SuperOp - PTM,
// indexed by the representation tag (the Kraus entry is unused).
constexpr std::array<int, 5> kChainPosition{-1, 1, 2, 0, 3};
// kTowardsPtm[p] moves from position p to p + 1, kTowardsChi[p] from p + 1 to p.
constexpr std::array<Step, 3> kTowardsPtm{chi_to_choi, choi_to_superop, superop_to_ptm};
constexpr std::array<Step, 3> kTowardsChi{choi_to_chi, superop_to_choi, ptm_to_superop};

int chain_position(Representation form) { return kChainPosition[static_cast<size_t>(form)]; }

}  // namespace

size_t pauli_qubits(size_t input_dim) {
    return input_dim == 0 ? 0 : static_cast<size_t>(std::bit_width(input_dim) - 1);
}

const std::vector<ComplexMatrix>& partner_list(const std::vector<ComplexMatrix>& left,
                                               const std::vector<ComplexMatrix>& right) {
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
    if (chain_position(target) <= chain_position(Representation::CHOI))
        return convert_matrix(kraus_choi(left, partner, output_dim, input_dim), Representation::CHOI, target,
                              output_dim, input_dim);
    return convert_matrix(kraus_superop(left, partner, output_dim, input_dim), Representation::SUPEROP, target,
                          output_dim, input_dim);
}

ComplexMatrix convert_matrix(const ComplexMatrix& matrix, Representation source, Representation target,
                             size_t output_dim, size_t input_dim) {
    ComplexMatrix current = matrix;
    int position = chain_position(source);
    const int goal = chain_position(target);
    for (; position < goal; ++position) current = kTowardsPtm[position](current, output_dim, input_dim);
    for (; position > goal; --position) current = kTowardsChi[position - 1](current, output_dim, input_dim);
    return current;
}

}  // namespace Vexil3::QuantumInformation::channel_forms
