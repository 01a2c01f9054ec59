// The run of a program for a number of shots, shared by the virtual machines
// of both engines. The engines differ only in how a register is loaded and in
// what the record keeps of the final state.

#include <algorithm>
#include <numeric>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "Core/Noise/NoiseCircuit.h"
#include "Core/Noise/NoiseModel.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "Core/QuantumMachine/CPUQVM/StateStorage.h"
#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"
#include "Core/QuantumMachine/QuantumState.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

// The held initial state when there is one, else |0..0> of n qubits.
template <typename T>
void load_register(QStateCPU<T>& engine, size_t qubits) {
    engine.set_qubits_num(qubits);
    engine.init_state();
}

void load_register(QStateMPS& engine, size_t qubits) { engine.init_state(0, 0, qubits); }

// The amplitudes in double precision, written over the record's former final
// state so that a run of the same size reuses its memory; a buffer more than
// twice as large as needed is given back. New storage is set up as the
// engine's own is, since a shot may hand it to the engine (below).
template <typename T>
void store_final_state(const QStateCPU<T>& engine, std::vector<std::complex<double>>& out) {
    const std::vector<std::complex<T>>& amplitudes = engine.current_state();
    if (out.capacity() / 2 > amplitudes.size()) out = std::vector<std::complex<double>>();
    copy_state(out, amplitudes.data(), amplitudes.size());
}

// The MPS record keeps no final state: it never builds the 2^n amplitudes.
void store_final_state(const QStateMPS&, std::vector<std::complex<double>>& out) { out.clear(); }

// The final state of a shot that another shot follows: the next shot loads a
// fresh register over whatever the engine holds, so a double-precision engine
// exchanges its amplitudes with the record's former ones instead of copying.
template <typename Engine>
void hand_over_final_state(Engine& engine, std::vector<std::complex<double>>& out) {
    if constexpr (std::is_same_v<Engine, QStateCPU<double>>) engine.current_state().swap(out);
    else store_final_state(engine, out);
}

// Refuses a measurement whose read-out matrix, the model's for its qubit when
// the model has one, is no matrix of probabilities: the run would draw from it.
void check_read_out_matrices(const QProg& prog, const NoiseModel& model) {
    for (const QProgOp& operation : prog.operation_list) {
        if (const auto* nested = std::get_if<QProg>(&operation)) check_read_out_matrices(*nested, model);
        const auto* measure = std::get_if<QMeasure>(&operation);
        if (!measure) continue;
        const size_t qubit = measure->get_qubit();
        if (!is_read_out_matrix(model.read_out_error(qubit).value_or(measure->get_read_out_probs())))
            VEXIL3_REPORT_ERROR("run", fmt::format("the read-out matrix of qubit {} is not a 2 x 2 matrix of "
                                                   "probabilities whose rows sum to 1.",
                                                   qubit));
    }
}

}  // namespace

template <typename Engine>
void QuantumState<Engine>::run_program(const QProg& prog, size_t shots, const NoiseModel& model) {
    run_program(prog, prog.qubits_num(), shots, model);
}

template <typename Engine>
void QuantumState<Engine>::run_program(const QProg& prog, size_t qubits, size_t shots, const NoiseModel& model) {
    check_read_out_matrices(prog, model);
    this->reset_walk_state();
    // A program without circuits or nested programs is walked as it stands;
    // any other is walked with them opened.
    std::vector<QProgOp> opened;
    const bool flat = std::none_of(prog.operation_list.begin(), prog.operation_list.end(), [](const QProgOp& op) {
        return std::holds_alternative<QCircuit>(op) || std::holds_alternative<QProg>(op);
    });
    if (!flat) opened = prog.operations();
    const std::vector<QProgOp>& operations = flat ? prog.operation_list : opened;
    this->pre_process_operations(operations);

    m_result.m_qubits.resize(qubits);
    std::iota(m_result.m_qubits.begin(), m_result.m_qubits.end(), size_t{0});
    m_result.m_shots = 0;
    m_result.m_cbits.clear();
    m_result.m_counts.clear();

    auto simulate = [&](const std::vector<QProgOp>& ops) {
        load_register(m_qstate, qubits);
        this->process_program_operations(ops);
    };
    const bool noisy = model.is_enabled();
    if (!noisy && this->is_optimize_measure()) {
        simulate(operations);
        store_final_state(m_qstate, m_result.m_final_state);
        this->measure_noncollapsing(shots);
        return;
    }
    for (size_t shot = 0; shot < shots; ++shot) {
        if (noisy) {
            this->set_optimize_status(false);
            simulate(apply_noise_model(prog, model).operations());
        } else {
            simulate(operations);
        }
        // The engine keeps the last shot's amplitudes: later evolutions start there.
        if (shot + 1 < shots) hand_over_final_state(m_qstate, m_result.m_final_state);
        else store_final_state(m_qstate, m_result.m_final_state);
        m_result.record_shot();
    }
}

template void QuantumState<QStateCPU<double>>::run_program(const QProg&, size_t, const NoiseModel&);
template void QuantumState<QStateCPU<float>>::run_program(const QProg&, size_t, const NoiseModel&);
template void QuantumState<QStateMPS>::run_program(const QProg&, size_t, const NoiseModel&);
template void QuantumState<QStateCPU<double>>::run_program(const QProg&, size_t, size_t, const NoiseModel&);
template void QuantumState<QStateCPU<float>>::run_program(const QProg&, size_t, size_t, const NoiseModel&);
template void QuantumState<QStateMPS>::run_program(const QProg&, size_t, size_t, const NoiseModel&);

}  // namespace Vexil3
