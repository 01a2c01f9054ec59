/*
 * A QuantumChannel tagged with the superoperator representation and converted from another channel
 * on construction. Evolution, equality and every from_* method hand their work to the
 * QuantumChannel base.
 */
#include "QuantumInformation/SuperOp.h"

namespace Vexil3::QuantumInformation {

SuperOp::SuperOp(const QuantumChannel& other) : QuantumChannel(Representation::SUPEROP, other) {}

DensityMatrix SuperOp::evolve(const State& state) const { return _evolve(state); }

bool SuperOp::is_equal_with(const SuperOp& other) const { return QuantumChannel::is_equal_with(other); }

void SuperOp::from_kraus(const QuantumChannel& other) { _assign_converted(other); }

void SuperOp::from_choi(const QuantumChannel& other) { _assign_converted(other); }

void SuperOp::from_chi(const QuantumChannel& other) { _assign_converted(other); }

void SuperOp::from_ptm(const QuantumChannel& other) { _assign_converted(other); }

}  // namespace Vexil3::QuantumInformation
