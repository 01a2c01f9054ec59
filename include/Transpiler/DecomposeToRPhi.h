#pragma once
// Conversion of X, X1, RZ and CZ gates into the native RPHI/CZ form of a chip
// that realises Z rotations by shifting each qubit's phase reference.

#include <map>
#include <utility>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Vexil3 {

// Per qubit pair (smaller index first): the two phase corrections that follow a CZ.
using CompensationMap = std::map<std::pair<size_t, size_t>, std::pair<double, double>>;

// X and X1 become RPHI(pi) and RPHI(pi/2) about the qubit's current phase;
// RZ(theta) lowers the phase by theta and yields a placeholder I gate on
// qubit 0 that callers discard; CZ is copied and, when `compensate`, lowers
// the phase of the pair's smaller qubit by the first correction and of the
// larger by the second, whatever the gate's qubit order ("invaild compensate
// qubit pair {}, {}", qubits in gate order, for a pair without an entry).
// Any other kind fails with "decompose_to_RPhi: Not case {}". `phases` must
// cover every qubit.
QGate decompose_to_RPhi(const QGate& gate, std::vector<double>& phases, const CompensationMap& compensation,
                        const bool& compensate);

}  // namespace Vexil3
