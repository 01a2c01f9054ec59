#pragma once
// The U3 form of a one-qubit unitary, as the chip-instruction translation
// writes merged runs.

#include <Eigen/Core>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Vexil3 {

// U3(theta, phi, lambda) on `qubit` equal to u up to a global phase: u is
// scaled to determinant 1 by exp(-log(det)/2) (principal logarithm), then
// theta = 2 atan2(|u10|, |u00|), phi = arg(u11) + arg(u10),
// lambda = arg(u11) - arg(u10) of the scaled entries.
QGate make_u3_gate(size_t qubit, const Eigen::Matrix2cd& u);

}  // namespace Vexil3
