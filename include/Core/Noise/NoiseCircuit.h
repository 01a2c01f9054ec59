#pragma once
// The noisy rewrite of a program: every gate followed by the errors that a
// noise model attaches to it (a drawn Pauli circuit or a Kraus operation),
// every measurement given its read-out matrix, every Kraus operation kept as
// it is. Barriers, echo and idle gates are dropped. Each rewrite draws afresh.
//
// A gate's errors are looked up on its own qubits: the controls and adjoint
// of the circuits enclosing it change the copied gate, not its errors.

#include "Core/Noise/NoiseModel.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/QProgProcessor.h"

namespace Vexil3 {

class NoiseCircuit : public QProgProcessor {
public:
    // The calling thread's instance: noisy runs on several threads at once
    // each rewrite into their own.
    static NoiseCircuit& get_instance();

    // The noisy version of prog, valid until the next rewrite on this thread.
    QProg& rewrite(const QProg& prog, const NoiseModel& model);

    void process_gate(const QGate& gate) override;
    void process_circuit(const QCircuit& circuit) override;
    void process_karus(const Karus& karus) override;
    void process_measure(const QMeasure& measure) override;

    QProg m_prog;
    NoiseModel m_noise_model;

private:
    void append_noisy_gate(const QGate& gate, const QGate& own);
    void append_errors(const QGate& gate);
};

// The calling thread's instance's rewrite of prog under model.
QProg& apply_noise_model(const QProg& prog, const NoiseModel& model);

}  // namespace Vexil3
