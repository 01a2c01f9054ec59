/*
 * Stores gate errors and read-out errors for a noise model and answers lookups by gate type and
 * qubits. For each gate type a registry holds the qubits errors were added for, and error tuples
 * hold error lists for one qubit or one unordered pair, with -1 standing for every qubit.
 * add_quantum_error merges the registry, then set_single_gate_error or set_double_gate_error calls
 * update_error_tuple once per qubit or pair. Callers test check before get_quantum_error, which
 * throws when nothing matches, as NoiseCircuit::append_errors does.
 */
#include "Core/Noise/NoiseModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "Core/Noise/NoiseUtils.h"
#include "Core/QuantumCircuit/QMeasure.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

constexpr const char* kSetQubits = "set qubits error";
constexpr const char* kUpdateTuple = "update quantum error tuple error";

// Merges the qubits already registered for the type into `qubits` (distinct,
// ascending) and registers the result.
std::vector<size_t> merge_registered(std::map<GateType, std::vector<size_t>>& registry, GateType type,
                                     std::vector<size_t> qubits) {
    // operator[] creates an empty entry for a type seen first, so the first time the result is
    // just `qubits` made distinct and ascending.
    std::vector<size_t>& registered = registry[type];
    qubits.insert(qubits.end(), registered.begin(), registered.end());
    NoiseUtils::unique_vector(qubits);
    registered = qubits;
    return qubits;
}

// The number of leading qubits of a gate that the lookups of its type read.
size_t looked_up_qubits(GateType type) { return is_single_gate(type) ? 1 : 2; }

// add_read_out_error refuses any qubit below -1, so no read-out matrix is stored under this key
// and a qubit beyond int range falls back to the all-qubit matrix.
constexpr int kNoRegisteredQubit = -2;

// The key under which a qubit's errors are registered; a qubit beyond the
// key range can hold no error of its own, so it gets a key nothing uses.
int qubit_key(size_t qubit) {
    return qubit <= static_cast<size_t>(std::numeric_limits<int>::max()) ? static_cast<int>(qubit)
                                                                          : kNoRegisteredQubit;
}

void refuse_unkeyed(const std::vector<size_t>& qubits) {
    for (const size_t q : qubits)
        if (qubit_key(q) == kNoRegisteredQubit)
            VEXIL3_REPORT_ERROR("add_quantum_error", fmt::format("add_quantum_error: qubit {} is beyond the largest "
                                                                 "qubit a noise model holds ({})",
                                                                 q, std::numeric_limits<int>::max()));
}

// How far from 1 the rows of a model's read-out matrix may sum.
constexpr double kReadOutRowTolerance = 1e-6;

}  // namespace

bool NoiseModel::is_enabled() const {
    // Enabled as soon as one error tuple or read-out matrix has been added.
    return !m_single_error_tuples.empty() || !m_double_error_tuples.empty() || !m_read_out_errors.empty();
}

void NoiseModel::add_quantum_error(const QuantumError& error, GateType type, std::vector<size_t> qubits) {
    refuse_unkeyed(qubits);
    if (is_single_gate(type)) {
        // For a single-qubit gate an empty list registers nothing new: the error goes to the
        // qubits registered before, or to the -1 all-qubit tuple when there are none.
        set_single_gate_error(type, error, merge_registered(m_single_gate_qubits, type, std::move(qubits)));
        return;
    }
    if (!is_double_gate(type)) VEXIL3_REPORT_ERROR("add_quantum_error", "add_quantum_error gate type error.");
    // One qubit cannot form a pair, while an empty list below means every pair.
    if (qubits.size() == 1) throw std::runtime_error("double gate error at least 2 qubits.");
    error.check_fits_gate(type, 2);
    if (qubits.empty()) {
        // Clearing the registry makes check accept the type on any qubits, and the error goes to
        // the (-1, -1) tuple.
        m_double_gate_qubits[type].clear();
        set_double_gate_error(type, error, {});
        return;
    }
    // The error goes to every pair among the merged qubits: adding {2, 3} after {0, 1} attaches it
    // to all six pairs of {0, 1, 2, 3}, (0, 1) included.
    set_double_gate_error(type, error, merge_registered(m_double_gate_qubits, type, std::move(qubits)));
}

void NoiseModel::add_quantum_error(const QuantumError& error, std::vector<GateType> types, std::vector<size_t> qubits) {
    for (const GateType type : types) add_quantum_error(error, type, qubits);
}

void NoiseModel::add_all_qubit_quantum_error(const QuantumError& error, GateType type) {
    add_quantum_error(error, type, {});
}

void NoiseModel::add_all_qubit_quantum_error(const QuantumError& error, std::vector<GateType> types) {
    for (const GateType type : types) add_all_qubit_quantum_error(error, type);
}

void NoiseModel::set_single_gate_error(GateType type, const QuantumError& error, const std::vector<size_t>& qubits) {
    if (!is_single_gate(type)) throw std::runtime_error(kSetQubits);
    if (qubits.empty()) update_error_tuple(type, -1, error);
    for (const size_t q : qubits) update_error_tuple(type, static_cast<int>(q), error);
}

