#pragma once
// The program builder: receives the statements of a TessarIR program one call
// at a time and collects them as compiler nodes (gates, measurements and
// circuits). It checks gate names and indices against the declared totals,
// makes gates through its gate-factory table and turns DAGGER and CONTROL
// blocks into circuits.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Compiler/DebugCallTree.h"
#include "Core/QuantumCircuit/GateType.h"
#include "Core/QuantumCircuit/QProg.h"

namespace VexilCompiler {

class QProgNodeCollector {
public:
    using GateFactory = std::function<void(const std::vector<size_t>&, const std::vector<double>&)>;
    using GateFactoryTable = std::unordered_map<std::string, GateFactory>;

    QProgNodeCollector();
    explicit QProgNodeCollector(std::shared_ptr<DebugCallTree> call_tree);
    // The factories point at their builder: it stays where it was made.
    QProgNodeCollector(const QProgNodeCollector&) = delete;
    QProgNodeCollector& operator=(const QProgNodeCollector&) = delete;

    void set_qbit_total(size_t total) { qbit_total = total; }
    void set_cbit_total(size_t total) { cbit_total = total; }
    size_t get_qubits_size() const { return qbit_total; }
    size_t get_cbits_size() const { return cbit_total; }

    bool is_supported(const std::string& name) const { return supported_gate_names.count(name) != 0; }
    // The innermost open block; after a complete parse, the top-level list.
    std::vector<Vexil3::QProgNode>& get_nodes() { return block_qprog_nodes.back(); }
    // Number of open blocks, the top-level block included.
    size_t open_blocks() const { return block_qprog_nodes.size(); }
    const GateFactoryTable& gate_factories() const { return create_gate_funs; }
    static Vexil3::GateType get_gate_type_by_name(const std::string& name);

    // The gate or gates of one gate statement.
    void add_qgate(std::string name, std::vector<size_t> qubits, std::vector<double> params);
    void add_measure_literal(size_t qubit, size_t cbit);
    // Resets are not supported: always throws.
    [[noreturn]] void add_reset_literal(size_t qubit);
    void add_barrier_all_qbit();
    void add_barrier_literal(const std::vector<size_t>& qubits);

    void start_add_block_qprog_nodes();
    // Closes the innermost block into one circuit, controlled by `controls` and
    // daggered when `is_dagger`, appended to the block around it.
    void end_add_block_qprog_nodes(const std::vector<size_t>& controls, bool is_dagger);
    // Drops the innermost block with what it collected (a branch not taken).
    void discard_block_qprog_nodes();

    // Throws "too little qubits is allocated" for an index not below the qubit total.
    void check_qubits(const std::vector<size_t>& qubits) const;

    // Fills the gate-factory table (simple and composite gates).
    void prepare_create_gate_fun();

    // Calls the factory stored under `name`; used by the composite recipes.
    void call_gate_factory(const std::string& name, const std::vector<size_t>& qubits,
                           const std::vector<double>& params);
    // Appends a gate at the end of the innermost open block.
    void append_gate(Vexil3::QGate gate);

private:
    void check_block_open(const char* operation) const;

    std::deque<std::vector<Vexil3::QProgNode>> block_qprog_nodes;
    size_t qbit_total = 0;
    size_t cbit_total = 0;
    std::shared_ptr<DebugCallTree> call_tree;
    GateFactoryTable create_gate_funs;
    std::set<std::string> supported_gate_names;
};

}  // namespace VexilCompiler
