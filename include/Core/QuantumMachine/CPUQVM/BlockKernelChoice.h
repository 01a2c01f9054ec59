#pragma once
// Which kernel the engine runs for a planned block (BlockPlan.h). The engine
// (QStateCPU::apply_block and apply_blocks) runs the kernel chosen here, and
// the large-program path's cost model (GatePassCost.h) prices a block by the
// same choice, so that the two never see different kernels.

#include <cstddef>
#include <vector>

#include "Core/QuantumMachine/CPUQVM/BlockPlan.h"

namespace Vexil3::Kernels {

enum class BlockKernel {
    PhaseSweep,         // a diagonal, one sweep of phase tiles (SelectedPhases)
    PhasedPermutation,  // each amplitude moved and scaled once (phased_permutation)
    SweptPairs,         // one changed target, its 2 x 2 matrix chosen by the kept ones (Selected2x2)
    SweptQuads,         // two changed targets, their 4 x 4 matrix chosen by the kept ones (Selected4x4)
    DenseVectorised,    // the vectorised dense kernels, skipping the zero blocks of kept targets
    DenseOneTarget,     // a 2 x 2 matrix on one target (block_2x2)
    DenseChosenPairs,   // two 2 x 2 matrices on the first target, the second choosing (dense_fixed)
    DenseGeneral,       // any other matrix, row by row (dense)
};

// What the choice reads of a planned block.
struct BlockShape {
    BlockPlan::Form form = BlockPlan::Form::Dense;
    bool diagonal = false;  // a phased permutation that moves nothing
    // Bit j of the matrix index is targets[j]; a dense block lists the
    // targets it changes first and its `kept_targets` last.
    std::vector<std::size_t> targets;
    std::size_t kept_targets = 0;
    std::vector<std::size_t> controls;  // the block's own and those the plan found

    bool operator==(const BlockShape&) const = default;
};

// What the choice reads of the processor and the state.
struct KernelSetting {
    // The lowest qubit above the bits that number the amplitudes of one
    // cache line: 2 in double precision, 3 in single.
    std::size_t first_selecting_qubit = 2;
    bool vectorised = false;      // the vectorised dense kernels run here (is_supported_avx2)
    bool wide_registers = false;  // on 64-byte registers, for the state at hand
};

// The setting of this processor for a state of n qubits in precision T.
template <typename T>
KernelSetting kernel_setting(std::size_t n);

BlockShape shape_of(const BlockPlan& plan);

// Whether the vectorised dense kernels take a matrix on this many targets:
// three to five wherever they run; two only on 64-byte registers, since on
// 32-byte ones the general kernel is the faster.
bool vectorises_dense(std::size_t targets, const KernelSetting& setting);

// The kernel that applies the block:
// - a diagonal on at most 8 qubits with its controls is swept;
// - any other phased permutation moves and scales each amplitude once;
// - a dense block that keeps some targets and changes one or two is swept,
//   a 2 x 2 or 4 x 4 matrix chosen by the kept targets' values, where every
//   target lies above the cache lines and, with the vectorised kernels at
//   hand, the block has fewer than three targets, or its lowest qubit lies
//   two qubits above the lines and a three-target block changes one; a block
//   that changes one target is also swept in tiles of pairs where
//   sweeps_pair_tiles allows;
// - any other dense block runs on the vectorised kernels where they take it
//   (vectorises_dense), else on the general kernels.
BlockKernel choose_block_kernel(const BlockShape& shape, const KernelSetting& setting);

}  // namespace Vexil3::Kernels
