#pragma once
// Which quantum errors follow which gates (by gate type and qubits), and
// which read-out errors apply to the measurement of which qubit.
//
// An error registered without qubits applies to every qubit (one-qubit
// types) or every pair (two-qubit types); the tuples mark that with -1.

#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "Core/Noise/QuantumError.h"
#include "Core/QuantumCircuit/GateType.h"

namespace Vexil3 {

class NoiseModel {
public:
    using ReadOutMatrix = std::vector<std::vector<double>>;

    bool is_enabled() const;

    // Registers the error for the type on the qubits (empty: all). The error
    // reaches every qubit registered for the type so far.
    void add_quantum_error(const QuantumError& error, GateType type, std::vector<size_t> qubits);
    void add_quantum_error(const QuantumError& error, std::vector<GateType> types, std::vector<size_t> qubits);
    void add_all_qubit_quantum_error(const QuantumError& error, GateType type);
    void add_all_qubit_quantum_error(const QuantumError& error, std::vector<GateType> types);

    void set_single_gate_error(GateType type, const QuantumError& error, const std::vector<size_t>& qubits);
    void set_double_gate_error(GateType type, const QuantumError& error, const std::vector<size_t>& qubits);
    void update_error_tuple(GateType type, int qubit, const QuantumError& error);
    void update_error_tuple(GateType type, int qubit0, int qubit1, const QuantumError& error);

    // probs: row r holds the probabilities of reporting 0 and 1 for outcome r.
    void add_read_out_error(const ReadOutMatrix& probs, int qubit);
    void add_all_qubit_read_out_error(const ReadOutMatrix& probs);
    // The read-out matrix of the qubit, else the one for every qubit, else none.
    std::optional<ReadOutMatrix> read_out_error(size_t qubit) const;

    // `qubits` is a gate's qubit list: its controls, then its targets.
    bool check(GateType type, std::vector<size_t> qubits) const;
    std::vector<QuantumError> get_quantum_error(GateType type, const std::vector<size_t>& qubits) const;

    std::map<GateType, std::vector<size_t>> m_single_gate_qubits;
    std::map<GateType, std::vector<size_t>> m_double_gate_qubits;
    std::map<int, ReadOutMatrix> m_read_out_errors;
    std::vector<std::tuple<GateType, int, std::vector<QuantumError>>> m_single_error_tuples;
    std::vector<std::tuple<GateType, int, int, std::vector<QuantumError>>> m_double_error_tuples;
};

}  // namespace Vexil3
