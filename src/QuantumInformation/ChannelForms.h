#pragma once
// The conversion steps between the forms of a channel, shared by the five
// channel classes.
//
// The matrix forms lie on a chain, each step a fixed index permutation or
// Pauli-basis change:
//   Chi <-from_pauli/to_pauli-> Choi <-reshuffle-> SuperOp <-from_pauli/to_pauli-> PTM
// A conversion walks the chain from the source form to the target form. A
// Kraus list enters the chain at the Choi matrix or the superoperator,
// whichever lies nearer the target.

#include <cstddef>
#include <vector>

#include "QuantumInformation/QuantumChannel.h"

namespace Vexil3::QuantumInformation::channel_forms {

using Representation = QuantumChannel::Representation;

// The qubit count n of the Pauli basis used for input dimension d_i:
// the integer part of log2(d_i) (0 for d_i = 0).
size_t pauli_qubits(size_t input_dim);

// The list paired with `left`: `left` when `right` is empty, else `right`,
// which must then be as long as `left`.
const std::vector<ComplexMatrix>& partner_list(const std::vector<ComplexMatrix>& left,
                                               const std::vector<ComplexMatrix>& right);

// The matrix form `target` (not KRAUS) of the Kraus pairs (left[i], partner[i]).
ComplexMatrix kraus_matrix(Representation target, const std::vector<ComplexMatrix>& left,
                           const std::vector<ComplexMatrix>& right, size_t output_dim, size_t input_dim);

// `matrix`, held in the matrix form `source`, in the matrix form `target`;
// neither may be KRAUS.
ComplexMatrix convert_matrix(const ComplexMatrix& matrix, Representation source, Representation target,
                             size_t output_dim, size_t input_dim);
// The same, taking a matrix already in the target form over without a copy.
ComplexMatrix convert_matrix(ComplexMatrix&& matrix, Representation source, Representation target,
                             size_t output_dim, size_t input_dim);

}  // namespace Vexil3::QuantumInformation::channel_forms
