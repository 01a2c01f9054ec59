/*
 * Holds a circuit as a list of operations, each a gate or a nested circuit, plus two lazy
 * annotations. dagger_segments are runs of (count, flag) saying which operations are adjointed,
 * and control_segments pair an operation count with a cumulative control list. Dagger and control
 * calls only edit these annotations; segmented_operations applies them to a copy when concrete
 * operations are needed. The register caches the operations' qubits and is rebuilt by
 * update_qubits_cache after appends clear cache_valid. Remapping builds a dense index map and
 * renames operations, controls and register together.
 */
#include "Core/QuantumCircuit/QCircuit.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "Core/QuantumCircuit/CircuitNesting.h"
#include "Core/QuantumCircuit/IndexRemap.h"
#include "Core/QuantumCircuit/NameGenerator.h"
#include "Core/QuantumCircuit/OperationHandler.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

bool contains(const std::vector<size_t>& list, size_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void add_controls(QCircuitOp& operation, const std::vector<size_t>& controls) {
    // Calls the in-place method on whichever alternative the variant holds, gate or nested
    // circuit; dagger_operation below works the same way.
    std::visit([&](auto& op) { op.add_control_in_place(controls); }, operation);
}

void dagger_operation(QCircuitOp& operation) {
    std::visit([](auto& op) { op.dagger_in_place(); }, operation);
}

}  // namespace

// Every constructed circuit, the sized one included through delegation, consumes one number from
// the QCircuit name counter.
QCircuit::QCircuit() : quantum_register(0, "", {}), name(NameGenerator::generate_name("QCircuit")) {}

QCircuit::QCircuit(size_t qubits_num) : QCircuit() {
    quantum_register = QuantumRegister(QuantumRegister::checked_size(qubits_num, "QCircuit"), "", {});
}

void QCircuit::append_gate(const QGate& gate) {
    // Index 0 holds a gate and index 1 a nested circuit. The new operation's qubits are missing
    // from the cache, so the cache is marked stale.
    operations.emplace_back(std::in_place_index<0>, gate);
    quantum_register.cache_valid = false;
}

void QCircuit::append_circuit(const QCircuit& circuit) {
    // Nesting depth is checked before the circuit is copied in.
    check_nesting_depth(nesting_depth(circuit) + 1, "QCircuit");
    operations.emplace_back(std::in_place_index<1>, circuit);
    quantum_register.cache_valid = false;
}

QCircuit QCircuit::dagger() const {
    QCircuit copy = *this;
    copy.dagger_in_place();
    return copy;
}

QCircuit& QCircuit::dagger_in_place() {
    // Prefix control segments cannot follow the operations through the
    // reversal; controls that cover only some operations move into them first.
    bake_partial_controls();
    // Example: three operations and no segments give {(3, true)}. After two appends and another
    // dagger, the flag flips to (3, false), the new (2, true) is added, and reversing gives {(2,
    // true), (3, false)}, matching the reversed operations.
    for (DaggerSegment& segment : dagger_segments) segment.second = !segment.second;
    std::reverse(operations.begin(), operations.end());
    // Operations beyond dagger_op_count were appended since the last dagger and carry no segment,
    // so they become one daggered run.
    if (const size_t added = operations.size() - dagger_op_count; added != 0) dagger_segments.emplace_back(added, true);
    std::reverse(dagger_segments.begin(), dagger_segments.end());
    dagger_op_count = operations.size();
    return *this;
}

void QCircuit::bake_partial_controls() {
    // This is true also when there are no segments. A segment covering every operation survives
    // the reversal, because its count still equals operations.size().
    const bool all_cover_everything =
        std::all_of(control_segments.begin(), control_segments.end(),
                    [&](const ControlSegment& segment) { return segment.first == operations.size(); });
    if (all_cover_everything) return;

    // Controls of a segment that covers every operation stay with the circuit.
    std::vector<size_t> whole;
    if (!control_segments.empty() && control_segments.back().first == operations.size())
        whole = control_segments.back().second;
    // Example: with segments {(2, [5, 6]), (4, [6])}, control 6 covers all four operations and
    // stays. Operations 0 and 1 take control 5 themselves, and only (4, [6]) remains.
    for (size_t i = 0; i < operations.size(); ++i) {
        const std::vector<size_t>* controls = controls_of(i);
        if (!controls) continue;
        std::vector<size_t> own;
        for (size_t c : *controls)
            if (!contains(whole, c)) own.push_back(c);
        add_controls(operations[i], own);
    }
    control_segments.clear();
    if (!whole.empty()) control_segments.emplace_back(operations.size(), whole);
    quantum_register.cache_valid = false;
}

QCircuit& QCircuit::set_dagger(bool dagger) {
    // Undoing is only possible while nothing was appended since the last dagger.
    const bool undo = !dagger && dagger_op_count == operations.size() && is_dagger(0);
    if (dagger || undo) dagger_in_place();
    return *this;
}

bool QCircuit::is_dagger(const size_t& index) const {
    // Walks cumulative run lengths; with {(2, true), (3, false)}, index 1 is true and index 4
    // false. Indices past every run are not daggered.
    size_t start = 0;
    for (const auto& [count, flag] : dagger_segments) {
        if (index < start + count) return flag;
        start += count;
    }
    return false;
}

