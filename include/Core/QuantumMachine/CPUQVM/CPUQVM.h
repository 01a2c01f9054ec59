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

    // Programs and circuits from this many qubits on take the large-program
    // path: transpiled at level 2 without a chip, then gathered into blocks of
    // at most kBlockQubits qubits, so the engine applies fewer, larger
    // matrices; a block whose gates the engine applies faster one by one
    // (diagonal, permuting and controlled kinds) keeps its gates. The final
    // state is then exact up to a global phase.
    static constexpr size_t kLargeProgramQubits = 18;
    // evolve takes the path only for circuits of more gates than this.
    static constexpr size_t kLargeCircuitGates = 1000;
    static constexpr int kBlockQubits = 4;

    // Without noise and with every measurement after the last gate on its
    // qubit, simulates once and samples the shots; otherwise simulates every
    // shot with collapsing measurements, under noise on a freshly drawn noisy
    // version of the program. Noiseless programs of kLargeProgramQubits or
    // more qubits without Kraus operations or projectors (P0, P1, P00, P11)
    // take the large-program path.
    void run(QProg prog, size_t shots, NoiseModel model = NoiseModel());

    // Applies the circuit to the current amplitudes; circuits of
    // kLargeProgramQubits or more qubits, more than kLargeCircuitGates gates
    // and no projector take the large-program path.
    Amplitudes& evolve(const QCircuit& circuit);
    // Overwrites the leading amplitudes with `state` first; a state longer
    // than the engine's amplitude vector is refused.
    Amplitudes& evolve(const QCircuit& circuit, const Amplitudes& state);

    QResult result() const { return copied_record(this->m_result); }
    Amplitudes& current_state() { return this->m_qstate.current_state(); }

    // The large-program path is on by default; callers that need the state
    // exactly, global phase included, switch it off.
    void set_large_program_path(bool enabled) { m_large_program_path = enabled; }
    // Whether the last run or evolve took the large-program path.
    bool last_run_took_large_program_path() const { return m_took_large_program_path; }

private:
    bool m_large_program_path = true;
    bool m_took_large_program_path = false;
};

extern template class CPUQVM<double>;
extern template class CPUQVM<float>;

}  // namespace Vexil3
