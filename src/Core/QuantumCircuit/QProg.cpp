/*
 * Holds a program as a list of operations and answers questions about it. The qubits and classical
 * bits in use are cached in the two registers and filled on first query, so code that edits
 * operation_list must call invalidate_caches afterwards. Reading views open circuits into gates
 * and, depending on the call, open nested programs too. Remapping renames indices in the
 * operations and in both caches together.
 */
#include "Core/QuantumCircuit/QProg.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "Core/QuantumCircuit/IndexRemap.h"
#include "Core/QuantumCircuit/NameGenerator.h"
#include "Core/QuantumCircuit/OperationHandler.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

QProg::QProg() : quantum_register(0, "", {}), name(NameGenerator::generate_name("QProg")) {
    operation_list.reserve(2000);
}

QProg::QProg(size_t qubits_num) : quantum_register(0, "", {}), name(NameGenerator::generate_name("QProg")) {
    quantum_register = QuantumRegister(QuantumRegister::checked_size(qubits_num, "QProg"), "", {});
}

QProg::QProg(const QCircuit& circuit)
    : quantum_register(0, "", {}), name(NameGenerator::generate_name("QProg")) {
    append(circuit);
}

// Only the valid flags are cleared; the qubit cache keeps cached_op_count, so the next refresh
// reads just the operations added since then.
void QProg::invalidate_caches() {
    quantum_register.cache_valid = false;
    classical_register.cache_valid = false;
}

void QProg::check_not_dynamic(const char* member) const {
    if (is_dynamic_circuit) throw std::runtime_error(std::string("Dynamic Circuit can not use ") + member + "() ");
}

// The refresh is incremental: operations before cached_op_count are not read again, so the cache
// relies on earlier operations staying as they were when counted.
void QProg::update_qubits_cache() const {
    if (quantum_register.cache_valid) return;
    for (size_t i = quantum_register.cached_op_count; i < operation_list.size(); ++i) {
        std::visit(
            [&](const auto& op) {
                using T = std::decay_t<decltype(op)>;
                if constexpr (std::is_same_v<T, QProg>) {
                    op.update_qubits_cache();
                    quantum_register.add_qubits(op.quantum_register.qubits);
                } else {
                    quantum_register.add_qubits(op.qubits());
                }
            },
            operation_list[i]);
    }
    quantum_register.cache_valid = true;
    // Example: with 5 operations counted and 2 appended, the next refresh reads indices 5 and 6
    // and then stores 7.
    quantum_register.cached_op_count = operation_list.size();
}

void QProg::update_cbits_cache() const {
    if (classical_register.cache_valid) return;
    // The list is not cleared before a rescan; add skips bits already present, so each bit appears
    // once, in the order first seen.
    std::vector<size_t>& cbits = classical_register.cbits;
    auto add = [&](size_t bit) {
        if (std::find(cbits.begin(), cbits.end(), bit) == cbits.end()) cbits.push_back(bit);
    };
    for (const QProgOp& operation : operation_list) {
        if (const auto* measure = std::get_if<QMeasure>(&operation)) {
            add(measure->get_cbit().index);
        } else if (const auto* nested = std::get_if<QProg>(&operation)) {
            for (size_t bit : nested->cbits()) add(bit);
        }
    }
    classical_register.cache_valid = true;
}

size_t QProg::qubits_num() const {
    update_qubits_cache();
    return quantum_register.size;
}

std::vector<size_t> QProg::qubits() const {
    update_qubits_cache();
    return quantum_register.qubits;
}

size_t QProg::cbits_num() const {
    update_cbits_cache();
    return classical_register.cbits.size();
}

std::vector<size_t> QProg::cbits() const {
    update_cbits_cache();
    return classical_register.cbits;
}

namespace {

// The operation list with circuits opened into gates; nested programs are
// opened when `open_program` says so, else kept whole.
template <typename OpenProgram>
std::vector<QProgOp> opened_operations(const std::vector<QProgOp>& operations, OpenProgram open_program) {
    std::vector<QProgOp> opened;
    opened.reserve(operations.size());
    for (const QProgOp& operation : operations) {
        if (const auto* circuit = std::get_if<QCircuit>(&operation)) {
            // gate_operations returns its own vector, so its gates can be moved rather than
            // copied.
            for (QGate& gate : circuit->gate_operations(false)) opened.emplace_back(std::move(gate));
        } else if (const auto* nested = std::get_if<QProg>(&operation)) {
            // A rejected nested program stays one operation; an accepted one is opened recursively
            // with the same predicate, at any depth.
            if (!open_program(*nested)) {
                opened.push_back(operation);
                continue;
            }
            for (QProgOp& inner : opened_operations(nested->operation_list, open_program))
                opened.push_back(std::move(inner));
        } else {
            opened.push_back(operation);
        }
    }
    // Example: [circuit{H, CNOT}, nested{measure}] opens to [H, CNOT, measure] when the nested
    // program is accepted.
    return opened;
}

}  // namespace

