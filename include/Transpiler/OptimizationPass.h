#pragma once
// The optimisation pass: level 1 cancels adjacent equal CNOT pairs and fuses
// every run of one-qubit gates into one U4 gate; level 2 resynthesises
// two-qubit blocks until a sweep changes nothing. The other simplifications
// are offered for direct use.

#include <string>
#include <vector>

#include <Eigen/Core>

#include "Transpiler/TranspilationPass.h"

namespace Vexil3 {

class OptimizationPass : public TranspilationPass {
public:
    // The instance named exactly "pre" runs before layout; any other name
    // makes the "post" instance.
    OptimizationPass(const std::string& name, int option);

    // By the parameter's level: 0 nothing, 1 remove_cx then merge_q1_gate,
    // 2 block resynthesis until a sweep changes nothing; other levels throw.
    void operate(DAGQCircuit& dag, const TranspilationParameter& param) const override;
    // Always throws: the pass works on DAGs only.
    DAGQCircuit operate(const QCircuit& circuit, const TranspilationParameter& param) const override;

    // Pair cancellation along runs: equal consecutive CNOT (H) nodes cancel
    // two by two; an odd group keeps its first node.
    void remove_cx(DAGQCircuit& dag) const;
    void remove_h(DAGQCircuit& dag) const;
    // Consecutive rotations of one kind on one qubit become the first, with
    // the summed angle (a daggered rotation counts with its negative angle).
    void merge_rx(DAGQCircuit& dag) const;
    void merge_ry(DAGQCircuit& dag) const;
    void merge_rz(DAGQCircuit& dag) const;

    // Every run of one-qubit gates on a qubit becomes one U4 gate (left out
    // when the identity up to a phase); measurements, barriers, echoes and
    // idles end a run and stay. The node list is rebuilt without edges; a
    // failure leaves the DAG as it was.
    void merge_q1_gate(DAGQCircuit& dag) const;
    // The same on a list, qubits up to max_qubit; every run flushed yields a
    // U4 gate, an identity product included.
    std::vector<QGate> merge_q1_gate(const std::vector<QGate>& gates, size_t max_qubit) const;

    // One sweep of two-qubit block resynthesis; true when a block was replaced.
    bool unitary_synthesis(DAGQCircuit& dag) const;
    // Every ORACLE gate through the two-qubit decomposer; no edges built.
    void decompose_oracle(DAGQCircuit& dag) const;

    // Whether the gates of the two nodes commute up to a global phase.
    bool check_commutation(const DAGQCircuit& dag, int first, int second, int unused) const;
    // Cancels equal self-inverse gates across chains of commuting gates; true
    // when nodes were removed (the edges are then rebuilt).
    bool commutation_cancel(DAGQCircuit& dag) const;

    bool pre_pass;

private:
    void remove_pairs(DAGQCircuit& dag, GateType kind, size_t key_length) const;
    void merge_rotation(DAGQCircuit& dag, GateType kind) const;
};

// "<name><node>qubit_wire<qubit>"
std::string block_index_map_key(const std::string& name, int node, int qubit);
// "<name>q<q0>q<q1>...,<group>,<partner_group>"
std::string cancellation_map_key(const QGate& gate, int unused, int group, int partner_group);

// Resynthesises block `index` into circuits[index] and sets flags[index] when
// it holds two or more two-qubit gates.
void task(const DAGQCircuit& dag, const Block2q& block, int index, std::vector<QCircuit>& circuits,
          std::vector<char>& flags);
// Whether u is a Kronecker product a (x) b of 2x2 unitaries (one singular
// value of its realignment above 1e-13).
bool is_tensor_product(const Eigen::Matrix4cd& u);
// u ~ a (x) b, a on the high index bit; b has determinant 1.
void decomposeTensorProduct(const Eigen::Matrix4cd& u, Eigen::Matrix2cd& a, Eigen::Matrix2cd& b);

}  // namespace Vexil3
