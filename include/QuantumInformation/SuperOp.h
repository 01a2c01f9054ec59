#pragma once
// A channel as its superoperator: the d_o^2 x d_i^2 matrix S with
// S vec(rho) = vec(image of rho) for column-stacking vec; a single Kraus
// operator K gives conj(K) (x) K.

#include "QuantumInformation/QuantumChannel.h"

namespace Vexil3::QuantumInformation {

class SuperOp : public QuantumChannel {
public:
    // The channel `other`, of any form, converted into this form.
    explicit SuperOp(const QuantumChannel& other);

    DensityMatrix evolve(const State& state) const override;
    bool is_equal_with(const SuperOp& other) const;

    // Each step replaces this channel's matrix and dimensions by those of
    // `other`, converted from the form `other` is actually held in.
    void from_kraus(const QuantumChannel& other);
    void from_choi(const QuantumChannel& other);
    void from_chi(const QuantumChannel& other);
    void from_ptm(const QuantumChannel& other);
};

}  // namespace Vexil3::QuantumInformation
