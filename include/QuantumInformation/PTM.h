#pragma once
// A channel on n qubits as its Pauli transfer matrix: the superoperator in
// the normalised n-qubit Pauli basis, R(s, t) = tr(P_s Phi(P_t)) / 2^n,
// 4^n x 4^n. A unitary channel gives a real orthogonal R.

#include "QuantumInformation/QuantumChannel.h"

namespace Vexil3::QuantumInformation {

class PTM : public QuantumChannel {
public:
    // The channel `other`, of any form, converted into this form.
    explicit PTM(const QuantumChannel& other);

    DensityMatrix evolve(const State& state) const override;
    bool is_equal_with(const PTM& other) const;

    // Each step replaces this channel's matrix and dimensions by those of
    // `other`, converted from the form `other` is actually held in.
    void from_kraus(const QuantumChannel& other);
    void from_choi(const QuantumChannel& other);
    void from_chi(const QuantumChannel& other);
    void from_superop(const QuantumChannel& other);
};

}  // namespace Vexil3::QuantumInformation
