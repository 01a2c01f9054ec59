#pragma once
// The transpiler driver: runs an ordered list of passes over a circuit DAG,
// a circuit or a program with one shared parameter.

#include <functional>
#include <string>
#include <vector>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Transpiler/DAGQCircuit.h"
#include "Transpiler/TranspilationPass.h"

namespace Vexil3 {

class Transpiler {
public:
    using PassList = std::vector<std::reference_wrapper<TranspilationPass>>;

    // The passes are referenced, not owned: they must outlive the transpiler.
    explicit Transpiler(const PassList& passes) : m_passes(passes) {}

    // Builds the parameter from the arguments and runs every pass on the DAG
    // in order. A pass's error passes through; the DAG then holds what the
    // earlier passes did.
    void transpile(DAGQCircuit& dag, std::vector<std::vector<int>> topology, std::string init_method,
                   std::string layout_method, std::string routing_method, std::string translation_method,
                   std::string optimization_method, std::string scheduling_method, int optimization_level,
                   std::vector<GateType> basic_gates);
    // The passes run on the circuit's DAG (nodes in circuit order, no edges).
    DAGQCircuit transpile(const QCircuit& circuit, std::vector<std::vector<int>> topology, std::string init_method,
                          std::string layout_method, std::string routing_method, std::string translation_method,
                          std::string optimization_method, std::string scheduling_method, int optimization_level,
                          std::vector<GateType> basic_gates);
    // The passes run on the program's DAG, which comes back as a program.
    QProg transpile(const QProg& prog, std::vector<std::vector<int>> topology, std::string init_method,
                    std::string layout_method, std::string routing_method, std::string translation_method,
                    std::string optimization_method, std::string scheduling_method, int optimization_level,
                    std::vector<GateType> basic_gates);

private:
    PassList m_passes;
};

}  // namespace Vexil3
