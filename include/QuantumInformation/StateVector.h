#pragma once
// A pure state: a column vector of 2^n amplitudes over a list of qubits.

#include <complex>
#include <map>
#include <span>
#include <vector>

#include <Eigen/Core>

#include "QuantumInformation/State.h"

namespace Vexil3 {
class QCircuit;
}

namespace Vexil3::QuantumInformation {

class StateVector : public ComplexMatrix, public State {
public:
    using Amplitude = std::complex<double>;

    StateVector();                  // |0> on qubit 0
    explicit StateVector(size_t n); // |0...0> on qubits n-1..0
    StateVector(std::vector<size_t> qubits, SystemType system_type);
    StateVector(std::vector<size_t> qubits, std::map<size_t, Amplitude> amps, SystemType system_type);
    StateVector(std::vector<size_t> qubits, std::vector<Amplitude> amps, SystemType system_type);
    // Sized to the smallest register that holds every entry, then normalised.
    explicit StateVector(std::map<size_t, Amplitude> amps);
    explicit StateVector(std::vector<Amplitude> amps);
    // The same, read from the caller's buffer.
    explicit StateVector(std::span<const Amplitude> amps);
    explicit StateVector(Eigen::VectorXcd amps);

    void repair_dim() override;
    ComplexMatrix get_matrix() const override { return *this; }
    ComplexMatrix get_density_matrix() const override;
    int get_state_kind() const override { return STATE_VECTOR; }

    Amplitude purity() const;
    bool is_valid() const;
    StateVector& update_by_normalize();
    StateVector normalize() const;
    // psi <- U psi for the unitary of the circuit, whose qubits must fit the state.
    StateVector& update_by_evolve(const QCircuit& circuit);
    StateVector evolve(const QCircuit& circuit) const;
    // This state (high part of the index) tensored with a state on other qubits.
    StateVector tensor_on_left(const StateVector& other) const;
    bool is_equal_with(const StateVector& other) const;
    Amplitude at(size_t idx) const { return ComplexMatrix::at(idx, 0); }
    using ComplexMatrix::at;

private:
    struct Zeros {};
    StateVector(std::vector<size_t> qubits, SystemType system_type, Zeros);  // all amplitudes zero
    // The qubits and system type of `state` over the amplitudes in `column`.
    StateVector(const State& state, ComplexMatrix::Dense column);
    // Refuses a circuit whose dimension is not this state's.
    void check_evolvable(const QCircuit& circuit) const;
};

}  // namespace Vexil3::QuantumInformation
