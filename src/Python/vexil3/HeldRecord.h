#pragma once
// A run's record as Python holds it: the record without its final state, and
// the final state in storage of its own that the copy writes once, on the
// engine's threads. Python reads the amplitudes as a read-only view over that
// storage, so a record never changes once made.

#include "Core/QuantumMachine/CPUQVM/StateStorage.h"
#include "Core/QuantumMachine/QResult.h"

namespace vexil3_python {

struct HeldRecord {
    Vexil3::QResult record;  // its m_final_state stays empty
    Vexil3::AmplitudeCopy<double> final_state;
};

// A copy of a machine's record, made without the interpreter lock.
inline HeldRecord held_record(const Vexil3::QResult& record) {
    HeldRecord held{{record.m_shots, record.m_qubits, {}, record.m_cbits, record.m_counts}, {}};
    Vexil3::copy_state(held.final_state, record.m_final_state.data(), record.m_final_state.size());
    return held;
}

}  // namespace vexil3_python
