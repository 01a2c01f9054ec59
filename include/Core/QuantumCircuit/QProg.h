#pragma once
// A program: gates, circuits, Kraus operations, measurements and nested
// programs in order, with cached qubit and classical-bit lists.

#include <complex>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "Core/QuantumCircuit/CircuitNesting.h"
#include "Core/QuantumCircuit/ConditionChecker.h"
#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QMeasure.h"
#include "Core/QuantumMachine/Karus.h"

namespace Vexil3 {

class QProg;
using QProgOp = std::variant<QGate, QCircuit, Karus, QMeasure, QProg>;
using QProgNode = std::variant<QGate, QMeasure, QCircuit>;

struct ClassicalRegister {
    std::vector<size_t> cbits;  // distinct bits in order of first use
    std::vector<size_t> reserved_list;
    bool reserved_flag = true;
    bool cache_valid = false;
};

class QProg {
public:
    QProg();
    explicit QProg(size_t qubits_num);
    explicit QProg(const QCircuit& circuit);

    size_t qubits_num() const;
    std::vector<size_t> qubits() const;
    size_t cbits_num() const;
    std::vector<size_t> cbits() const;

    // Circuits opened into their gates, non-dynamic nested programs opened.
    std::vector<QProgOp> operations() const;
    // Every nested program opened: only gates, Kraus operations and measurements.
    std::vector<QProgOp> flatten_operations() const;
    QProg flatten() const;

    std::vector<QProgOp> get_measure_nodes() const;
    std::vector<size_t> measure_qubits() const;
    std::vector<size_t> measure_cbits() const;
    std::vector<QGate> gate_operations(bool only_two_qubit) const;
    QCircuit to_circuit() const;

    // A nested circuit or program may bring the nesting to at most
    // kMaxNestingDepth levels.
    template <typename Operation>
    QProg& append(const Operation& operation) {
        if constexpr (std::is_same_v<Operation, QCircuit> || std::is_same_v<Operation, QProg>)
            check_nesting_depth(nesting_depth(operation) + 1, "QProg");
        operation_list.emplace_back(std::in_place_type<Operation>, operation);
        invalidate_caches();
        return *this;
    }
    void from_qprog_nodes(std::vector<QProgNode>& nodes);

    // Renumbers qubits and classical bits: the k-th lowest becomes the k-th given.
    QProg& remap(const std::vector<int>& new_qubits, const std::vector<int>& new_cbits);
    QProg& remap(std::initializer_list<int> new_qubits, std::initializer_list<int> new_cbits);
    void apply_index_maps(const std::vector<size_t>& qubit_map, const std::vector<size_t>& cbit_map);

    std::vector<std::vector<QProgOperation>> layers_of_operation(ExpandOptions options) const;
    std::uint64_t depth(bool only_two_qubit) const;
    std::unordered_map<std::string, int> count_ops(bool only_two_qubit) const;

    // Evolves `state` (qubit at position p on bit p) through one- and two-qubit gates.
    void get_circuit_state(std::vector<std::complex<double>>& state, const std::vector<QGate>& gates,
                           const std::vector<size_t>& qubits, std::unordered_map<int, int>& positions) const;

    void update_qubits_cache() const;
    void update_cbits_cache() const;

    mutable QuantumRegister quantum_register;
    mutable ClassicalRegister classical_register;
    std::vector<QProgOp> operation_list;
    std::string name;
    bool is_dynamic_circuit = false;
    ConditionChecker condition_checker;
    std::int64_t total_time = 0;

private:
    void invalidate_caches();
    void check_not_dynamic(const char* member) const;
};

}  // namespace Vexil3
