/*
 * Small builders that translation rules call to emit gates, plus two readers that index a gate's
 * qubits and parameters without copying them.
 */
#pragma once
// The plain gates the translation rules emit: one target or a target pair,
// no controls, no dagger, built through the checked gate implementation.

#include <numbers>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Vexil3::emit {

// Angle constants shared by the translation rules; they are exact fractions of std::numbers::pi.
inline constexpr double kPi = std::numbers::pi;
inline constexpr double kHalfPi = kPi / 2;
inline constexpr double kQuarterPi = kPi / 4;

// The controls list is always empty. Multi-qubit gates put every qubit in the targets, and
// parameters default to none for fixed gates such as H, S, X, X1, CNOT and CZ.
inline QGate plain(GateType type, std::vector<size_t> targets, std::vector<double> parameters = {}) {
    return QGateImplementation::getInstance().implement(type, targets, {}, parameters);
}

inline QGate RX(size_t q, double theta) { return plain(Vexil3::RX, {q}, {theta}); }
inline QGate RY(size_t q, double theta) { return plain(Vexil3::RY, {q}, {theta}); }
inline QGate RZ(size_t q, double theta) { return plain(Vexil3::RZ, {q}, {theta}); }
// U1 and P are built separately with the same single angle, so a rule can emit whichever kind its
// target set names.
inline QGate U1(size_t q, double lambda) { return plain(Vexil3::U1, {q}, {lambda}); }
inline QGate P(size_t q, double lambda) { return plain(Vexil3::P, {q}, {lambda}); }
inline QGate U3(size_t q, double theta, double phi, double lambda) {
    return plain(Vexil3::U3, {q}, {theta, phi, lambda});
}
inline QGate RPHI(size_t q, double theta, double phi) { return plain(Vexil3::RPHI, {q}, {theta, phi}); }
inline QGate H(size_t q) { return plain(Vexil3::H, {q}); }
inline QGate S(size_t q) { return plain(Vexil3::S, {q}); }
inline QGate X(size_t q) { return plain(Vexil3::X, {q}); }
inline QGate X1(size_t q) { return plain(Vexil3::X1, {q}); }
// The control is stored as the first target, not as a control. qubit_at therefore returns it at
// index 0, because m_controls is empty.
inline QGate CNOT(size_t control, size_t target) { return plain(Vexil3::CNOT, {control, target}); }
inline QGate CZ(size_t a, size_t b) { return plain(Vexil3::CZ, {a, b}); }
// Like CNOT, both qubits go into the targets with the control first, and lambda is the only
// parameter.
inline QGate CP(size_t control, size_t target, double lambda) { return plain(Vexil3::CP, {control, target}, {lambda}); }

// Entry k of `qubits()` (controls first, then targets), read in place.
inline size_t qubit_at(const QGate& gate, size_t k) {
    // Controls are indexed first, then targets. For controls {4} and targets {1, 2}, k = 0 gives 4
    // and k = 2 gives 2. An index past the end throws from at(), and m_controls[k] is reached only
    // when k is below its size.
    const size_t controls = gate.m_controls.size();
    return k < controls ? gate.m_controls[k] : gate.m_targets.at(k - controls);
}
// Throws std::out_of_range when the gate has fewer than k+1 parameters.
inline double parameter(const QGate& gate, size_t k) { return gate.m_parameters.at(k); }

}  // namespace Vexil3::emit
