#pragma once
// What the engine's kernels cost, in passes over the state (one read and one
// write of every amplitude), so that a caller can tell whether one matrix on
// several qubits pays for the gates it replaces. The figures are medians of
// BM_GatePasses (bench/LargeProgramPathBench.cpp) on one thread over 20
// qubits, averaged over target positions; they follow the kernels and are to
// be taken again when a kernel changes. They were taken on the 8-core Xeon of
// BlockTiles.h (2 MiB of L2 per core), where a 20-qubit state (16 MiB)
// outgrows the core's caches. Being ratios to one pass over the same state,
// and every kernel priced here being bound by the same memory traffic, they
// change little with the machine; a figure off elsewhere costs a block
// choice, never a result.

#include <cstddef>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Core/QuantumMachine/CPUQVM/BlockKernelChoice.h"

namespace Vexil3::Kernels {

// A gate as the engine applies it: by its kind's kernel, cheaper with every
// control, since a control leaves half the amplitudes untouched.
double gate_passes(const QGate& gate);

// A dense matrix on `qubits` qubits, applied as a general gate.
double dense_gate_passes(std::size_t qubits);

// The shape that the engine's plan (plan_block) gives the matrix of `gates`
// on `qubits` (ascending, bit j of the matrix index the j-th), read from the
// gates alone: a qubit on which every gate is the identity where it is 0 is
// a control; the block is a phased permutation (a diagonal) when every gate
// is one; a qubit whose value no gate changes is kept.
BlockShape shape_of_gates(const std::vector<QGate>& gates, const std::vector<std::size_t>& qubits);

// The kernel the engine would run for the block as one matrix.
BlockKernel block_kernel(const std::vector<QGate>& gates, const std::vector<std::size_t>& qubits,
                         const KernelSetting& setting);

// The block of `gates` on `qubits` as one matrix, priced by that kernel: a
// diagonal's sweep, with or without qubits inside a cache line; the sweep of
// a 2 x 2 or 4 x 4 matrix chosen by the kept targets; any other kernel at
// the price of a dense matrix on the block's qubits. Never more than that.
double block_passes(const std::vector<QGate>& gates, const std::vector<std::size_t>& qubits,
                    const KernelSetting& setting);

}  // namespace Vexil3::Kernels
