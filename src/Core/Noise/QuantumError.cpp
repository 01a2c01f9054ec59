/*
 * QuantumError holds a noise channel either as Kraus matrices or as Pauli strings with weights;
 * the Pauli-string form may also carry a Kraus list set by the factories. The constructors check
 * their input and fix the qubit count. tensor, expand and compose build new errors through
 * NoiseUtils, and kraus_form first turns Pauli strings into operators where needed. error_circuit
 * draws one Pauli string with noise_random_engine and turns its letters into gates on the given
 * qubits.
 */
#include "Core/Noise/QuantumError.h"

#include <cmath>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>

#include <fmt/format.h>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Core/QuantumMachine/RandomSources.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

using NoiseUtils::get_compose_karus_matrices;
using NoiseUtils::get_tensor_matrices;
using NoiseUtils::tensor_map;

namespace {

constexpr const char* kNoiseOpType = "NoiseOpType error.";
constexpr const char* kSingleQubits = "single gate quantum error qubits != 1.";

bool is_pauli_letter(char c) { return c == 'X' || c == 'Y' || c == 'Z' || c == 'I'; }

const std::map<char, GateType> pauli_gates{{'X', X}, {'Y', Y}, {'Z', Z}};

// One key of the map, drawn by weight in the map's iteration order.
const std::string& draw_key(const QuantumError::PauliMap& ops) {
    // The weights are taken in the map's iteration order, and std::next walks the same order back
    // to the drawn index. The map must not change between the two walks.
    std::vector<double> weights;
    for (const auto& entry : ops) weights.push_back(entry.second);
    const size_t index = sample_discrete_index(noise_random_engine(), weights);
    return std::next(ops.begin(), static_cast<std::ptrdiff_t>(index))->first;
}

// The error of `first` on the first qubit and `second` on the second, in the
// form of first's kind. A Kraus operation reads bit j of its matrices as its
// j-th qubit, so `first` takes the low half of the index: second (x) first.
QuantumError tensor_of(const QuantumError& first, const QuantumError& second, const char* function) {
    // tensor has already checked that both errors have the same kind; tensor_inplace passes the
    // same error twice.
    switch (first.m_noise_type) {
        case NoiseOpType::KARUS_MATRICES:
            return QuantumError(get_tensor_matrices(second.m_karus_matrices, first.m_karus_matrices));
        case NoiseOpType::PAULI_STRINGS:
            return QuantumError(tensor_map(first.m_error_ops, second.m_error_ops));
    }
    VEXIL3_REPORT_ERROR(function, kNoiseOpType);
}

// Any letter other than X, Y or Z, including I, gives the identity.
NoiseUtils::FlatMatrix pauli_flat(char letter) {
    using C = std::complex<double>;
    switch (letter) {
        case 'X': return {C{0}, C{1}, C{1}, C{0}};
        case 'Y': return {C{0}, C{0, -1}, C{0, 1}, C{0}};
        case 'Z': return {C{1}, C{0}, C{0}, C{-1}};
        default: return {C{1}, C{0}, C{0}, C{1}};
    }
}

// The Kraus operators of an error: its own list, or, for Pauli strings held
// without one, sqrt(w) P for every string P of weight w, letter i on qubit i
// (bit i of the matrix index).
QuantumError::KarusList kraus_form(const QuantumError& error) {
    // A Pauli-string error that also carries a Kraus list uses that list rather than one rebuilt
    // from its weights.
    if (error.m_noise_type == NoiseOpType::KARUS_MATRICES || !error.m_karus_matrices.empty())
        return error.m_karus_matrices;
    QuantumError::KarusList list;
    for (const auto& [key, weight] : error.m_error_ops) {
        // Written as a negated comparison so that a NaN weight is also rejected.
        if (!(weight >= 0)) throw std::runtime_error(fmt::format("pauli error weight {} is negative.", weight));
        // The product starts as a 1x1 matrix holding sqrt(weight), and each letter is tensored on
        // the left. For "XZ" this gives Z ⊗ X · sqrt(w), with X on bit 0.
        NoiseUtils::FlatMatrix op{std::sqrt(weight)};
        for (const char letter : key) op = NoiseUtils::tensor(pauli_flat(letter), op);
        list.push_back(std::move(op));
    }
    return list;
}

}  // namespace

std::mt19937_64& noise_random_engine() {
    // The reference is bound on the first call and returned by every later call.
    static std::mt19937_64& engine = simulation_engine("noise");
    return engine;
}

// get_karus_error_qubit_num runs in the initialiser, so an empty list or one with mixed sizes
// throws before anything is stored.
QuantumError::QuantumError(const KarusList& karus)
    : m_qubit_num(NoiseUtils::get_karus_error_qubit_num(karus)),
      m_noise_type(NoiseOpType::KARUS_MATRICES),
      m_karus_matrices(karus) {}

