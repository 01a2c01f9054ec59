/*
 * Sets a DAG's initial layout from a SABRE pre-layout search on the chip, unless a layout already
 * exists or the chip has no vertices; the circuit overload only builds the DAG.
 */
#include "Transpiler/LayoutPass.h"

#include "Transpiler/SabrePreLayout.h"

namespace Vexil3 {

void LayoutPass::operate(DAGQCircuit& dag, const TranspilationParameter& param) const {
    if (!dag.m_init_mapping.empty() || param.chip.m_vertices.empty()) return;
    SabrePreLayout search(param.chip, 1, false);
    Layout layout = search.run(dag);
    if (!layout.empty()) dag.m_is_mapped = true;
    dag.m_init_mapping = std::move(layout);
}

DAGQCircuit LayoutPass::operate(const QCircuit& circuit, const TranspilationParameter& /*param*/) const {
    return DAGQCircuit(circuit);
}

}  // namespace Vexil3
