#pragma once
// The state-vector virtual machine: runs a program for a number of shots and
// leaves the final state, classical bits and counts in its result record.

#include <complex>
#include <vector>

#include "Core/Noise/NoiseModel.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "Core/QuantumMachine/QuantumState.h"

namespace Vexil3 {

template <typename T>
class CPUQVM : public QuantumState<QStateCPU<T>> {
public:
    using Amplitudes = std::vector<std::complex<T>>;

    // Without noise and with every measurement after the last gate on its
    // qubit, simulates once and samples the shots; otherwise simulates every
    // shot with collapsing measurements, under noise on a freshly drawn noisy
    // version of the program.
    void run(QProg prog, size_t shots, NoiseModel model = NoiseModel());

    // Applies the circuit to the current amplitudes.
    Amplitudes& evolve(const QCircuit& circuit);
    // Overwrites the leading amplitudes with `state` first; a state longer
    // than the engine's amplitude vector is refused.
    Amplitudes& evolve(const QCircuit& circuit, const Amplitudes& state);

    QResult result() const { return this->m_result; }
    Amplitudes& current_state() { return this->m_qstate.current_state(); }
};

extern template class CPUQVM<double>;
extern template class CPUQVM<float>;

}  // namespace Vexil3
