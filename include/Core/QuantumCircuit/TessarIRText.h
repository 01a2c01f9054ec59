#pragma once
// Pieces of TessarIR text shared by the gate, circuit and program writers.

#include <cstddef>
#include <string>
#include <vector>

namespace Vexil3 {

// "q[a],q[b],..." in list order; raises max_qubit to the largest index.
std::string ir_qubit_list(const std::vector<size_t>& qubits, size_t& max_qubit);

// The header lines "QINIT <max_qubit + 1>" and "CREG <max_cbit + 1>".
std::string ir_header(size_t max_qubit, size_t max_cbit);

}  // namespace Vexil3
