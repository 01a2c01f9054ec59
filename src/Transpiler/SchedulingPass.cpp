/*
 * A scheduling pass that leaves a DAG unchanged and, given a circuit, only builds its DAG.
 */
#include "Transpiler/SchedulingPass.h"

namespace Vexil3 {

void SchedulingPass::operate(DAGQCircuit& /*dag*/, const TranspilationParameter& /*param*/) const {}

DAGQCircuit SchedulingPass::operate(const QCircuit& circuit, const TranspilationParameter& /*param*/) const {
    return DAGQCircuit(circuit);
}

}  // namespace Vexil3