QuantumError::QuantumError(const PauliMap& ops) {
    if (ops.empty()) throw std::runtime_error("quantum error ops is empty.");
    for (const auto& [key, weight] : ops)
        for (const char c : key)
            if (!is_pauli_letter(c)) VEXIL3_REPORT_ERROR("QuantumError", "quantum error ops in [X, Y, Z, I]");
    // The qubit count comes from the first key's length; other keys are not compared here, though
    // error_circuit checks the length of the key it draws.
    m_qubit_num = ops.begin()->first.size();
    m_noise_type = NoiseOpType::PAULI_STRINGS;
    m_error_ops = ops;
    m_error_ops.max_load_factor(1.0f);
}

// Both errors must act on one qubit and be of the same kind; the result acts on two qubits.
QuantumError QuantumError::tensor(const QuantumError& other) const {
    if (m_qubit_num != 1 || other.m_qubit_num != 1) throw std::runtime_error("tensor qubit num error");
    if (m_noise_type != other.m_noise_type) throw std::runtime_error("tensor error_type error");
    return tensor_of(*this, other, "tensor");
}

// No qubit-count check is made here, unlike tensor.
void QuantumError::tensor_inplace() { *this = tensor_of(*this, *this, "tensor_inplace"); }

QuantumError QuantumError::expand(const QuantumError& other) const {
    if (m_qubit_num != 1 || other.m_qubit_num != 1) throw std::runtime_error("expand qubit num error");
    // The result is always in Kraus form, with products other_k · this_j in that order.
    return QuantumError(get_compose_karus_matrices(kraus_form(other), kraus_form(*this)));
}

QuantumError QuantumError::compose(const QuantumError& other) const {
    if (m_qubit_num != other.m_qubit_num) throw std::runtime_error("compose qubit num error");
    // Qubit counts must match; the result holds products this_k · other_j.
    return QuantumError(get_compose_karus_matrices(kraus_form(*this), kraus_form(other)));
}

void QuantumError::compose_with_itself() {
    // The Kraus list is built once and used for both factors.
    const KarusList own = kraus_form(*this);
    *this = QuantumError(get_compose_karus_matrices(own, own));
}

void QuantumError::expand_inplace() { compose_with_itself(); }
void QuantumError::compose_inplace() { compose_with_itself(); }

void QuantumError::check_fits_gate(GateType type, size_t gate_qubits) const {
    // Only Kraus-form errors are checked; a Pauli-string error passes for a gate of any width.
    if (m_noise_type != NoiseOpType::KARUS_MATRICES || m_qubit_num == gate_qubits) return;
    VEXIL3_REPORT_ERROR("check_fits_gate",
                        fmt::format("karus error on {} qubit(s) does not fit gate {} on {} qubit(s).", m_qubit_num,
                                    gate_type_to_name.at(type), gate_qubits));
}

QuantumError::KarusList QuantumError::two_qubit_karus_matrices() const {
    // Valid only for a one-qubit Kraus error; get_tensor_matrices throws on any other size.
    return get_tensor_matrices(m_karus_matrices, m_karus_matrices);
}

// The Pauli strings to draw from for these qubits; `tensored` holds them when
// a one-qubit error is spread over two qubits.
const QuantumError::PauliMap& QuantumError::candidate_ops(const std::vector<size_t>& qubits,
                                                          PauliMap& tensored) const {
    if (qubits.size() == 1) {
        if (m_qubit_num != 1) VEXIL3_REPORT_ERROR("error_circuit", kSingleQubits);
        return m_error_ops;
    }
    if (qubits.size() != 2) VEXIL3_REPORT_ERROR("error_circuit", "error_circuit takes one or two qubits.");
    // A two-qubit error is used as it is, while a one-qubit error is tensored with itself into the
    // caller's `tensored`.
    if (m_qubit_num == 2) return m_error_ops;
    if (m_qubit_num != 1) VEXIL3_REPORT_ERROR("error_circuit", kSingleQubits);
    tensored = tensor_map(m_error_ops, m_error_ops);
    return tensored;
}

QCircuit QuantumError::error_circuit(const std::vector<size_t>& qubits) const {
    // Declared here so that the reference candidate_ops may return into it stays valid until the
    // draw.
    PauliMap tensored;
    const PauliMap& ops = candidate_ops(qubits, tensored);
    // A Kraus-only error has no weighted strings to draw from.
    if (ops.empty()) VEXIL3_REPORT_ERROR("error_circuit", "error_circuit needs an error given by Pauli strings.");
    const std::string& drawn = draw_key(ops);
    if (drawn.size() != qubits.size()) VEXIL3_REPORT_ERROR("error_circuit", "error_ops and qubits error.");

    QCircuit circuit;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const auto gate = pauli_gates.find(drawn[i]);
        if (gate != pauli_gates.end())
            circuit.append_gate(QGateImplementation::getInstance().implement(gate->second, {qubits[i]}, {}, {}));
    }
    return circuit;
}

}  // namespace Vexil3
