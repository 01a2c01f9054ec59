#pragma once
// The transpiler driver: runs an ordered list of passes over a circuit DAG,
// a circuit or a program with one shared parameter.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Transpiler/ChipBackend.h"
#include "Transpiler/DAGQCircuit.h"
#include "Transpiler/TranspilationPass.h"

namespace Vexil3 {

class Transpiler {
public:
    using PassList = std::vector<std::reference_wrapper<TranspilationPass>>;

    // The process-wide default passes: init, "pre" optimisation, layout,
    // routing, "post" optimisation.
    Transpiler();
    // The passes are referenced, not owned: they must outlive the transpiler.
    explicit Transpiler(const PassList& passes) : m_passes(passes) {}

    // The full pipeline: the passes at the level's methods, on the chip when
    // the topology is not empty (with `init_mapping` as the initial layout
    // when given), then translation into the named basic gates. No topology,
    // no mapping and no basis keep the program's qubits and leave the
    // unrolled, optimised gates untranslated.
    QProg transpile(const QProg& prog, const std::vector<std::vector<int>>& chip_topology,
                    const std::unordered_map<int, int>& init_mapping, const int& optimization_level,
                    const std::vector<std::string>& basic_gates);
    // The same for a chip backend: its topology and basis, and its
    // compensation angles in the RPhi translation.
    QProg transpile(const QProg& prog, const ChipBackend& backend, const std::unordered_map<int, int>& init_mapping,
                    const int& optimization_level);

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
    QProg run_pipeline(const QProg& prog, const std::vector<std::vector<int>>& topology,
                       const std::unordered_map<int, int>& init_mapping, int optimization_level,
                       const std::vector<GateType>& basic_gates, const ChipBackend* backend);

    PassList m_passes;
};

// The gate kinds of the basic gate names, in order (repeats kept); a name
// that names no kind throws "<name> not supported by the basic_gates".
std::vector<GateType> basic_gate_kinds(const std::vector<std::string>& names);

// The six method strings (init, layout, routing, translation, optimisation,
// scheduling) of an optimisation level: routing by "decay" from level 2 on
// and for every negative level, "default" otherwise.
std::vector<std::string> level_methods(int optimization_level);

}  // namespace Vexil3
