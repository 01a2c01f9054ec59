#pragma once
// A program: gates, circuits, Kraus operations, measurements and nested
// programs in order, with cached qubit and classical-bit lists.

#include <complex>
#include <iosfwd>
#include <cstdint>
#include <functional>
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
struct ChipBackend;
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
    // Compiles TessarIR: `text` is the program, or the path of a file holding
    // it when `is_file`. Throws on the first error, and when the program
    // compiles to no operation.
    QProg(const std::string& text, bool is_file);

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
    // The same for an operation the caller gives up: it is moved in.
    template <typename Operation>
        requires(!std::is_lvalue_reference_v<Operation>)
    QProg& append(Operation&& operation) {
        operation_list.emplace_back(std::in_place_type<Operation>, std::move(operation));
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

    // TessarIR text of the flattened program; a Kraus operation becomes the
    // comment line "// Karus" and a warning on standard error.
    std::string ir_str(size_t& max_qubit, size_t& max_cbit, std::uint32_t precision) const;
    std::string tessarir(std::uint32_t precision) const;
    // The JSON instruction list of a program of RPHI, CZ, ECHO, IDLE, BARRIER
    // and measurements, scheduled into time slots with the backend's gate
    // durations; stores the total time in total_time.
    std::string to_instruction(const ChipBackend& backend, int offset, bool separate_kinds);

    // Evolves `state` (qubit at position p on bit p) through one- and two-qubit gates.
    void get_circuit_state(std::vector<std::complex<double>>& state, const std::vector<QGate>& gates,
                           const std::vector<size_t>& qubits, std::unordered_map<int, int>& positions) const;

    // Gate fusion in place; measurements, Kraus operations and non-unitary gates stay where they are.
    void fusion();
    // An equivalent program whose gates are gathered into blocks of at most n
    // qubits, one U4 or ORACLE gate per block (n >= 2).
    QProg collect_nq_blocks(int n) const;
    // Whether a block, given as its member gates in order and its qubits in
    // ascending order, is worth one matrix gate.
    using BlockAsMatrix = std::function<bool(const std::vector<QGate>& gates, const std::vector<size_t>& qubits)>;
    // The same blocks in the same order, but a block that `as_matrix`
    // declines stays as its member gates, and its matrix is never computed.
    QProg collect_nq_blocks(int n, const BlockAsMatrix& as_matrix) const;
    // The gates (one and two qubits, in order) as one gate on the sorted
    // `qubits`: U4 for one qubit, else ORACLE. Sorts `qubits` in place.
    QGate generate_operation_oracle(std::vector<QGate>& gates, std::vector<size_t>& qubits) const;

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

// Writes the text drawing of the program, with the print options
// "param_show" and "linewidth".
std::ostream& operator<<(std::ostream& out, const QProg& prog);

}  // namespace Vexil3
