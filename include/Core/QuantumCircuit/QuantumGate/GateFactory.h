#pragma once
// Gates by name, and the builders the name table uses.

#include <string>
#include <vector>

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

}  // namespace Vexil3
