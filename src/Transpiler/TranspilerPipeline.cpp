// The top-level pipelines of the transpiler: basis names, the initial mapping
// checks, the passes at the level's methods, and the final basis translation.

#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "Transpiler/Decompose.h"
#include "Transpiler/DefaultTranspilationPasses.h"
#include "Transpiler/Transpiler.h"

namespace Vexil3 {

namespace {

// Every integer of every edge, not only the first two.
std::set<int> chip_qubits(const std::vector<std::vector<int>>& topology) {
    // Collected into a set, so shared endpoints collapse: {{0,1},{1,2}} gives {0,1,2}, and an
    // empty topology gives an empty set.
    std::set<int> qubits;
    for (const std::vector<int>& edge : topology) qubits.insert(edge.begin(), edge.end());
    return qubits;
}

// Checks a user mapping against a raw topology: the mapping size must match the number of qubits
// the program uses, each physical qubit must be on the chip, and each logical qubit must be one
// the program uses.
void check_mapping_on_topology(const QProg& prog, const std::vector<std::vector<int>>& topology,
                               const std::unordered_map<int, int>& mapping) {
    const std::vector<size_t> used = prog.qubits();
    // Map keys are distinct, so when prog.qubits() lists each qubit once, this size check together
    // with the key check below means every used qubit is mapped exactly once.
    if (mapping.size() != used.size()) throw std::runtime_error("Error: init_mapping.size() != prog.qubits_num()");
    const std::set<int> chip = chip_qubits(topology);
    const std::set<size_t> logical_qubits(used.begin(), used.end());
    for (const auto& [logical, physical] : mapping) {
        if (!chip.count(physical))
            throw std::runtime_error(
                fmt::format("The physical qubit {} in init_mapping  are not in the chip_topology", physical));
        // The negative test comes first, so the cast to size_t never sees a negative value.
        if (logical < 0 || !logical_qubits.count(size_t(logical)))
            throw std::runtime_error(fmt::format("The logic qubit {} in init_mapping are not in the prog", logical));
    }
}

// The backend variant compares the size with qubits_num() and checks both sides of each pair
// against the backend's chip qubits rather than the program's qubits.
void check_mapping_on_backend(const QProg& prog, const ChipBackend& backend,
                              const std::unordered_map<int, int>& mapping) {
    if (mapping.size() != prog.qubits_num())
        throw std::runtime_error("Error: init_mapping.size() != prog.qubits_num()");
    const std::set<int> chip = chip_qubits(backend.chip_topology);
    for (const auto& [logical, physical] : mapping)
        if (!chip.count(logical) || !chip.count(physical))
            throw std::runtime_error("The qubits in init_mapping  are not in the chip_topology");
}

}  // namespace

// Each Transpiler keeps its own copy of the default pass list, taken at construction.
Transpiler::Transpiler() : m_passes(DefaultTranspilationPasses::get_transpilation_passes()) {}

// Maps basis gate names to kinds in the given order; duplicates are kept, an unknown name throws
// with that name, and an empty list gives an empty result.
std::vector<GateType> basic_gate_kinds(const std::vector<std::string>& names) {
    std::vector<GateType> kinds;
    kinds.reserve(names.size());
    for (const std::string& name : names) {
        if (!gate_name_to_type.count(name)) throw std::runtime_error(name + " not supported by the basic_gates");
        kinds.push_back(gate_name_to_type.at(name));
    }
    return kinds;
}

// The six entries follow the transpile order: init, layout, routing, translation, optimization and
// scheduling. Only routing changes, to "decay" from level 2 up. Because of the unsigned cast a
// negative level also counts as at least 2; for example, -1 becomes the largest unsigned value and
// selects "decay".
std::vector<std::string> level_methods(int optimization_level) {
    const bool decay = static_cast<unsigned>(optimization_level) >= 2u;
    return {"default", "default", decay ? "decay" : "default", "default", "default", "default"};
}

QProg Transpiler::transpile(const QProg& prog, const std::vector<std::vector<int>>& chip_topology,
                            const std::unordered_map<int, int>& init_mapping, const int& optimization_level,
                            const std::vector<std::string>& basic_gates) {
    // Names are converted first, so an unsupported basis gate throws before any mapping check
    // runs.
    const std::vector<GateType> kinds = basic_gate_kinds(basic_gates);
    // An empty mapping skips every check and reaches the DAG as empty.
    if (!init_mapping.empty()) check_mapping_on_topology(prog, chip_topology, init_mapping);
    // A null backend makes run_pipeline translate without compensation angles.
    return run_pipeline(prog, chip_topology, init_mapping, optimization_level, kinds, nullptr);
}

QProg Transpiler::transpile(const QProg& prog, const ChipBackend& backend,
                            const std::unordered_map<int, int>& init_mapping, const int& optimization_level) {
    const std::vector<GateType> kinds = basic_gate_kinds(backend.basic_gates);
    if (!init_mapping.empty()) check_mapping_on_backend(prog, backend, init_mapping);
    return run_pipeline(prog, backend.chip_topology, init_mapping, optimization_level, kinds, &backend);
}

// The routing pass skips a chip without vertices by itself, so the shared
// default passes are never written here and concurrent calls may differ in
// whether they have a topology.
QProg Transpiler::run_pipeline(const QProg& prog, const std::vector<std::vector<int>>& topology,
                               const std::unordered_map<int, int>& init_mapping, int optimization_level,
                               const std::vector<GateType>& basic_gates, const ChipBackend* backend) {
    DAGQCircuit dag;
    dag.from_qprog(prog, false, false);
    // The initial mapping is stored on the DAG, where the passes can read it.
    dag.m_init_mapping = init_mapping;
    // Indices 0 to 5 of methods match the order of the transpile parameters.
    const std::vector<std::string> methods = level_methods(optimization_level);
    transpile(dag, topology, methods[0], methods[1], methods[2], methods[3], methods[4], methods[5],
              optimization_level, basic_gates);
    // With no basis gates the final basis translation is skipped, and the routed and optimised DAG
    // is returned as it is.
    if (basic_gates.empty()) return dag.to_qprog();

    const BasicTranslationPass translation("default", 1);
    // Gathers from the DAG the gates, used qubits, highest qubit index and gate count that the
    // translation call below needs.
    TranslationInput input = translation_input(dag, translation);
    QProg result;
    // With a backend, its compensation angles are passed along, and the last flag is true only
    // when that list is non-empty.
    if (backend)
        translation.merage_and_translation(input.gates, result, input.used, input.max_qubit, input.count,
                                           optimization_level, basic_gates, backend->compensate_angles,
                                           !backend->compensate_angles.empty());
    else
        translation.merage_and_translation(input.gates, result, input.used, input.max_qubit, input.count,
                                           optimization_level, basic_gates);
    return result;
}

}  // namespace Vexil3
