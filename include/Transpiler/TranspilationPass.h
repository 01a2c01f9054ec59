#pragma once
// The pass framework: the parameter every pass receives and the base class of
// all transpiler passes.

#include <string>
#include <vector>

#include "Core/QuantumCircuit/GateType.h"
#include "Core/QuantumCircuit/QCircuit.h"
#include "Transpiler/DAG.h"
#include "Transpiler/DAGQCircuit.h"

namespace Vexil3 {

// What one transpile run hands to every pass: the chip graph, the method
// name of each stage, the optimisation level and the basic gate kinds.
struct TranspilationParameter {
    // For a non-empty topology the chip graph's distances, neighbour lists
    // and largest component are filled; an empty topology gives an empty graph.
    TranspilationParameter(const std::vector<std::vector<int>>& topology, const std::string& init_method,
                           const std::string& layout_method, const std::string& routing_method,
                           const std::string& translation_method, const std::string& optimization_method,
                           const std::string& scheduling_method, int optimization_level,
                           const std::vector<GateType>& basic_gates);

    DAG chip;
    std::string init_method;
    std::string layout_method;
    std::string routing_method;  // "lookahead", "decay", otherwise the basic heuristic
    std::string translation_method;
    std::string optimization_method;
    std::string scheduling_method;
    int optimization_level;
    std::vector<GateType> basic_gates;
};

// A transpiler pass. Passes are shared, stateless objects: `operate` is const
// and may run on different DAGs from different threads.
class TranspilationPass {
public:
    // `name` selects a variant of the pass ("default", "pre", "post");
    // `option` is an integer no pass reads.
    TranspilationPass(const std::string& name, int option) : m_name(name), m_option(option) {}
    virtual ~TranspilationPass() = default;

    // Transforms the DAG in place.
    virtual void operate(DAGQCircuit& dag, const TranspilationParameter& param) const = 0;
    // The pass applied to a circuit, as a new DAG.
    virtual DAGQCircuit operate(const QCircuit& circuit, const TranspilationParameter& param) const = 0;

    const std::string& name() const { return m_name; }
    int option() const { return m_option; }

protected:
    TranspilationPass(const TranspilationPass&) = default;
    TranspilationPass& operator=(const TranspilationPass&) = default;

    std::string m_name;
    int m_option;
};

}  // namespace Vexil3
