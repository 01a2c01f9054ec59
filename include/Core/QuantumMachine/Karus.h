#pragma once
// A Kraus-channel operation: operators acting on a list of qubits.

#include <complex>
#include <vector>

namespace Vexil3 {

class Karus {
public:
    using Operator = std::vector<std::complex<double>>;  // row-major 2^k x 2^k for k qubits

    Karus(const std::vector<size_t>& qubits, const std::vector<Operator>& karus_matrices)
        : m_qubits(qubits), m_karus_matrices(karus_matrices) {}

    std::vector<size_t> qubits() const { return m_qubits; }
    const std::vector<Operator>& karus_matrices() const { return m_karus_matrices; }

    std::vector<size_t> m_qubits;
    std::vector<Operator> m_karus_matrices;
};

}  // namespace Vexil3
