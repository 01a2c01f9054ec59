// Layering, depth and operation counts of circuits and programs.

#include <algorithm>
#include <stdexcept>

#include "Core/QuantumCircuit/IndexRemap.h"
#include "Core/QuantumCircuit/OperationHandler.h"
#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"

namespace Vexil3 {

namespace {

// The lists with every qubit replaced by its rank among the qubits in use,
// so that tables indexed by qubit are as small as the set of qubits touched,
// whatever the indices are.
std::vector<std::vector<size_t>> by_rank(std::vector<std::vector<size_t>> lists, size_t& distinct) {
    std::vector<size_t> in_use;
    for (const auto& list : lists) in_use.insert(in_use.end(), list.begin(), list.end());
    in_use = sorted_distinct(std::move(in_use));
    // Example: lists {{10, 3}, {3}} give in_use {3, 10}, so they become {{1, 0}, {0}} and distinct
    // is 2.
    for (auto& list : lists)
        for (size_t& q : list) q = size_t(std::lower_bound(in_use.begin(), in_use.end(), q) - in_use.begin());
    distinct = in_use.size();
    return lists;
}

}  // namespace

// Each list lands in the layer after the latest earlier list that shares a
// qubit with it: one pass, remembering per qubit the first layer still free.
Layers layers_of_qubits(const std::vector<std::vector<size_t>>& qubit_lists) {
    size_t distinct = 0;
    const std::vector<std::vector<size_t>> lists = by_rank(qubit_lists, distinct);
    std::vector<size_t> first_free(distinct, 0);
    Layers layers;
    for (size_t i = 0; i < lists.size(); ++i) {
        // A list with no qubits joins no layer, so its index appears nowhere in the result.
        if (lists[i].empty()) continue;
        size_t layer = 0;
        for (size_t q : lists[i]) layer = std::max(layer, first_free[q]);
        // first_free never exceeds layers.size(), so the chosen layer is either an existing one or
        // the next new one. Example: {0, 1}, {1, 2}, {0} give layers {{0}, {1, 2}}, because list 1
        // waits for qubit 1 and list 2 for qubit 0.
        if (layer == layers.size()) layers.emplace_back();
        layers[layer].push_back(i);
        for (size_t q : lists[i]) first_free[q] = layer + 1;
    }
    return layers;
}

namespace {

// Applies the same per-qubit rule as layers_of_qubits but keeps only the height. Each gate sits
// one level above the deepest of its qubits so far, and gates without qubits add nothing. Example:
// gates on {0, 1}, {1}, {2} give depth 2.
std::uint64_t depth_of(const std::vector<QGate>& gates) {
    std::vector<std::vector<size_t>> lists;
    lists.reserve(gates.size());
    for (const QGate& gate : gates) lists.push_back(gate.qubits());
    size_t distinct = 0;
    lists = by_rank(std::move(lists), distinct);
    std::vector<std::uint64_t> depth(distinct, 0);
    std::uint64_t deepest = 0;
    for (const auto& qubits : lists) {
        std::uint64_t level = 0;
        for (size_t q : qubits) level = std::max(level, depth[q]);
        for (size_t q : qubits) depth[q] = level + 1;
        deepest = std::max(deepest, qubits.empty() ? 0 : level + 1);
    }
    return deepest;
}

std::unordered_map<std::string, int> count_ops_of(const std::vector<QGate>& gates) {
    std::unordered_map<std::string, int> counts;
    // One 'C' is prefixed per control qubit, so a gate named X with two controls is counted under
    // "CCX".
    for (const QGate& gate : gates) ++counts[std::string(gate.control_qubits().size(), 'C') + gate.name()];
    return counts;
}

std::vector<size_t> qubits_of(const QProgOperation& element) {
    // For a nested circuit, its control qubits are appended after qubits(). layers_of_qubits takes
    // a maximum and updates every listed qubit alike, so a qubit listed twice does not change the
    // layer chosen.
    return std::visit(
        [](const auto& op) -> std::vector<size_t> {
            using T = std::decay_t<decltype(op)>;
            if constexpr (std::is_same_v<T, QCircuit>) {
                std::vector<size_t> qubits = op.qubits();
                const std::vector<size_t> controls = op.control_qubits();
                qubits.insert(qubits.end(), controls.begin(), controls.end());
                return qubits;
            } else {
                return op.qubits();
            }
        },
        element.operation());
}

template <typename Operation>
std::vector<std::vector<QProgOperation>> layout(const std::vector<Operation>& operations,
                                                const ExpandOptions& options) {
    // Operations are expanded first, so layer positions index the expanded list, not the
    // operations passed in. Each layer keeps its operations in expanded order.
    const std::vector<QProgOperation> expanded = OperationHandler::expand_circuit(operations, options);
    std::vector<std::vector<size_t>> qubit_lists;
    qubit_lists.reserve(expanded.size());
    for (const QProgOperation& element : expanded) qubit_lists.push_back(qubits_of(element));

    std::vector<std::vector<QProgOperation>> layers;
    for (const std::vector<size_t>& layer : layers_of_qubits(qubit_lists)) {
        std::vector<QProgOperation>& out = layers.emplace_back();
        for (size_t position : layer) out.push_back(expanded[position]);
    }
    return layers;
}

}  // namespace

std::vector<std::vector<size_t>> QCircuit::get_qubits_of_gates() const {
    std::vector<std::vector<size_t>> lists;
    for (const QGate& gate : gate_operations(false)) {
        const auto targets = gate.target_qubits();
        const auto controls = gate.control_qubits();
        // Only gates on one or two qubits are accepted. A controlled two-qubit gate is listed as
        // {target, control}, any other as its two targets, and lists stay aligned by position with
        // gate_operations(false).
        if (gate.qubits_num() > 2)
            throw std::runtime_error("QCircuit::get_qubits_of_gates not support circuits with more than two qubits");
        if (targets.empty())
            throw std::runtime_error("QCircuit::get_qubits_of_gates needs every gate to have a target qubit");
        if (gate.qubits_num() == 1) lists.push_back({targets[0]});
        else lists.push_back(controls.empty() ? std::vector{targets[0], targets[1]} : std::vector{targets[0], controls[0]});
    }
    return lists;
}

Layers QCircuit::layers_of_gate() const { return layers_of_qubits(get_qubits_of_gates()); }

SplitLayers QCircuit::layer_of_gate_with_single_double_gates_seperated() const {
    const Layers layers = layers_of_gate();
    // Positions from layers_of_gate index gate_operations(false), the same list
    // get_qubits_of_gates walked, so both calls must use the same flag.
    const std::vector<QGate> gates = gate_operations(false);
    SplitLayers split;
    for (const std::vector<size_t>& layer : layers) {
        auto& [singles, others] = split.emplace_back();
        // Within each layer, single-qubit gates go to the first list and all others to the second,
        // each kept in layer order.
        for (size_t position : layer) (gates[position].qubits_num() == 1 ? singles : others).push_back(position);
    }
    return split;
}

std::vector<std::vector<QProgOperation>> QCircuit::layers_of_operation(ExpandOptions options) const {
    return layout(segmented_operations(), options);
}

std::vector<std::vector<QProgOperation>> QProg::layers_of_operation(ExpandOptions options) const {
    // The dynamic check runs before any expansion or layering.
    check_not_dynamic("layers_of_operation");
    return layout(operation_list, options);
}

// Both depths pass only_two_qubit straight to gate_operations and measure the flattened gate list
// with depth_of.
std::uint64_t QCircuit::depth(bool only_two_qubit) const { return depth_of(gate_operations(only_two_qubit)); }
std::uint64_t QProg::depth(bool only_two_qubit) const { return depth_of(gate_operations(only_two_qubit)); }

std::unordered_map<std::string, int> QCircuit::count_ops(bool only_two_qubit) const {
    return count_ops_of(gate_operations(only_two_qubit));
}

std::unordered_map<std::string, int> QProg::count_ops(bool only_two_qubit) const {
    return count_ops_of(gate_operations(only_two_qubit));
}

}  // namespace Vexil3
