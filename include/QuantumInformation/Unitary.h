#pragma once
// The unitary matrix of a circuit: simulated column by column (qubit q on
// bit q of the index), or formed as a product of gate matrices over an
// ordered qubit list (the first listed qubit the most significant bit).

#include <complex>
#include <vector>

#include <Eigen/Core>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"
#include "QuantumInformation/State.h"

namespace Vexil3::QuantumInformation {

class Unitary : public SquareMatrix<std::complex<double>>, public State {
public:
    using Amplitudes = std::vector<std::complex<double>>;

    // Column j is the circuit run from basis state j, over qubits 0..max used.
    Unitary(const QCircuit& circuit, SystemType system_type);
    Unitary(std::vector<size_t> all_qbits_with_order, const QGate& gate, SystemType system_type);
    Unitary(std::vector<size_t> all_qbits_with_order, const QCircuit& circuit, SystemType system_type);

    void repair_dim() override {}
    ComplexMatrix get_matrix() const override { return *this; }
    ComplexMatrix get_density_matrix() const override { return ComplexMatrix(); }
    int get_state_kind() const override { return UNITARY; }

    Eigen::MatrixXcd to_eigen() const { return dense_copy(); }
    bool operator==(const Unitary& other) const { return ComplexMatrix::operator==(other); }

    // Runs `prog` from the basis vector `in` and leaves the final state in `out`.
    static void evolve_cols(QProg& prog, const Amplitudes& in, Amplitudes& out);
    static ComplexMatrix from_gate(std::vector<size_t>& all_qbits_with_order, const QGate& gate, SystemType);
    static ComplexMatrix from_circuit(std::vector<size_t>& all_qbits_with_order, const QCircuit& circuit, SystemType);
    // The gate's raw matrix (no controls, no dagger), status IDENTITY.
    static ComplexMatrix matrix_from_gate(const QGate& gate);
    static ComplexMatrix toffoli_matrix();
    static size_t get_circuit_max_qbit_idx(const QCircuit& circuit);
};

// matrix <- U matrix for the circuit's unitary U, applied gate by gate to
// every column at once: the column-major buffer is one state whose low bits
// index a row. The row count is a power of two no smaller than
// circuit_dimension(circuit).
void apply_to_columns(const QCircuit& circuit, Eigen::MatrixXcd& matrix);
// amplitudes <- U amplitudes, gate by gate, for the `count` amplitudes (a
// power of two no smaller than circuit_dimension(circuit)) at `amplitudes`.
void apply_to_amplitudes(const QCircuit& circuit, std::complex<double>* amplitudes, size_t count);
// out <- U in for the `count` amplitudes at `in`, gate by gate through the
// flat gate list; `in` and `out` may be the same buffer.
void evolve_amplitudes(const std::vector<QGate>& gates, const std::complex<double>* in, std::complex<double>* out,
                       size_t count);
// 2^(largest qubit of the circuit + 1), or 1 for a circuit without qubits.
size_t circuit_dimension(const QCircuit& circuit);

}  // namespace Vexil3::QuantumInformation
