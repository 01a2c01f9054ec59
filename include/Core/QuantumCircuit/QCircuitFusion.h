#pragma once
// Gate fusion: rewrites a circuit or program into fewer, larger gates with the
// same action. Within every run of gates between measurements, Kraus
// operations and non-unitary gates, a neighbour scan first merges gates that
// can be moved next to each other on one and then on two qubits; a cost
// search then cuts the run into consecutive blocks of at most five qubits.
// Each block of two or more gates becomes one U4 gate (one qubit) or one
// ORACLE gate that acts exactly as its gates do.

#include <array>
#include <complex>
#include <vector>

#include <Eigen/Core>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Vexil3 {

class QCircuit;
class QProg;

class OCircuitFusion {
public:
    using FlatMatrix = std::vector<std::complex<double>>;

    // Base cost 1.8 and no table entry set.
    OCircuitFusion();

    // Both rewrite in place; a failure leaves the object as it was.
    void fusion(QCircuit& circuit);
    void fusion(QProg& prog);
    // The cost search alone, on every run of the flattened program.
    void multi_bit_gate_fusion(QProg& prog);

    // ---- cost search ---------------------------------------------------------
    // Cuts `gates` into blocks of least total cost and fuses every block of two
    // or more gates; true when a block was chosen.
    bool aggreate(std::vector<QGate>& gates, std::vector<size_t>& qubits) const;
    // The fused gate of the gates at `block` replaces the gate at `index`; the
    // other gates of the block become GATE_NOP.
    void append_fusion_gate(std::vector<QGate>& gates, int index, std::vector<size_t>& block,
                            std::vector<size_t>& qubits) const;
    // The cost of a block on the distinct qubits of gates a..b.
    double distance_cost(const std::vector<QGate>& gates, int a, int b) const;
    // The cost of a block on n qubits.
    double block_cost(size_t n) const;
    void add_optimize_qubits(std::vector<size_t>& list, const QGate& gate) const;

    // ---- neighbour scan ------------------------------------------------------
    // Whether a gate met by a scan does not join the block; gates that leave
    // the open qubits close the ones they touch.
    bool exclude_escaped_qubits(std::vector<size_t>& open, const QGate& gate) const;
    // One scan pass over a run of gates for seeds of k qubits.
    void neighbour_fusion(std::vector<QGate>& run, size_t k) const;

    // ---- fused block unitaries -----------------------------------------------
    static FlatMatrix flatten_matrix(const Eigen::MatrixXcd& m);
    // Gates already on local qubits 0..e-1; U4 when e = 1, else ORACLE.
    QGate generate_operation_internal(const std::vector<QGate>& gates, const std::vector<size_t>& local_qubits,
                                      std::vector<size_t>& qubits) const;
    QGate generate_oracle_gate(const std::vector<QGate>& gates, const std::vector<size_t>& local_qubits,
                               std::vector<size_t>& qubits) const;
    // The fused gate of `gates` (program order), on their own qubits.
    QGate generate_operation1(std::vector<QGate>& gates, std::vector<size_t>& qubits) const;
    // The fused gate of the program's gates at `positions`, taken in program order.
    QGate generate_block_gate(QProg& prog, const std::vector<size_t>& positions, std::vector<size_t>& qubits) const;

    // ---- program editing -----------------------------------------------------
    void insert_gate(QProg& prog, size_t index, const QGate& gate) const;
    void erase_operation(QProg& prog, size_t index) const;
    QGate& gate_node_ref(QProg& prog, size_t index) const;

    // [0]: the base cost; [n]: the cost of a block on n qubits, <= 0 for the default.
    std::array<double, 65> m_cost_table{};
};

// A gate that fusion keeps in place: measurement markers and the projectors
// P0, P1, P00, P11, which are not unitary.
bool is_fusion_barrier(const QGate& gate);

// Marks both cached lists of a program stale, to be rebuilt from its first
// operation on the next query.
void mark_caches_stale(QProg& prog);

}  // namespace Vexil3
