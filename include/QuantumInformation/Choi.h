#pragma once
// A channel as its Choi matrix: the (d_o*d_i) x (d_o*d_i) matrix whose
// element (a*d_o + b, c*d_o + e) is element (b, e) of the image of |a><c|;
// a single Kraus operator K gives vec(K) vec(K)^dagger.

#include "QuantumInformation/QuantumChannel.h"

namespace Vexil3::QuantumInformation {

class Choi : public QuantumChannel {
public:
    // The channel `other`, of any form, converted into this form.
    explicit Choi(const QuantumChannel& other);

    DensityMatrix evolve(const State& state) const override;
    bool is_equal_with(const Choi& other) const;

    // Each step replaces this channel's matrix and dimensions by those of
    // `other`, converted from the form `other` is actually held in.
    void from_kraus(const QuantumChannel& other);
    void from_superop(const QuantumChannel& other);
    void from_chi(const QuantumChannel& other);
    void from_ptm(const QuantumChannel& other);
};

}  // namespace Vexil3::QuantumInformation
