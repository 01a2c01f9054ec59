/*
 * Runs the transpiler's passes over a circuit. The DAG overload does the work: it packs its
 * arguments into one TranspilationParameter and hands the same DAG to each pass in m_passes order,
 * and each pass edits it in place. The QCircuit and QProg overloads convert their input to a DAG,
 * call that overload, and then return the DAG or convert it back to a QProg.
 */
#include "Transpiler/Transpiler.h"

#include <utility>

namespace Vexil3 {

void Transpiler::transpile(DAGQCircuit& dag, std::vector<std::vector<int>> topology, std::string init_method,
                           std::string layout_method, std::string routing_method, std::string translation_method,
                           std::string optimization_method, std::string scheduling_method, int optimization_level,
                           std::vector<GateType> basic_gates) {
    // Built once per call, so every pass sees the same chip, methods, level and basis gates.
    const TranspilationParameter parameter(topology, init_method, layout_method, routing_method, translation_method,
                                           optimization_method, scheduling_method, optimization_level, basic_gates);
    // Passes run strictly in sequence; each sees the DAG as the previous pass left it.
    for (const TranspilationPass& pass : m_passes) pass.operate(dag, parameter);
}

DAGQCircuit Transpiler::transpile(const QCircuit& circuit, std::vector<std::vector<int>> topology,
                                  std::string init_method, std::string layout_method, std::string routing_method,
                                  std::string translation_method, std::string optimization_method,
                                  std::string scheduling_method, int optimization_level,
                                  std::vector<GateType> basic_gates) {
    DAGQCircuit dag(circuit);
    // The by-value arguments are not used after this call, so they are moved instead of copied
    // again.
    transpile(dag, std::move(topology), std::move(init_method), std::move(layout_method), std::move(routing_method),
              std::move(translation_method), std::move(optimization_method), std::move(scheduling_method),
              optimization_level, std::move(basic_gates));
    return dag;
}

QProg Transpiler::transpile(const QProg& prog, std::vector<std::vector<int>> topology, std::string init_method,
                            std::string layout_method, std::string routing_method, std::string translation_method,
                            std::string optimization_method, std::string scheduling_method, int optimization_level,
                            std::vector<GateType> basic_gates) {
    DAGQCircuit dag;
    // Converted with the same from_qprog flags that run_pipeline uses.
    dag.from_qprog(prog, false, false);
    transpile(dag, std::move(topology), std::move(init_method), std::move(layout_method), std::move(routing_method),
              std::move(translation_method), std::move(optimization_method), std::move(scheduling_method),
              optimization_level, std::move(basic_gates));
    // The result is read from the DAG only after every pass has run.
    return dag.to_qprog();
}

}  // namespace Vexil3
