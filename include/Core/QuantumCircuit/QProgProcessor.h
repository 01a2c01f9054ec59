#pragma once
// Walks programs and circuits, calling one virtual operation per gate, Kraus
// operation and measurement. A derived processor applies a gate's adjoint
// when `m_is_dagger` differs from the gate's own flag, and adds the control
// stack to the gate's controls.

#include <type_traits>
#include <variant>
#include <vector>

#include "Core/QuantumCircuit/QProg.h"

namespace Vexil3 {

class QProgProcessor {
public:
    virtual ~QProgProcessor() = default;

    virtual void process_gate(const QGate& gate);
    virtual void process_karus(const Karus& karus);
    virtual void process_measure(const QMeasure& measure);
    virtual void process_program(const QProg& prog);
    // Visits exactly the gates of `circuit.gate_operations(false)`, backwards
    // with each gate's adjoint under an inherited dagger.
    virtual void process_circuit(const QCircuit& circuit);

    bool is_optimize_measure() const { return m_optimize_measure; }
    void set_optimize_status(bool status) { m_optimize_measure = status; }
    // What a driver does before each walk: no dagger, empty stacks and lists,
    // measure-at-end assumed until the pre-pass says otherwise.
    void reset_walk_state();

    // The measure-at-end pre-pass: the flag falls as soon as an operation
    // touches a measured qubit (or a Kraus operation makes the final state
    // unfit for sampling, or a measurement carries a read-out error).
    void pre_process_gate(const QGate& gate);
    void pre_process_circuit(const QCircuit& circuit);
    void pre_process_measure(const QMeasure& measure);

    // The gate's controls and the enclosing controls, ascending and distinct.
    std::vector<size_t> merged_controls(const QGate& gate) const;

    template <typename Operation>
    void process_operations(const std::vector<Operation>& operations, bool reverse);
    // One operation of a program or circuit list, as process_operations visits it.
    template <typename Operation>
    void process_operation(const Operation& operation);
    template <typename Operation>
    void pre_process_operations(const std::vector<Operation>& operations);

    bool m_is_dagger = false;
    std::vector<size_t> m_control_qubits;
    bool m_optimize_measure = false;
    std::vector<size_t> m_measure_qubits;
    std::vector<size_t> m_measure_cbits;
    // The read-out matrix of each recorded measurement, beside its qubit.
    std::vector<std::vector<std::vector<double>>> m_measure_read_outs;

private:
    template <typename T>
    void dispatch(const T& operation);
    template <typename T>
    void pre_dispatch(const T& operation);
};

template <typename T>
void QProgProcessor::dispatch(const T& op) {
    if constexpr (std::is_same_v<T, QGate>) process_gate(op);
    else if constexpr (std::is_same_v<T, QCircuit>) process_circuit(op);
    else if constexpr (std::is_same_v<T, Karus>) process_karus(op);
    else if constexpr (std::is_same_v<T, QMeasure>) process_measure(op);
    else process_operations(op.operation_list, false);  // a nested program, walked in place as written
}

template <typename Operation>
void QProgProcessor::process_operation(const Operation& operation) {
    std::visit([this](const auto& op) { dispatch(op); }, operation);
}

template <typename Operation>
void QProgProcessor::process_operations(const std::vector<Operation>& operations, bool reverse) {
    if (reverse) {
        for (auto it = operations.rbegin(); it != operations.rend(); ++it) process_operation(*it);
    } else {
        for (const Operation& operation : operations) process_operation(operation);
    }
}

template <typename T>
void QProgProcessor::pre_dispatch(const T& op) {
    if constexpr (std::is_same_v<T, QGate>) pre_process_gate(op);
    else if constexpr (std::is_same_v<T, QCircuit>) pre_process_circuit(op);
    else if constexpr (std::is_same_v<T, Karus>) m_optimize_measure = false;
    else if constexpr (std::is_same_v<T, QMeasure>) pre_process_measure(op);
    else pre_process_operations(op.operations());
}

template <typename Operation>
void QProgProcessor::pre_process_operations(const std::vector<Operation>& operations) {
    for (const Operation& operation : operations) {
        if (!m_optimize_measure) return;
        std::visit([this](const auto& op) { pre_dispatch(op); }, operation);
    }
}

}  // namespace Vexil3
