/*
 * Every conversion entry point forwards to the one shared _assign_converted, whatever
 * representation the source holds, and evolution and equality defer to QuantumChannel, so the
 * class itself only supplies the CHI tag at construction.
 */
#include "QuantumInformation/Chi.h"

namespace Vexil3::QuantumInformation {

Chi::Chi(const QuantumChannel& other) : QuantumChannel(Representation::CHI, other) {}

DensityMatrix Chi::evolve(const State& state) const { return _evolve(state); }

bool Chi::is_equal_with(const Chi& other) const { return QuantumChannel::is_equal_with(other); }

void Chi::from_kraus(const QuantumChannel& other) { _assign_converted(other); }

void Chi::from_choi(const QuantumChannel& other) { _assign_converted(other); }

void Chi::from_superop(const QuantumChannel& other) { _assign_converted(other); }

void Chi::from_ptm(const QuantumChannel& other) { _assign_converted(other); }

}  // namespace Vexil3::QuantumInformation
