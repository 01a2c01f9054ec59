#pragma once
// Executes program operations on a simulation engine: gates as kernel calls,
// Kraus operations as one randomly chosen renormalised operator, measurements
// as a collapse followed by a read-out draw.

#include <complex>
#include <vector>

#include "Core/QuantumCircuit/QProgProcessor.h"
#include "Core/QuantumMachine/QResult.h"

namespace Vexil3 {

class NoiseModel;

template <typename Engine>
class QuantumState : public QProgProcessor {
public:
    // Holds v (2^n amplitudes) as the initial state of the following runs;
    // a vector of 0 or 1 amplitude changes nothing.
    void init_state(const std::vector<std::complex<double>>& v);

    Engine& state() { return m_qstate; }
    const Engine& state() const { return m_qstate; }

    void process_gate(const QGate& gate) override;
    // As the walker's own, but the state-vector engine takes each run of
    // consecutive blocks (the gates of fused and blocked programs) at once.
    void process_circuit(const QCircuit& circuit) override;
    // A program's operations in order, as process_operations walks them,
    // runs of blocks among them taken as process_circuit takes them.
    void process_program_operations(const std::vector<QProgOp>& operations);
    void process_karus(const Karus& karus) override;
    void process_measure(const QMeasure& measure) override;

    // Samples `shots` outcomes of the recorded measurements from the final
    // state in the result record, recording each as a shot.
    void measure_noncollapsing(size_t shots);

protected:
    // The steps of a virtual machine's run: reset the walk, the measure-at-end
    // pre-pass, then either one simulation whose measurements are sampled
    // `shots` times, or (under noise, or with a gate after a measurement) one
    // collapsing simulation per shot, on a freshly drawn noisy program when
    // the model is enabled. Each simulation starts from the engine's initial
    // state on `qubits` qubits (the program's own count when not given: a
    // caller that rewrote the program passes the count of the original).
    void run_program(const QProg& prog, size_t shots, const NoiseModel& model);
    void run_program(const QProg& prog, size_t qubits, size_t shots, const NoiseModel& model);

    QResult m_result;
    Engine m_qstate;
};

}  // namespace Vexil3
