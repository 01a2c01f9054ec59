/*
 * Qubit-list helpers: a descending list of qubit numbers, an overlap test between two states'
 * lists, and the qubit count needed to address a number of amplitudes.
 */
#include "QuantumInformation/State.h"

#include <algorithm>
#include <bit>

namespace Vexil3::QuantumInformation {

std::vector<size_t> descending_qubits(size_t m) {
    std::vector<size_t> qubits(m);
    for (size_t k = 0; k < m; ++k) qubits[k] = m - 1 - k;
    return qubits;
}

bool State::shares_qubits_with(const State& other) const {
    return std::any_of(other.m_qubits.begin(), other.m_qubits.end(), [&](size_t q) {
        return std::find(m_qubits.begin(), m_qubits.end(), q) != m_qubits.end();
    });
}

// count 5 gives bit_width(4) = 3; counts 0 and 1 give 0.
size_t qubits_for(size_t count) { return count <= 1 ? 0 : static_cast<size_t>(std::bit_width(count - 1)); }

}  // namespace Vexil3::QuantumInformation
