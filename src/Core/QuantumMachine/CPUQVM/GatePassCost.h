#pragma once
// What the engine's kernels cost, in passes over the state (one read and one
// write of every amplitude), so that a caller can tell whether one matrix on
// several qubits pays for the gates it replaces. The figures are medians of
// BM_GatePasses (bench/LargeProgramPathBench.cpp) on one thread over 20
// qubits, averaged over target positions; they follow the kernels and are to
// be taken again when a kernel changes.

#include <cstddef>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Vexil3::Kernels {

// A gate as the engine applies it: by its kind's kernel, cheaper with every
// control, since a control leaves half the amplitudes untouched.
double gate_passes(const QGate& gate);

// A dense matrix on `qubits` qubits, applied as a general gate.
double dense_gate_passes(std::size_t qubits);

}  // namespace Vexil3::Kernels
