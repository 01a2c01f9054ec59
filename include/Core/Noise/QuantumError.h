#pragma once
// One noise channel acting on the qubits of a gate after the gate, given
// either by its Kraus operators or by Pauli strings with their weights.

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/Noise/NoiseUtils.h"
#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumMachine/Karus.h"

namespace Vexil3 {

enum class NoiseOpType : int {
    KARUS_MATRICES = 1,  // applied through the Kraus list
    PAULI_STRINGS = 2,   // applied as a drawn circuit of Pauli gates
};

class QuantumError {
public:
    using KarusList = NoiseUtils::KarusList;
    using PauliMap = NoiseUtils::PauliMap;

    QuantumError() = default;
    // A Kraus-kind error on one qubit (2 x 2 operators) or two (4 x 4).
    explicit QuantumError(const KarusList& karus);
    // A Pauli-kind error; the qubit count is the length of the first key.
    explicit QuantumError(const PauliMap& ops);

    void set_karus_matrices(const KarusList& karus) { m_karus_matrices = karus; }

    // The two-qubit error of this error on the first qubit and other on the second.
    QuantumError tensor(const QuantumError& other) const;
    void tensor_inplace();
    // This error first, then other. Both combine as Kraus operators (a Pauli
    // string P of weight w counts as sqrt(w) P), so the result is of the Kraus kind.
    QuantumError expand(const QuantumError& other) const;
    // Other first, then this error; combined as `expand` does.
    QuantumError compose(const QuantumError& other) const;
    void expand_inplace();
    void compose_inplace();

    // One circuit of Pauli gates drawn by weight; a one-qubit error given two
    // qubits acts on each of them independently.
    QCircuit error_circuit(const std::vector<size_t>& qubits) const;
    Karus error_karus(const std::vector<size_t>& qubits) const { return Karus(qubits, m_karus_matrices); }

    // Refuses a Kraus-kind error whose operators do not act on exactly
    // `gate_qubits` qubits, as it would follow a gate of `type` on that many.
    void check_fits_gate(GateType type, size_t gate_qubits) const;

    KarusList one_qubit_karus_matrices() const { return m_karus_matrices; }
    KarusList two_qubit_karus_matrices() const;

    size_t qubit_num() const { return m_qubit_num; }
    NoiseOpType noise_type() const { return m_noise_type; }
    const KarusList& karus_matrices() const { return m_karus_matrices; }
    const PauliMap& error_ops() const { return m_error_ops; }

    size_t m_qubit_num = 1;
    NoiseOpType m_noise_type = NoiseOpType::KARUS_MATRICES;
    KarusList m_karus_matrices;
    PauliMap m_error_ops;

private:
    const PauliMap& candidate_ops(const std::vector<size_t>& qubits, PauliMap& tensored) const;
    void compose_with_itself();
};

// The engine behind the draws of `error_circuit`: the stream "noise" of the
// simulation engines, reseeded by set_simulation_seed.
std::mt19937_64& noise_random_engine();

QuantumError pauli_x_error(double p);
QuantumError pauli_y_error(double p);
QuantumError pauli_z_error(double p);
// Each Pauli flip with probability p/4.
QuantumError depolarizing_error(double p);
QuantumError amplitude_damping_error(double gamma);
QuantumError phase_damping_error(double lambda);
// Amplitude damping over time t with relaxation T1, then dephasing to reach T2.
QuantumError decoherence_error(double T1, double T2, double t);

}  // namespace Vexil3
