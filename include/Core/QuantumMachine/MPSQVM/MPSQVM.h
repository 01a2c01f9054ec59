#pragma once
// The virtual machine of the MPS engine: runs a program for a number of shots
// on a matrix product state and leaves the classical bits and their counts in
// its result record. Runs take the same steps as CPUQVM's; the record's final
// state stays empty, since no run builds the 2^n amplitudes.

#include "Core/Noise/NoiseModel.h"
#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"
#include "Core/QuantumMachine/QuantumState.h"

namespace Vexil3 {

class MPSQVM : public QuantumState<QStateMPS> {
public:
    // Each simulation builds the register of the program's qubits from the
    // state held by init_state (2^n amplitudes) or from |0..0>.
    void run(QProg prog, size_t shots, NoiseModel model = NoiseModel());

    QResult result() const { return copied_record(m_result); }
};

}  // namespace Vexil3