void NoiseModel::set_double_gate_error(GateType type, const QuantumError& error, const std::vector<size_t>& qubits) {
    if (is_single_gate(type)) throw std::runtime_error(kSetQubits);
    if (qubits.empty()) update_error_tuple(type, -1, -1, error);
    std::set<std::pair<size_t, size_t>> pairs;
    // Each unordered pair is stored once with its smaller qubit first: {2, 0, 1} gives (0, 1), (0,
    // 2) and (1, 2).
    for (size_t i = 0; i < qubits.size(); ++i)
        for (size_t j = i + 1; j < qubits.size(); ++j) pairs.emplace(std::minmax(qubits[i], qubits[j]));
    for (const auto& [a, b] : pairs) update_error_tuple(type, static_cast<int>(a), static_cast<int>(b), error);
}

void NoiseModel::update_error_tuple(GateType type, int qubit, const QuantumError& error) {
    if (!is_single_gate(type)) throw std::runtime_error(kUpdateTuple);
    // With qubit -1 the error joins the first tuple of the type whatever its qubit; a new tuple is
    // made only when no tuple matches.
    for (auto& [tuple_type, tuple_qubit, errors] : m_single_error_tuples) {
        if (tuple_type == type && (qubit == -1 || tuple_qubit == qubit)) {
            errors.push_back(error);
            return;
        }
    }
    m_single_error_tuples.emplace_back(type, qubit, std::vector<QuantumError>{error});
}

void NoiseModel::update_error_tuple(GateType type, int qubit0, int qubit1, const QuantumError& error) {
    if (is_single_gate(type)) throw std::runtime_error(kUpdateTuple);
    // The all-pairs form appends the error to every tuple of the type, stops at an existing (-1,
    // -1) tuple and otherwise adds one at the end.
    const bool every_pair = qubit0 == -1 && qubit1 == -1;
    for (auto& [tuple_type, first, second, errors] : m_double_error_tuples) {
        if (tuple_type != type) continue;
        const bool same_pair = first == qubit0 && second == qubit1;
        if (same_pair || every_pair) errors.push_back(error);
        if (same_pair) return;
    }
    m_double_error_tuples.emplace_back(type, qubit0, qubit1, std::vector<QuantumError>{error});
}

void NoiseModel::add_read_out_error(const ReadOutMatrix& probs, int qubit) {
    // The matrix is checked by is_read_out_matrix with kReadOutRowTolerance; qubit -1 means all
    // qubits, and a later matrix for the same qubit replaces the earlier one.
    if (probs.size() != 2) VEXIL3_REPORT_ERROR("add_read_out_error", "add_read_out_error arg error.");
    if (qubit < -1)
        VEXIL3_REPORT_ERROR("add_read_out_error", fmt::format("add_read_out_error: qubit {} is negative", qubit));
    if (!is_read_out_matrix(probs, kReadOutRowTolerance))
        VEXIL3_REPORT_ERROR("add_read_out_error", "single qubit read out arg error.");
    m_read_out_errors[qubit] = probs;
}

void NoiseModel::add_all_qubit_read_out_error(const ReadOutMatrix& probs) { add_read_out_error(probs, -1); }

std::optional<NoiseModel::ReadOutMatrix> NoiseModel::read_out_error(size_t qubit) const {
    // The qubit's own matrix wins over the all-qubit one under -1; with neither there is no
    // read-out error.
    for (const int key : {qubit_key(qubit), -1}) {
        const auto found = m_read_out_errors.find(key);
        if (found != m_read_out_errors.end()) return found->second;
    }
    return std::nullopt;
}

bool NoiseModel::check(GateType type, std::vector<size_t> qubits) const {
    const auto& registry = is_single_gate(type) ? m_single_gate_qubits : m_double_gate_qubits;
    const auto found = registry.find(type);
    if (found == registry.end()) return false;
    const std::vector<size_t>& registered = found->second;
    // An empty registry entry marks an all-qubit error, so any qubits pass.
    if (registered.empty()) return true;
    const size_t needed = looked_up_qubits(type);
    if (qubits.size() < needed) return false;
    // Only the leading qubits that lookups read must be registered: for a two-qubit type
    // registered on {0, 1}, qubits (1, 0, 5) pass and (0, 2) do not.
    return std::all_of(qubits.begin(), qubits.begin() + static_cast<std::ptrdiff_t>(needed), [&](size_t q) {
        return std::find(registered.begin(), registered.end(), q) != registered.end();
    });
}

std::vector<QuantumError> NoiseModel::get_quantum_error(GateType type, const std::vector<size_t>& qubits) const {
    // Fewer qubits than the lookup reads, or no matching tuple, ends in the runtime_error below.
    if (qubits.size() >= looked_up_qubits(type)) {
        const int q0 = qubit_key(qubits[0]);
        if (is_single_gate(type)) {
            // Tuples are scanned in insertion order; the first of the type with qubit -1 or the
            // gate's qubit wins.
            for (const auto& [tuple_type, qubit, errors] : m_single_error_tuples)
                if (tuple_type == type && (qubit == -1 || qubit == q0)) return errors;
        } else {
            const int q1 = qubit_key(qubits[1]);
            for (const auto& [tuple_type, first, second, errors] : m_double_error_tuples) {
                const bool every_pair = first == -1 && second == -1;
                // Pairs compare unordered, so (3, 1) finds the tuple stored as (1, 3), and an
                // all-pairs tuple matches any pair.
                if (tuple_type == type && (every_pair || std::minmax(first, second) == std::minmax(q0, q1)))
                    return errors;
            }
        }
    }
    throw std::runtime_error("get_quantum_error");
}

}  // namespace Vexil3
