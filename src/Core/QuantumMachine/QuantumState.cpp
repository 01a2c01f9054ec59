#include "Core/QuantumMachine/QuantumState.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string_view>

#include <fmt/format.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "Core/QuantumMachine/RandomSources.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

using FlatMatrix = std::vector<std::complex<double>>;

FlatMatrix flatten_row_major(const Eigen::MatrixXcd& m) {
    FlatMatrix flat(static_cast<size_t>(m.size()));
    for (Eigen::Index r = 0; r < m.rows(); ++r)
        for (Eigen::Index c = 0; c < m.cols(); ++c) flat[static_cast<size_t>(r * m.cols() + c)] = m(r, c);
    return flat;
}

// Each engine type draws its read-out errors from a stream of its own.
template <typename Engine>
struct ReadOutStream;
template <>
struct ReadOutStream<QStateCPU<double>> {
    static constexpr std::string_view name = "read-out QStateCPU<double>";
};
template <>
struct ReadOutStream<QStateCPU<float>> {
    static constexpr std::string_view name = "read-out QStateCPU<float>";
};

template <typename Engine>
std::mt19937_64& read_out_engine() {
    static std::mt19937_64& engine = simulation_engine(ReadOutStream<Engine>::name);
    return engine;
}

}  // namespace

template <typename Engine>
void QuantumState<Engine>::init_state(const std::vector<std::complex<double>>& v) {
    if (v.size() < 2) return;
    m_qstate.init_state(static_cast<size_t>(std::log2(static_cast<double>(v.size()))), v);
}

template <typename Engine>
void QuantumState<Engine>::process_gate(const QGate& gate) {
    const GateType type = gate.gate_type();
    if (type > CONTROLLED_U3) return;  // barriers, measure markers, echo and idle change nothing
    const bool dagger = m_is_dagger != gate.is_dagger();
    std::vector<size_t> targets = gate.target_qubits();
    const std::vector<size_t> controls = merged_controls(gate);
    for (size_t t : targets)
        if (std::binary_search(controls.begin(), controls.end(), t))
            VEXIL3_REPORT_ERROR("process_gate", "Repeated qubit positions found.");
    if (targets.empty()) VEXIL3_REPORT_ERROR("process_gate", "gate.qubits_num() == 0.");

    if (type == TOFFOLI && targets.size() == 3 && targets[0] != targets[1]) {
        // A doubly controlled X: only the pairs with both first targets set
        // are exchanged, no 8 x 8 product is formed.
        std::vector<size_t> all_controls = controls;
        all_controls.insert(all_controls.end(), targets.begin(), targets.begin() + 2);
        if (std::find(all_controls.begin(), all_controls.end(), targets[2]) == all_controls.end())
            return m_qstate._X(targets[2], all_controls);
    }

    FlatMatrix flat = flatten_row_major(gate.matrix(false));
    switch (targets.size()) {
        case 1:
            if (controls.empty()) m_qstate.apply_single_gate(targets[0], flat, dagger, type);
            else m_qstate.apply_single_gate_with_control(targets[0], controls, flat, dagger, type);
            return;
        case 2:
            if (controls.empty()) m_qstate.apply_double_gate(targets[0], targets[1], flat, dagger, type);
            else m_qstate.apply_double_gate_with_control(targets[0], targets[1], controls, flat, dagger, type);
            return;
        default:
            // The engine reads bit j of a multi-target matrix as the j-th listed target.
            if (first_target_is_high_bit(type)) std::reverse(targets.begin(), targets.end());
            if (controls.empty()) m_qstate.apply_gate(targets, flat, dagger);
            else m_qstate.apply_control_gate(targets, controls, flat, dagger);
    }
}

template <typename Engine>
void QuantumState<Engine>::process_karus(const Karus& karus) {
    const std::vector<size_t> qubits = karus.qubits();
    std::vector<FlatMatrix> operators = karus.karus_matrices();
    if (operators.empty()) return;  // no operator: the state is left as it is

    auto apply_scaled = [&](FlatMatrix& op, double probability) {
        const double scale = 1.0 / std::sqrt(probability);
        for (auto& element : op) element *= scale;
        m_qstate.apply_gate(qubits, op, false);
    };
    double total = 0.0;
    if (operators.size() >= 2) {
        const double u = random_generator19937(0.0, 1.0);
        for (size_t i = 0; i + 1 < operators.size(); ++i) {
            const double p = m_qstate.get_expectation_value(qubits, operators[i]);
            total += p;
            if (total > u) return apply_scaled(operators[i], p);
        }
    }
    const double remaining = 1.0 - total;
    if (!(remaining > 0.0))
        VEXIL3_REPORT_ERROR("process_karus", fmt::format("Kraus operators leave no probability for the last "
                                                         "operator (the others sum to {}).", total));
    apply_scaled(operators.back(), remaining);
}

template <typename Engine>
void QuantumState<Engine>::process_measure(const QMeasure& measure) {
    if (is_optimize_measure()) return pre_process_measure(measure);
    const size_t qubit = measure.get_qubit();
    const auto& read_out = measure.get_read_out_probs();
    const int outcome = m_qstate.apply_measure(qubit);
    if (read_out.size() <= static_cast<size_t>(outcome))
        VEXIL3_REPORT_ERROR("process_measure", fmt::format("the read-out matrix of qubit {} has no row for outcome {}.",
                                                           qubit, outcome));
    const size_t reported = sample_discrete_index(read_out_engine<Engine>(), read_out[static_cast<size_t>(outcome)]);
    m_result.m_cbits[measure.get_cbit().index] = reported != 0;
}

template <typename Engine>
void QuantumState<Engine>::measure_noncollapsing(size_t shots) {
    if (m_measure_qubits.empty()) return;
    const std::vector<double> probs = m_result.get_prob_list(m_measure_qubits);
    for (size_t outcome : sample_outcomes(probs, shots)) {
        for (size_t j = 0; j < m_measure_cbits.size(); ++j) m_result.m_cbits[m_measure_cbits[j]] = (outcome >> j) & 1u;
        m_result.record_shot();
    }
}

template class QuantumState<QStateCPU<double>>;
template class QuantumState<QStateCPU<float>>;

}  // namespace Vexil3
