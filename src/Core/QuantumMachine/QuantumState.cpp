#include "Core/QuantumMachine/QuantumState.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string_view>

#include <fmt/format.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/IndexRemap.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"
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

// Puts the targets in the order in which the engine reads the gate's matrix.
// A gate's own matrix has its first target as the high bit where
// first_target_is_high_bit holds, else target j as bit j. The MPS engine
// reads the first listed qubit as the high bit; the state-vector engine
// orders one- and two-target kinds itself and reads bit j of a larger matrix
// from the j-th listed target.
template <typename Engine>
void order_targets_for_engine(std::vector<size_t>& targets, GateType type) {
    const bool first_high = first_target_is_high_bit(type);
    if constexpr (std::is_same_v<Engine, QStateMPS>) {
        if (!first_high) std::reverse(targets.begin(), targets.end());
    } else if (targets.size() >= 3 && first_high) {
        std::reverse(targets.begin(), targets.end());
    }
}

// The gates of fused and blocked programs: the state-vector engine applies
// them by their matrices' entries (QStateCPU::apply_block).
bool is_block(GateType type) { return type == ORACLE || type == U4; }

// A gate's targets and its controls joined with the walker's, refused when
// they share a qubit or the gate has no target.
std::pair<std::vector<size_t>, std::vector<size_t>> checked_qubits(const QProgProcessor& walker, const QGate& gate) {
    std::vector<size_t> targets = gate.target_qubits();
    std::vector<size_t> controls = walker.merged_controls(gate);
    for (size_t t : targets)
        if (std::binary_search(controls.begin(), controls.end(), t))
            VEXIL3_REPORT_ERROR("process_gate", "Repeated qubit positions found.");
    if (targets.empty()) VEXIL3_REPORT_ERROR("process_gate", "gate.qubits_num() == 0.");
    return {std::move(targets), std::move(controls)};
}

// A block gate as the state-vector engine takes it.
template <typename Engine>
BlockCall block_call(const QProgProcessor& walker, const QGate& gate) {
    auto [targets, controls] = checked_qubits(walker, gate);
    order_targets_for_engine<Engine>(targets, gate.gate_type());
    return {std::move(targets), std::move(controls), flatten_row_major(gate.matrix(false)),
            walker.m_is_dagger != gate.is_dagger()};
}

// Consecutive block gates gathered for the state-vector engine, which takes
// each run of them at once: added one by one, handed over before any other
// operation and at the end of a walk, and at most kMostAtOnce at a time, so
// that their matrices are held twice (here and planned) only for a bounded
// stretch.
template <typename Engine>
class BlockRuns {
public:
    explicit BlockRuns(Engine& engine) : engine_(engine) {}

    void add(BlockCall block) {
        blocks_.push_back(std::move(block));
        if (blocks_.size() == kMostAtOnce) flush();
    }
    void flush() {
        if (!blocks_.empty()) engine_.apply_blocks(blocks_);
        blocks_.clear();
    }

private:
    static constexpr size_t kMostAtOnce = 256;
    Engine& engine_;
    std::vector<BlockCall> blocks_;
};

