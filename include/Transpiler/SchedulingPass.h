#pragma once
// The scheduling stage: it leaves the circuit as it is.

#include "Transpiler/TranspilationPass.h"

namespace Vexil3 {

class SchedulingPass : public TranspilationPass {
public:
    SchedulingPass(const std::string& name, int option) : TranspilationPass(name, option) {}

    void operate(DAGQCircuit& dag, const TranspilationParameter& param) const override;
    // The circuit's gates in order, without edges.
    DAGQCircuit operate(const QCircuit& circuit, const TranspilationParameter& param) const override;
};

}  // namespace Vexil3
