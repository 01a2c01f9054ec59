#pragma once
// The layout stage: gives a circuit without a mapping the initial layout in
// which every two-qubit gate already sits on a chip edge, when one exists.

#include "Transpiler/TranspilationPass.h"

namespace Vexil3 {

class LayoutPass : public TranspilationPass {
public:
    LayoutPass(const std::string& name, int option) : TranspilationPass(name, option) {}

    // A DAG that already has a mapping, or an empty chip, is left as it is.
    // Otherwise the embedding found becomes the initial mapping and the DAG
    // is marked mapped; when none is found the mapping stays empty.
    void operate(DAGQCircuit& dag, const TranspilationParameter& param) const override;
    // The circuit's DAG, no layout applied.
    DAGQCircuit operate(const QCircuit& circuit, const TranspilationParameter& param) const override;
};

}  // namespace Vexil3
