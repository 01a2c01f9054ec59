#pragma once
// The first pass of a transpile run: every gate on three or more qubits is
// unrolled into gates on one or two qubits; narrower gates and barriers stay.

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
    // uncontrolled TOFFOLI (15 gates) and ORACLE (Shannon decomposition of its
    // full matrix). The result keeps the circuit's other attributes.
    QCircuit unroll_quantum_circuit(const QCircuit& circuit) const;
};

// The gates that replace one gate on three or more qubits in the DAG form.
std::vector<QGate> unroll_wide_gate(const QGate& gate);

}  // namespace Vexil3
