#pragma once
// Gates by name, and the builders the name table uses.

#include <string>
#include <vector>

#include <Eigen/Core>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Vexil3 {

QGate make_I(size_t qubit);
QGate make_RX(size_t qubit, double angle);
QGate make_RY(size_t qubit, double angle);
QGate make_RZ(size_t qubit, double angle);

// The gate named `name` (case-sensitive) on `qubits` with `parameters`, read by
// position; an unknown name gives the identity on the first qubit.
QGate create_gate(const std::string& name, const std::vector<size_t>& qubits, std::vector<double> parameters);

// Whether `create_gate` knows the name.
bool is_known_gate_name(const std::string& name);

// The angles of a 2x2 unitary u = e^(i phase) RZ(phi) RY(theta) RZ(lambda):
// phase = arg(det)/2, phi = arg(u11) + arg(u10) - arg(det),
// theta = 2 atan2(|u10|, |u00|), lambda = arg(u11) - arg(u10); no angle is reduced.
struct ZyzAngles {
    double phase;
    double phi;
    double theta;
    double lambda;
};
ZyzAngles zyz_angles(const Eigen::Matrix2cd& u);

// One U4 gate on `qubit` whose matrix is `u`: parameters (alpha, beta, gamma, delta)
// = (phase, phi, theta, lambda) of zyz_angles(u). Every conversion of a 2x2
// unitary into a gate goes through here.
QGate make_u4_gate(size_t qubit, const Eigen::Matrix2cd& u);

// Whether a 2x2 unitary is the identity up to a global phase: |M01|, |M10| and
// |M00 - M11| / 2 all below 1e-12, so that leaving it out costs at most some 1e-12.
bool is_identity_up_to_phase(const Eigen::Matrix2cd& m);

}  // namespace Vexil3
