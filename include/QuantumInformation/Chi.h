#pragma once
// A channel on n qubits as its chi (process) matrix: the Choi matrix in the
// normalised n-qubit Pauli basis, 4^n x 4^n. The identity channel on one
// qubit has 2 at (0, 0) and zeros elsewhere.

#include "QuantumInformation/QuantumChannel.h"

namespace Vexil3::QuantumInformation {

class Chi : public QuantumChannel {
public:
    // The channel `other`, of any form, converted into this form.
    explicit Chi(const QuantumChannel& other);

    DensityMatrix evolve(const State& state) const override;
    bool is_equal_with(const Chi& other) const;

    // Each step replaces this channel's matrix and dimensions by those of
    // `other`, converted from the form `other` is actually held in.
    void from_kraus(const QuantumChannel& other);
    void from_choi(const QuantumChannel& other);
    void from_superop(const QuantumChannel& other);
    void from_ptm(const QuantumChannel& other);
};

}  // namespace Vexil3::QuantumInformation
