#pragma once
// The interface shared by state vectors, density matrices and unitaries: the
// qubits a state describes, its ordering tag, and the operations through
// which channels and conversions read any state.

#include <complex>
#include <cstdint>
#include <vector>

#include "QuantumInformation/Matrix.h"

namespace Vexil3::QuantumInformation {

using ComplexMatrix = Matrix<std::complex<double>>;

class State {
public:
    // Q2Q1Q0: in a basis label the highest qubit stands leftmost, so bit q of
    // an index is the value of qubit q.
    enum SystemType : std::uint32_t { Q2Q1Q0 = 1 };

    enum Kind : int { DENSITY_MATRIX = 0, STATE_VECTOR = 1, UNITARY = 2 };

    virtual ~State() = default;

    virtual void repair_dim() = 0;
    virtual ComplexMatrix get_matrix() const = 0;
    virtual ComplexMatrix get_density_matrix() const = 0;
    virtual int get_state_kind() const = 0;

    const std::vector<size_t>& qubits() const { return m_qubits; }
    // Whether the two states describe a common qubit.
    bool shares_qubits_with(const State& other) const;
    SystemType system_type() const { return m_system_type; }

protected:
    State() = default;
    State(std::vector<size_t> qubits, SystemType system_type)
        : m_qubits(std::move(qubits)), m_system_type(system_type) {}

    std::vector<size_t> m_qubits;
    SystemType m_system_type = Q2Q1Q0;
};

// The qubit list m-1, ..., 1, 0.
std::vector<size_t> descending_qubits(size_t m);
// The number of qubits whose index space holds `count` entries: ceil(log2(count)).
size_t qubits_for(size_t count);

}  // namespace Vexil3::QuantumInformation
