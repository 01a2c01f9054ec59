#pragma once
// The walks that circuits and programs share, written once over the
// alternatives of their operation variants.

#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"

namespace Vexil3 {

// One program operation, as the layering and the drawing hand them around.
class QProgOperation {
public:
    template <typename Operation>
        requires std::is_constructible_v<QProgOp, Operation>
    QProgOperation(Operation operation) : m_operation(std::move(operation)) {}

    const QProgOp& operation() const { return m_operation; }
    size_t index() const { return m_operation.index(); }
    template <typename T>
    const T& get() const { return std::get<T>(m_operation); }

private:
    QProgOp m_operation;
};

namespace OperationHandler {

// The gates an operation list amounts to, nested circuits and programs
// flattened with their segments applied; with only_two_qubit, only gates on
// exactly two qubits (controls counted).
template <typename Operation>
std::vector<QGate> gate_operations(const std::vector<Operation>& operations, bool only_two_qubit) {
    std::vector<QGate> gates;
    for (const Operation& operation : operations) {
        std::visit(
            [&](const auto& op) {
                using T = std::decay_t<decltype(op)>;
                if constexpr (std::is_same_v<T, QGate>) {
                    if (!only_two_qubit || op.qubits_num() == 2) gates.push_back(op);
                } else if constexpr (std::is_same_v<T, QCircuit> || std::is_same_v<T, QProg>) {
                    std::vector<QGate> nested = op.gate_operations(only_two_qubit);
                    gates.insert(gates.end(), std::make_move_iterator(nested.begin()),
                                 std::make_move_iterator(nested.end()));
                }
            },
            operation);
    }
    return gates;
}

// Opens nested circuits and programs by name for display (see ExpandOptions);
// Kraus operations are dropped.
template <typename Operation>
std::vector<QProgOperation> expand_circuit(const std::vector<Operation>& operations, const ExpandOptions& options) {
    const auto all = options.find("all");
    const bool flatten_all = all != options.end() && all->second != 0;
    auto choice = [&](const std::string& name) {
        if (flatten_all) return 1;
        const auto found = options.find(name);
        return found == options.end() ? 0 : found->second;
    };

    std::vector<QProgOperation> expanded;
    for (const Operation& operation : operations) {
        std::visit(
            [&](const auto& op) {
                using T = std::decay_t<decltype(op)>;
                if constexpr (std::is_same_v<T, QGate> || std::is_same_v<T, QMeasure>) {
                    expanded.emplace_back(op);
                } else if constexpr (std::is_same_v<T, QCircuit> || std::is_same_v<T, QProg>) {
                    const int how = choice(op.name);
                    if (how == 0) {
                        expanded.emplace_back(op);
                    } else if (how == 1) {
                        for (QGate& gate : op.gate_operations(false)) expanded.emplace_back(std::move(gate));
                    } else {
                        const auto* stored = [&] {
                            if constexpr (std::is_same_v<T, QCircuit>) return &op.operations;
                            else return &op.operation_list;
                        }();
                        for (QProgOperation& inner : expand_circuit(*stored, options))
                            expanded.push_back(std::move(inner));
                    }
                }
            },
            operation);
    }
    return expanded;
}

// Renames every qubit q to qubit_map[q] and every classical bit b to
// cbit_map[b], nested circuits and programs included. The maps must cover
// every index in use (callers size them from the caches).
template <typename Operation>
void remap(std::vector<Operation>& operations, const std::vector<size_t>& qubit_map,
           const std::vector<size_t>& cbit_map) {
    auto rename = [&](std::vector<size_t>& indices) {
        for (size_t& q : indices) q = qubit_map.at(q);
    };
    for (Operation& operation : operations) {
        std::visit(
            [&](auto& op) {
                using T = std::decay_t<decltype(op)>;
                if constexpr (std::is_same_v<T, QGate>) {
                    rename(op.m_controls);
                    rename(op.m_targets);
                } else if constexpr (std::is_same_v<T, QCircuit>) {
                    op.apply_qubit_map(qubit_map);
                } else if constexpr (std::is_same_v<T, Karus>) {
                    rename(op.m_qubits);
                } else if constexpr (std::is_same_v<T, QMeasure>) {
                    op.m_qubit = qubit_map.at(op.m_qubit);
                    op.m_cbit.index = cbit_map.at(op.m_cbit.index);
                } else if constexpr (std::is_same_v<T, QProg>) {
                    op.apply_index_maps(qubit_map, cbit_map);
                }
            },
            operation);
    }
}

}  // namespace OperationHandler

}  // namespace Vexil3
