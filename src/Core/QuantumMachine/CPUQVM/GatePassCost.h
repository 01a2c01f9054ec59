#pragma once
// What the engine's kernels cost, in passes over the state (one read and one
// write of every amplitude), so that a caller can tell whether one matrix on
// several qubits pays for the gates it replaces. The figures are medians of
// BM_GatePasses (bench/LargeProgramPathBench.cpp) on one thread over 20
// qubits, averaged over target positions; they follow the kernels and are to
// be taken again when a kernel changes.

#include <cstddef>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Vexil3::Kernels {

// A gate as the engine applies it: by its kind's kernel, cheaper with every
// control, since a control leaves half the amplitudes untouched.
double gate_passes(const QGate& gate);

// A dense matrix on `qubits` qubits, applied as a general gate.
double dense_gate_passes(std::size_t qubits);

// The block of `gates` on `qubits` as one matrix, priced by the kernel the
// gates tell its matrix will take: a block of diagonal gates is a diagonal,
// swept over the state, and a block whose other gates change only one or two
// qubits changes those only, the others choosing its 2 x 2 or 4 x 4 matrix,
// at the price of a sweep when every qubit of the block lies at or above
// `first_selecting_qubit` (the lowest qubit above a cache line); the engine
// sweeps it, or, with a qubit just above the cache line, runs it on the
// vectorised kernel that skips the kept targets, for about that price. Any
// other block is priced as a dense matrix.
double block_passes(const std::vector<QGate>& gates, const std::vector<std::size_t>& qubits,
                    std::size_t first_selecting_qubit);

}  // namespace Vexil3::Kernels