QCircuit QCircuit::control(const std::vector<size_t>& controls) const {
    QCircuit copy = *this;
    copy.control_in_place(controls);
    return copy;
}

void QCircuit::control_in_place(const std::vector<size_t>& controls) {
    const std::vector<size_t> used = qubits();
    std::vector<size_t> fresh;
    for (size_t c : controls) {
        // qubits() includes the current controls, so naming an existing control or target throws.
        // A control repeated within the argument is kept once.
        if (contains(used, c)) throw std::runtime_error(fmt::format("You have set an illegal control qubit {}.", c));
        if (!contains(fresh, c)) fresh.push_back(c);
    }
    if (fresh.empty()) return;
    // Opens a segment reaching the current operation count unless the last one already does.
    // Adding fresh to every segment keeps the lists cumulative, so earlier operations gain the new
    // controls too, as controls_of expects.
    if (control_segments.empty() || control_segments.back().first != operations.size())
        control_segments.emplace_back(operations.size(), std::vector<size_t>{});
    for (ControlSegment& segment : control_segments)
        segment.second.insert(segment.second.end(), fresh.begin(), fresh.end());
}

QCircuit& QCircuit::add_control_in_place(const std::vector<size_t>& controls) {
    control_in_place(controls);
    return *this;
}

void QCircuit::clear() {
    while (!operations.empty()) operations.pop_back();
    dagger_segments.clear();
    control_segments.clear();
    dagger_op_count = 0;
}

std::vector<size_t> QCircuit::qubits() const {
    update_qubits_cache();
    // Controls come first, followed by the cached qubits of the operations.
    std::vector<size_t> all = control_qubits();
    all.insert(all.end(), quantum_register.qubits.begin(), quantum_register.qubits.end());
    return all;
}

std::vector<size_t> QCircuit::target_qubits() const {
    update_qubits_cache();
    return quantum_register.qubits;
}

std::vector<size_t> QCircuit::control_qubits() const {
    // The front segment is a superset of every later one, because control_in_place adds each new
    // control to all existing segments.
    return control_segments.empty() ? std::vector<size_t>{} : control_segments.front().second;
}

void QCircuit::update_qubits_cache() const {
    if (quantum_register.cache_valid) return;
    // A gate's and a nested circuit's qubits() both begin with their controls.
    for (const QCircuitOp& operation : operations)
        std::visit([&](const auto& op) { quantum_register.add_qubits(op.qubits()); }, operation);
    quantum_register.cache_valid = true;
}

const std::vector<size_t>* QCircuit::controls_of(size_t index) const {
    // Segment lists are cumulative: the first segment that reaches an
    // operation already lists every control that applies to it.
    for (const ControlSegment& segment : control_segments)
        if (index < segment.first) return &segment.second;
    // nullptr means the operation was appended after the last control call and has no
    // circuit-level controls.
    return nullptr;
}

std::vector<QCircuitOp> QCircuit::segmented_operations() const {
    std::vector<QCircuitOp> applied = operations;
    for (size_t i = 0; i < applied.size(); ++i)
        if (const std::vector<size_t>* controls = controls_of(i)) add_controls(applied[i], *controls);
    for (size_t i = 0; i < applied.size(); ++i)
        if (is_dagger(i)) dagger_operation(applied[i]);
    return applied;
}

std::vector<QGate> QCircuit::gate_operations(bool only_two_qubit) const {
    return flat_gates(*this, only_two_qubit);
}

std::int32_t QCircuit::num_2q_gate() const {
    std::int32_t count = 0;
    for (const QCircuitOp& operation : operations) {
        // Counts the stored qubits_num of gates and recurses into nested circuits. Circuit-level
        // controls held in control_segments are not applied here.
        if (const QGate* gate = std::get_if<QGate>(&operation)) count += gate->qubits_num() == 2 ? 1 : 0;
        else count += std::get<QCircuit>(operation).num_2q_gate();
    }
    return count;
}

QCircuit& QCircuit::remap(const std::vector<int>& new_qubits) {
    // in_use holds every qubit, controls included, in ascending order. Extra entries in new_qubits
    // are ignored. Example: qubits {2, 5} with {0, 1} map 2 to 0 and 5 to 1.
    const std::vector<size_t> in_use = sorted_distinct(qubits());
    if (new_qubits.size() < in_use.size()) VEXIL3_REPORT_ERROR("remap", "remap qubits size error.");
    check_new_indices(new_qubits, "remap_qubits");
    apply_qubit_map(make_index_map(in_use, new_qubits));
    return *this;
}

QCircuit& QCircuit::remap(std::initializer_list<int> new_qubits) { return remap(std::vector<int>(new_qubits)); }

void QCircuit::apply_qubit_map(const std::vector<size_t>& map) {
    // The cache is brought up to date first, so the register renames the current qubit set.
    update_qubits_cache();
    OperationHandler::remap(operations, map, {});
    for (ControlSegment& segment : control_segments)
        for (size_t& c : segment.second) c = map.at(c);
    quantum_register.rename(map);  // the cache, valid above, stays valid under the renaming
}

}  // namespace Vexil3
