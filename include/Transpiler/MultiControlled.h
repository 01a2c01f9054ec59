#pragma once
// Multi-controlled one-qubit operations as one- and two-qubit gates, without
// ancillas: the Clifford+T Toffoli, X under three controls, X under k
// controls with borrowed qubits, and the constructions of X, a phase, a
// rotation and any one-qubit unitary under any number of controls.
//
// Every result multiplied out is exactly the controlled operation, phase
// included; borrowed qubits may hold any state and are returned to it.

#include <vector>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Vexil3 {

// A new gate of `type` on `target` with the angles, no controls, not daggered.
QGate single_gate(GateType type, size_t target, const std::vector<double>& angles = {});

// Every gate's dagger flag toggled and the order reversed: the inverse list.
void invert_gates(std::vector<QGate>& gates);

// X on t under a and b, in 15 gates (6 CNOT).
std::vector<QGate> toffoli_gates(size_t a, size_t b, size_t t);
// X on qubits[3] under qubits[0..2], in 31 gates (14 CNOT).
QCircuit c3x_circuit(const std::vector<size_t>& qubits);
// X on target under k controls; from k = 4 on it borrows the first k - 2
// qubits of `borrowed`. Refuses a count that differs from the control list.
QCircuit mcx_circuit(size_t k, const std::vector<size_t>& controls, const std::vector<size_t>& borrowed,
                     size_t target);

// X on target under controls; inverted when `gate` is daggered.
std::vector<QGate> mcx_decomposition(const QGate& gate, const std::vector<size_t>& controls, size_t target);
// P(gate's first parameter) on target under controls; inverted when daggered.
std::vector<QGate> mcp_decomposition(const QGate& gate, const std::vector<size_t>& controls, size_t target);
// The RX, RY or RZ rotation of `gate` on target under `count` controls; with
// fewer than two, `gate` itself. The dagger flag is not read.
std::vector<QGate> mcr_decomposition(const QGate& gate, int count, const std::vector<size_t>& controls,
                                     size_t target);
// The gate's 2x2 unitary on target under controls, through its Z-Y-Z angles;
// inverted when daggered.
std::vector<QGate> mcu_decomposition(const QGate& gate, const std::vector<size_t>& controls, size_t target);

}  // namespace Vexil3
