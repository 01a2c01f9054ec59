#pragma once
// A circuit: gates and nested circuits in order, daggered and controlled
// through segments that apply when the circuit is flattened.

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Core/QuantumCircuit/QuantumRegister.h"

namespace Vexil3 {

class QCircuit;
class QProgOperation;
using QCircuitOp = std::variant<QGate, QCircuit>;

// Consecutive ranges of operations, in list order, with their dagger flag.
using DaggerSegment = std::pair<size_t, bool>;
// Controls that apply to every operation with an index below `first`.
using ControlSegment = std::pair<size_t, std::vector<size_t>>;

// Expansion options for display: circuit or program name (or "all") to
// 0 keep whole, 1 replace by its gates, other: open one level.
using ExpandOptions = std::map<std::string, int>;
using Layers = std::vector<std::vector<size_t>>;
using SplitLayers = std::vector<std::pair<std::vector<size_t>, std::vector<size_t>>>;

class QCircuit {
public:
    QCircuit();
    explicit QCircuit(size_t qubits_num);

    void append_gate(const QGate& gate);
    void append_circuit(const QCircuit& circuit);

    // Daggering reverses the stored operations and records the flag per segment.
    QCircuit dagger() const;
    QCircuit& dagger_in_place();
    // true daggers the circuit; false undoes the last dagger when it left the
    // leading operation daggered and nothing was appended since, and
    // otherwise changes nothing.
    QCircuit& set_dagger(bool dagger);
    bool is_dagger(const size_t& index) const;

    // Adds controls to every operation held so far. A control that an
    // operation already uses is refused before anything changes.
    QCircuit control(const std::vector<size_t>& controls) const;
    void control_in_place(const std::vector<size_t>& controls);
    QCircuit& add_control_in_place(const std::vector<size_t>& controls);
    void clear_control() { control_segments.clear(); }

    // Removes the operations and their segments; the qubit cache keeps its qubits.
    void clear();

    std::vector<size_t> qubits() const;         // circuit controls, then the cached qubits
    std::vector<size_t> target_qubits() const;  // the cached qubits
    std::vector<size_t> control_qubits() const;
    void update_qubits_cache() const;

    // The circuit as a flat gate list, segments applied at every depth.
    std::vector<QGate> gate_operations(bool only_two_qubit) const;
    std::int32_t num_2q_gate() const;
    // The circuit's unitary over qubits 0..max used (qubit q on bit q).
    Eigen::MatrixXcd matrix() const;

    // TessarIR text. The body keeps circuit-level CONTROL and DAGGER blocks
    // where they describe the circuit exactly and writes the flattened gates
    // otherwise; it raises max_qubit to the highest qubit written. tessarir
    // adds the QINIT and CREG header lines.
    std::string ir_str(size_t& max_qubit, std::uint32_t precision) const;
    std::string tessarir(std::uint32_t precision) const;
    // Replaces the circuit by fewer, larger gates with the same action (gate fusion).
    void fusion();

    // Renumbers the qubits: the k-th lowest qubit becomes new_qubits[k].
    QCircuit& remap(const std::vector<int>& new_qubits);
    QCircuit& remap(std::initializer_list<int> new_qubits);

    // Layering by shared qubits, as soon as possible.
    std::vector<std::vector<size_t>> get_qubits_of_gates() const;
    Layers layers_of_gate() const;
    SplitLayers layer_of_gate_with_single_double_gates_seperated() const;
    std::vector<std::vector<QProgOperation>> layers_of_operation(ExpandOptions options) const;
    std::uint64_t depth(bool only_two_qubit) const;
    std::unordered_map<std::string, int> count_ops(bool only_two_qubit) const;

    // A copy of the operations with the segments applied to them (one level).
    std::vector<QCircuitOp> segmented_operations() const;
    // Renames every qubit q to map[q], segments and cache included.
    void apply_qubit_map(const std::vector<size_t>& map);

    std::vector<DaggerSegment> dagger_segments;
    mutable QuantumRegister quantum_register;
    std::string name;
    std::vector<ControlSegment> control_segments;
    std::vector<QCircuitOp> operations;
    size_t dagger_op_count = 0;

private:
    const std::vector<size_t>* controls_of(size_t index) const;
    void bake_partial_controls();
};

// The layering rule over per-operation qubit lists: each list lands in the
// first layer after every earlier list that shares a qubit with it.
Layers layers_of_qubits(const std::vector<std::vector<size_t>>& qubit_lists);

// Writes the text drawing of the circuit, with the print options
// "param_show" and "linewidth".
std::ostream& operator<<(std::ostream& out, const QCircuit& circuit);

}  // namespace Vexil3
