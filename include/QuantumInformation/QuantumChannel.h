#pragma once
// The common base of the five forms of a quantum channel: Kraus operators,
// Choi matrix, superoperator, chi matrix and Pauli transfer matrix.
//
// A channel keeps its representation matrix in the Matrix base (empty for a
// Kraus channel), its Kraus operators in two lists (used by Kraus channels
// only), its output and input dimensions d_o and d_i, and a tag naming its
// form.
//
// Conventions shared by every form:
// - vec(A) stacks the columns of A: element (r, c) of an R x C matrix goes
//   to index r + R*c.
// - A Kraus pair (L, R) stands for rho -> L rho R^dagger; a single list K
//   is the pair list (K, K). Hence the superoperator, acting on vec(rho),
//   is S = sum conj(R) (x) L and the Choi matrix is sum vec(L) vec(R)^dagger.
// - Chi matrix and Pauli transfer matrix are the Choi matrix and the
//   superoperator in the normalised n-qubit Pauli basis (see PauliBasis.h),
//   so they exist only for d_o = d_i = 2^n.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "QuantumInformation/DensityMatrix.h"
#include "QuantumInformation/State.h"

namespace Vexil3::QuantumInformation {

class QuantumChannel : public Matrix<std::complex<double>> {
public:
    enum class Representation : std::int32_t { KRAUS = 0, CHOI = 1, SUPEROP = 2, CHI = 3, PTM = 4 };

    virtual ~QuantumChannel() = default;
    QuantumChannel(const QuantumChannel&) = default;
    QuantumChannel(QuantumChannel&&) = default;
    QuantumChannel& operator=(const QuantumChannel&) = default;
    QuantumChannel& operator=(QuantumChannel&&) = default;

    // The state pushed through the channel: unvec(S vec(rho)) for the
    // superoperator S and the state's density matrix rho. Refuses a state
    // whose 2^(qubit count) is not the input dimension. The result's qubit
    // list is the state's when d_o = d_i, else qubits m-1..0 with 2^m >= d_o
    // (the matrix zero-padded to 2^m when d_o is not a power of two).
    virtual DensityMatrix evolve(const State& state) const = 0;

    size_t get_input_dim() const { return m_input_dim; }
    size_t get_output_dim() const { return m_output_dim; }
    Representation representation() const { return m_representation; }

    // Same dimensions, same form and equal data: operator lists (Kraus) or
    // matrices compared by status, size and every element within 1e-4 in
    // both parts. Channels of different forms are never equal; comparing
    // them writes a warning to standard error.
    bool is_equal_with(const QuantumChannel& other) const;

    // This channel's matrix in the matrix form `target` (CHOI, SUPEROP, CHI
    // or PTM), converted from whatever form it is held in. CHI and PTM need
    // d_o = d_i = 2^n and refuse other channels; KRAUS is refused.
    ComplexMatrix matrix_as(Representation target) const;

protected:
    // An empty channel of the given form and dimensions.
    QuantumChannel(Representation representation, size_t output_dim, size_t input_dim);
    // The conversion frame: this form, the dimensions of `other`, and, for
    // a matrix form, the matrix of `other` converted into it. Refuses a
    // source whose tag names no form.
    QuantumChannel(Representation representation, const QuantumChannel& other);

    // Replaces this matrix form's matrix and dimensions by those of `other`.
    void _assign_converted(const QuantumChannel& other);
    // The evolution shared by every form; see `evolve`.
    DensityMatrix _evolve(const State& state) const;

    std::vector<ComplexMatrix> m_kraus_left;
    std::vector<ComplexMatrix> m_kraus_right;
    size_t m_output_dim = 0;
    size_t m_input_dim = 0;
    Representation m_representation;
};

}  // namespace Vexil3::QuantumInformation
