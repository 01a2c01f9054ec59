/*
 * A QuantumChannel tagged with the PTM form. Its constructor converts any supported channel
 * through the base, and evolve and is_equal_with forward to the base. Each from_* method
 * overwrites the channel by converting its argument, whatever form that argument holds.
 */
#include "QuantumInformation/PTM.h"

namespace Vexil3::QuantumInformation {

PTM::PTM(const QuantumChannel& other) : QuantumChannel(Representation::PTM, other) {}

DensityMatrix PTM::evolve(const State& state) const { return _evolve(state); }

bool PTM::is_equal_with(const PTM& other) const { return QuantumChannel::is_equal_with(other); }

void PTM::from_kraus(const QuantumChannel& other) { _assign_converted(other); }

void PTM::from_choi(const QuantumChannel& other) { _assign_converted(other); }

void PTM::from_chi(const QuantumChannel& other) { _assign_converted(other); }

void PTM::from_superop(const QuantumChannel& other) { _assign_converted(other); }

}  // namespace Vexil3::QuantumInformation