std::vector<QProgOp> QProg::operations() const {
    // Dynamic nested programs are kept whole, while flatten_operations opens every one.
    return opened_operations(operation_list, [](const QProg& nested) { return !nested.is_dynamic_circuit; });
}

std::vector<QProgOp> QProg::flatten_operations() const {
    return opened_operations(operation_list, [](const QProg&) { return true; });
}

QProg QProg::flatten() const {
    QProg flat;
    for (const QProgOp& operation : flatten_operations())
        std::visit([&](const auto& op) { flat.append(op); }, operation);
    return flat;
}

std::vector<QProgOp> QProg::get_measure_nodes() const {
    // Only the top-level list is scanned, so measurements inside circuits or nested programs are
    // not returned here, unlike in cbits().
    std::vector<QProgOp> measures;
    for (const QProgOp& operation : operation_list)
        if (std::holds_alternative<QMeasure>(operation)) measures.push_back(operation);
    return measures;
}

std::vector<size_t> QProg::measure_qubits() const {
    // The set removes duplicate qubits and yields them in ascending order; for example, measures
    // on 4, 1, 4 give {1, 4}.
    std::set<size_t> measured;
    for (const QProgOp& operation : operation_list)
        if (const auto* measure = std::get_if<QMeasure>(&operation)) measured.insert(measure->get_qubit());
    return {measured.begin(), measured.end()};
}

std::vector<size_t> QProg::measure_cbits() const {
    std::set<size_t> bits;
    for (const QProgOp& operation : operation_list)
        if (const auto* measure = std::get_if<QMeasure>(&operation)) bits.insert(measure->get_cbit().index);
    return {bits.begin(), bits.end()};
}

std::vector<QGate> QProg::gate_operations(bool only_two_qubit) const {
    check_not_dynamic("gate_operations");
    return OperationHandler::gate_operations(operation_list, only_two_qubit);
}

QCircuit QProg::to_circuit() const {
    // Built from gate_operations, so a dynamic program throws here too.
    QCircuit circuit;
    for (const QGate& gate : gate_operations(false)) circuit.append_gate(gate);
    return circuit;
}

void QProg::from_qprog_nodes(std::vector<QProgNode>& nodes) {
    // Operations go straight into operation_list, so the caches are invalidated only after all
    // nodes are in.
    for (const QProgNode& node : nodes)
        std::visit([&](const auto& op) { operation_list.emplace_back(op); }, node);
    invalidate_caches();
}

QProg& QProg::remap(const std::vector<int>& new_qubits, const std::vector<int>& new_cbits) {
    // Used indices are sorted and deduplicated before they are paired with the new lists, which
    // must be at least as long; for example, used qubits {7, 3, 7} give {3, 7}, which needs two or
    // more new entries.
    update_qubits_cache();
    const std::vector<size_t> qubits_in_use = sorted_distinct(quantum_register.qubits);
    const std::vector<size_t> cbits_in_use = sorted_distinct(cbits());
    if (new_qubits.size() < qubits_in_use.size()) VEXIL3_REPORT_ERROR("remap", "remap qubits size error.");
    if (new_cbits.size() < cbits_in_use.size()) VEXIL3_REPORT_ERROR("remap", "remap cbits size error.");
    check_new_indices(new_qubits, "remap_qubits");
    check_new_indices(new_cbits, "remap_cbits");
    apply_index_maps(make_index_map(qubits_in_use, new_qubits), make_index_map(cbits_in_use, new_cbits));
    return *this;
}

QProg& QProg::remap(std::initializer_list<int> new_qubits, std::initializer_list<int> new_cbits) {
    return remap(std::vector<int>(new_qubits), std::vector<int>(new_cbits));
}

void QProg::apply_index_maps(const std::vector<size_t>& qubit_map, const std::vector<size_t>& cbit_map) {
    // Both caches are refreshed first, so that after the operations are remapped the caches can be
    // renamed in place rather than rebuilt.
    update_qubits_cache();
    update_cbits_cache();
    OperationHandler::remap(operation_list, qubit_map, cbit_map);
    // Both caches, valid above, stay valid under the renaming.
    quantum_register.rename(qubit_map);
    // at throws std::out_of_range when a cached bit has no entry in the map.
    for (size_t& bit : classical_register.cbits) bit = cbit_map.at(bit);
}

}  // namespace Vexil3
