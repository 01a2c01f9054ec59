#include "Core/QuantumMachine/CPUQVM/BlockKernelChoice.h"

#include <algorithm>
#include <complex>

#include "Core/QuantumMachine/CPUQVM/CPUSupportAvx2.h"
#include "Core/QuantumMachine/CPUQVM/SelectedKernels.h"

namespace Vexil3::Kernels {

namespace {

// Whether a dense block that keeps some targets and changes one or two is
// swept. A sweep walks runs as long as its lowest qubit allows, so it needs
// every target above the cache lines; against the vectorised kernels of
// three and four targets, which skip the zero blocks of the kept targets,
// it is the cheaper only with its lowest qubit two qubits higher still, and
// for a three-target block only when it changes one. A block that changes
// one target well above the lines, chosen by kept targets some of which lie
// within them, is swept in tiles of pairs (sweeps_pair_tiles), which costs
// less than the vectorised kernels' pass with a kept target inside a register.
bool is_swept(const BlockShape& shape, const KernelSetting& setting) {
    const std::vector<std::size_t>& targets = shape.targets;
    const std::size_t changed = targets.size() - shape.kept_targets;
    if (shape.kept_targets == 0 || changed == 0 || changed > 2) return false;
    if (changed == 1 && sweeps_pair_tiles(targets, shape.controls)) return true;
    const std::size_t lowest = *std::min_element(targets.begin(), targets.end());
    if (lowest < setting.first_selecting_qubit) return false;
    if (targets.size() < 3 || !setting.vectorised) return true;
    return (targets.size() != 3 || changed == 1) && lowest >= setting.first_selecting_qubit + 2;
}

BlockKernel dense_kernel(const BlockShape& shape, const KernelSetting& setting) {
    const std::size_t targets = shape.targets.size();
    if (is_swept(shape, setting))
        return targets - shape.kept_targets == 1 ? BlockKernel::SweptPairs : BlockKernel::SweptQuads;
    if (targets > 1 && vectorises_dense(targets, setting)) return BlockKernel::DenseVectorised;
    if (targets == 1) return BlockKernel::DenseOneTarget;
    if (targets == 2 && shape.kept_targets > 0) return BlockKernel::DenseChosenPairs;
    return BlockKernel::DenseGeneral;
}

}  // namespace

template <typename T>
KernelSetting kernel_setting(std::size_t n) {
    return {first_selecting_qubit<T>(), is_supported_avx2(), uses_64_byte_registers<T>(n)};
}
template KernelSetting kernel_setting<double>(std::size_t);
template KernelSetting kernel_setting<float>(std::size_t);

BlockShape shape_of(const BlockPlan& plan) {
    return {plan.form, is_diagonal(plan), plan.targets, plan.kept_targets, plan.controls};
}

bool vectorises_dense(std::size_t targets, const KernelSetting& setting) {
    return setting.vectorised && targets <= 5 && (targets > 2 || (targets == 2 && setting.wide_registers));
}

BlockKernel choose_block_kernel(const BlockShape& shape, const KernelSetting& setting) {
    if (shape.form == BlockPlan::Form::Dense) return dense_kernel(shape, setting);
    if (shape.diagonal && sweeps_phases(shape.targets, shape.controls)) return BlockKernel::PhaseSweep;
    return BlockKernel::PhasedPermutation;
}

}  // namespace Vexil3::Kernels
