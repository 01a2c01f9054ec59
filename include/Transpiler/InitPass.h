#pragma once
// The first pass of a transpile run: every gate on three or more qubits is
// unrolled into gates on one or two qubits; narrower gates and barriers stay,
// and an ECHO or IDLE widened by controls keeps only its target.

#include "Transpiler/TranspilationPass.h"

namespace Vexil3 {

class InitPass : public TranspilationPass {
public:
    InitPass(const std::string& name, int option) : TranspilationPass(name, option) {}

    // unroll_quantum_circuit on the DAG; `param` is not read.
    void operate(DAGQCircuit& dag, const TranspilationParameter& param) const override;
    // The DAG (nodes, no edges) of the unrolled circuit.
    DAGQCircuit operate(const QCircuit& circuit, const TranspilationParameter& param) const override;

    // Wide gates through the multi-controlled constructions, the Shannon
    // decomposition or the two-qubit decomposer; the DAG is rewritten once at
    // the end, renumbered from 0 and its edges rebuilt. A failure leaves it as
    // it was.
    void unroll_quantum_circuit(DAGQCircuit& dag) const;
    // Wide gates through the linear-depth decomposition, except an
    // uncontrolled TOFFOLI (15 gates), ORACLE (Shannon decomposition of its
    // full matrix), and ECHO and IDLE (the gate without its controls). The
    // result keeps the circuit's other attributes.
    QCircuit unroll_quantum_circuit(const QCircuit& circuit) const;
};

// The gates that replace one gate on three or more qubits in the DAG form.
std::vector<QGate> unroll_wide_gate(const QGate& gate);

// Replaces the DAG's nodes by their translations into CU, CZ, CP, ORACLE,
// CNOT, TOFFOLI, H, I, RX, RY, RZ, U1, U2, U3, U4, X, X1, Y, Y1, Z, Z1, S, P,
// T, Measure and BARRIER, in circuit order, indices from 0 and no edges. A
// translated gate keeps its source's controls (with a phase gate on the
// controls wherever the chain is exact only up to a phase) and dagger.
// Ten worker threads from 2001 gates on. A failure leaves the DAG unchanged.
void pre_handle(DAGQCircuit& dag);

}  // namespace Vexil3