// A Kraus operation reads its j-th qubit as bit j of its operators; the MPS
// engine reads the first listed qubit as the high bit.
template <typename Engine>
std::vector<size_t> kraus_qubits_for_engine(std::vector<size_t> qubits) {
    if constexpr (std::is_same_v<Engine, QStateMPS>) std::reverse(qubits.begin(), qubits.end());
    return qubits;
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
template <>
struct ReadOutStream<QStateMPS> {
    static constexpr std::string_view name = "read-out QStateMPS";
};

template <typename Engine>
std::mt19937_64& read_out_engine() {
    static std::mt19937_64& engine = simulation_engine(ReadOutStream<Engine>::name);
    return engine;
}

// Compared in place: this runs for every reported bit.
bool is_identity_read_out(const std::vector<std::vector<double>>& read_out) {
    const auto row_is = [&](size_t r, double p0, double p1) {
        return read_out[r].size() == 2 && read_out[r][0] == p0 && read_out[r][1] == p1;
    };
    return read_out.size() == 2 && row_is(0, 1.0, 0.0) && row_is(1, 0.0, 1.0);
}

// The bit a measurement reports for `outcome`: a draw from the read-out row of
// that outcome.
template <typename Engine>
bool read_out_bit(const std::vector<std::vector<double>>& read_out, int outcome, size_t qubit) {
    if (is_identity_read_out(read_out)) return outcome != 0;
    if (read_out.size() <= static_cast<size_t>(outcome))
        VEXIL3_REPORT_ERROR("process_measure", fmt::format("the read-out matrix of qubit {} has no row for outcome {}.",
                                                           qubit, outcome));
    return sample_discrete_index(read_out_engine<Engine>(), read_out[static_cast<size_t>(outcome)]) != 0;
}

// `shots` samples of the measured qubits, drawn from the register without
// collapsing it, recorded as shots in ascending order of their outcome (bit j
// from the j-th measured qubit), as sampling from a probability list does:
// the MPS engine never builds the amplitudes. Each bit passes through its
// measurement's read-out matrix.
void record_register_samples(QStateMPS& engine, QResult& result, const std::vector<size_t>& measured_qubits,
                             const std::vector<size_t>& measured_cbits,
                             const std::vector<std::vector<std::vector<double>>>& read_outs, size_t shots) {
    if (shots > static_cast<size_t>(std::numeric_limits<int>::max()))
        VEXIL3_REPORT_ERROR("measure_noncollapsing", fmt::format("{} shots are too many to sample.", shots));
    const std::vector<size_t> qubits = sorted_distinct(measured_qubits);
    const size_t count = measured_qubits.size();
    std::vector<size_t> slot(count);  // measurement j reads sample entry slot[j]
    for (size_t j = 0; j < count; ++j)
        slot[j] = static_cast<size_t>(std::lower_bound(qubits.begin(), qubits.end(), measured_qubits[j]) - qubits.begin());
    std::vector<std::vector<bool>> outcomes;  // bit j at entry L-1-j, so that the order of the lists is theirs
    outcomes.reserve(shots);
    for (const std::vector<size_t>& sample : engine.measure_all_noncollapsing(qubits, static_cast<int>(shots))) {
        std::vector<bool>& bits = outcomes.emplace_back(count);
        for (size_t j = 0; j < count; ++j) {
            const int outcome = sample[slot[j]] != 0 ? 1 : 0;
            bits[count - 1 - j] = read_out_bit<QStateMPS>(read_outs[j], outcome, measured_qubits[j]);
        }
    }
    std::sort(outcomes.begin(), outcomes.end());
    for (const std::vector<bool>& bits : outcomes) {
        for (size_t j = 0; j < measured_cbits.size(); ++j) result.m_cbits[measured_cbits[j]] = bits[bits.size() - 1 - j];
        result.record_shot();
    }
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
    if (changes_no_state(type)) return;
    if constexpr (!std::is_same_v<Engine, QStateMPS>) {
        if (is_block(type)) {
            const BlockCall block = block_call<Engine>(*this, gate);
            return m_qstate.apply_block(block.targets, block.controls, block.matrix, block.dagger);
        }
    }
    const bool dagger = m_is_dagger != gate.is_dagger();
    auto [targets, controls] = checked_qubits(*this, gate);

    if constexpr (!std::is_same_v<Engine, QStateMPS>) {
        if (type == TOFFOLI && targets.size() == 3 && targets[0] != targets[1]) {
            // A doubly controlled X: only the pairs with both first targets
            // set are exchanged, no 8 x 8 product is formed.
            std::vector<size_t> all_controls = controls;
            all_controls.insert(all_controls.end(), targets.begin(), targets.begin() + 2);
            if (std::find(all_controls.begin(), all_controls.end(), targets[2]) == all_controls.end())
                return m_qstate._X(targets[2], all_controls);
        }
    }

    FlatMatrix flat = flatten_row_major(gate.matrix(false));
    order_targets_for_engine<Engine>(targets, type);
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
            if (controls.empty()) m_qstate.apply_gate(targets, flat, dagger);
            else m_qstate.apply_control_gate(targets, controls, flat, dagger);
    }
}

template <typename Engine>
void QuantumState<Engine>::process_circuit(const QCircuit& circuit) {
    if constexpr (std::is_same_v<Engine, QStateMPS>) {
        QProgProcessor::process_circuit(circuit);
    } else {
        const std::vector<QGate> gates = circuit.gate_operations(false);
        BlockRuns<Engine> runs(m_qstate);
        const auto visit = [&](const QGate& gate) {
            if (is_block(gate.gate_type())) return runs.add(block_call<Engine>(*this, gate));
            runs.flush();
            process_gate(gate);
        };
        if (m_is_dagger) std::for_each(gates.rbegin(), gates.rend(), visit);
        else std::for_each(gates.begin(), gates.end(), visit);
        runs.flush();
    }
}

template <typename Engine>
void QuantumState<Engine>::process_program_operations(const std::vector<QProgOp>& operations) {
    if constexpr (std::is_same_v<Engine, QStateMPS>) {
        process_operations(operations, false);
    } else {
        BlockRuns<Engine> runs(m_qstate);
        for (const QProgOp& operation : operations) {
            const QGate* gate = std::get_if<QGate>(&operation);
            if (gate && is_block(gate->gate_type())) {
                runs.add(block_call<Engine>(*this, *gate));
                continue;
            }
            runs.flush();
            process_operation(operation);
        }
        runs.flush();
    }
}

template <typename Engine>
void QuantumState<Engine>::process_karus(const Karus& karus) {
    std::vector<size_t> qubits = kraus_qubits_for_engine<Engine>(karus.qubits());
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
    const int outcome = m_qstate.apply_measure(qubit);
    m_result.m_cbits[measure.get_cbit().index] = read_out_bit<Engine>(measure.get_read_out_probs(), outcome, qubit);
}

template <typename Engine>
void QuantumState<Engine>::measure_noncollapsing(size_t shots) {
    if (m_measure_qubits.empty()) return;
    if constexpr (std::is_same_v<Engine, QStateMPS>)
        return record_register_samples(m_qstate, m_result, m_measure_qubits, m_measure_cbits, m_measure_read_outs,
                                       shots);
    const std::vector<double> probs = m_result.get_prob_list(m_measure_qubits);
    // Every sampled outcome passes through each measurement's own read-out
    // matrix, as a collapsing measurement's outcome does.
    for (size_t outcome : sample_outcomes(probs, shots)) {
        for (size_t j = 0; j < m_measure_cbits.size(); ++j) {
            const int bit = static_cast<int>((outcome >> j) & 1u);
            m_result.m_cbits[m_measure_cbits[j]] = read_out_bit<Engine>(m_measure_read_outs[j], bit, m_measure_qubits[j]);
        }
        m_result.record_shot();
    }
}

template class QuantumState<QStateCPU<double>>;
template class QuantumState<QStateCPU<float>>;
template class QuantumState<QStateMPS>;

}  // namespace Vexil3
