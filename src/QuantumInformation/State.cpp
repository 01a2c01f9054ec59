#include "QuantumInformation/State.h"

#include <bit>

namespace Vexil3::QuantumInformation {

std::vector<size_t> descending_qubits(size_t m) {
    std::vector<size_t> qubits(m);
    for (size_t k = 0; k < m; ++k) qubits[k] = m - 1 - k;
    return qubits;
}

size_t qubits_for(size_t count) { return count <= 1 ? 0 : static_cast<size_t>(std::bit_width(count - 1)); }

}  // namespace Vexil3::QuantumInformation
