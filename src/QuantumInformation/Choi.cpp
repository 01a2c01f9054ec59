/*
 * All four from_ conversions call the same shared _assign_converted, whatever the source
 * representation, and evolve and is_equal_with defer to QuantumChannel, so Choi adds only the CHOI
 * tag it passes to its base at construction.
 */
#include "QuantumInformation/Choi.h"

namespace Vexil3::QuantumInformation {

Choi::Choi(const QuantumChannel& other) : QuantumChannel(Representation::CHOI, other) {}

DensityMatrix Choi::evolve(const State& state) const { return _evolve(state); }

bool Choi::is_equal_with(const Choi& other) const { return QuantumChannel::is_equal_with(other); }

void Choi::from_kraus(const QuantumChannel& other) { _assign_converted(other); }

void Choi::from_superop(const QuantumChannel& other) { _assign_converted(other); }

void Choi::from_chi(const QuantumChannel& other) { _assign_converted(other); }

void Choi::from_ptm(const QuantumChannel& other) { _assign_converted(other); }

}  // namespace Vexil3::QuantumInformation
