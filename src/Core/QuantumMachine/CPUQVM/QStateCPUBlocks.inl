// Members of QStateCPU: blocks of fused and blocked programs, applied by the
// kernel their matrix calls for. Included once, by QStateCPU.cpp.

#include <algorithm>
#include <bit>
#include <exception>
#include <functional>
#include <optional>
#include <span>

#include "Core/QuantumMachine/CPUQVM/BlockKernelChoice.h"
#include "Core/QuantumMachine/CPUQVM/BlockPlan.h"
#include "Core/QuantumMachine/CPUQVM/BlockTiles.h"
#include "Core/QuantumMachine/CPUQVM/CPUSupportAvx2.h"
#include "Core/QuantumMachine/CPUQVM/MatrixKernels.h"
#include "Core/QuantumMachine/CPUQVM/SelectedKernels.h"

namespace Vexil3 {

template <typename T>
void QStateCPU<T>::apply_block(const Qubits& targets, const Qubits& controls, const Matrix& m, bool dagger) {
    if (targets.size() > 5) {  // larger matrices go to the general dense kernel as they are
        Matrix copy = m;
        return apply_control_gate(targets, controls, copy, dagger);
    }
    if (const std::optional<Kernels::BlockPlan> plan = _plan_block(targets, controls, m, dagger)) _apply_plan(*plan);
}

template <typename T>
void QStateCPU<T>::apply_blocks(std::span<const BlockCall> blocks) {
    std::vector<Kernels::BlockPlan> plans;
    for (const BlockCall& block : blocks) {
        if (block.targets.size() > 5) {
            _apply_tiled(plans);
            plans.clear();
            apply_block(block.targets, block.controls, block.matrix, block.dagger);
        } else if (std::optional<Kernels::BlockPlan> plan =
                       _plan_block(block.targets, block.controls, block.matrix, block.dagger)) {
            plans.push_back(std::move(*plan));
        }
    }
    _apply_tiled(plans);
}

template <typename T>
std::optional<Kernels::BlockPlan> QStateCPU<T>::_plan_block(const Qubits& targets, const Qubits& controls,
                                                            const Matrix& m, bool dagger) {
    if (targets.empty()) VEXIL3_REPORT_ERROR("apply_block", "no target qubit given.");
    const std::size_t d = std::size_t{1} << targets.size();
    Kernels::require_matrix_entries(m, d * d, true, "apply_block");
    if (_layout(targets, controls).group_count() == 0) return std::nullopt;  // checks the qubits

    Matrix matrix = m_calc_unitary ? vectorize_matrix(m) : m;
    if (dagger) Kernels::adjoint_in_place(matrix, d);
    Kernels::BlockPlan plan = Kernels::plan_block(targets, matrix);
    if (Kernels::is_identity(plan)) return std::nullopt;
    plan.controls.insert(plan.controls.end(), controls.begin(), controls.end());
    return plan;
}

template <typename T>
void QStateCPU<T>::_apply_plan(const Kernels::BlockPlan& plan) {
    _with_kernel(plan, false, [](const auto& kernel) { kernel(); });
}

// A sweep over the engine's state, its tables built.
template <typename T>
template <typename Sweep>
auto QStateCPU<T>::_sweeping(Sweep sweep) {
    return [this, sweep = std::move(sweep)] { sweep.apply(_data(), m_qubit_num); };
}

// The kernel that choose_block_kernel names for the plan.
template <typename T>
template <typename Use>
void QStateCPU<T>::_with_kernel(const Kernels::BlockPlan& plan, bool reused, Use use) {
    using Kernels::BlockKernel;
    switch (const BlockKernel kernel =
                Kernels::choose_block_kernel(Kernels::shape_of(plan), Kernels::kernel_setting<T>(m_qubit_num))) {
        case BlockKernel::PhaseSweep:
            return use(_sweeping(
                Kernels::SelectedPhases<T>(plan.targets, plan.controls, Kernels::narrow_matrix<T>(plan.phases))));
        case BlockKernel::PhasedPermutation:
            return use([this, &plan, offsets = Kernels::local_offsets(plan.targets),
                        phases = Kernels::narrow_matrix<T>(plan.phases)] {
                Kernels::phased_permutation(_data(), _layout(plan.targets, plan.controls), offsets, plan.sources,
                                            phases);
            });
        case BlockKernel::SweptPairs:
            return use(_sweeping(
                Kernels::Selected2x2<T>(plan.targets, plan.controls, Kernels::narrow_matrix<T>(plan.matrix))));
        case BlockKernel::SweptQuads:
            return use(_sweeping(
                Kernels::Selected4x4<T>(plan.targets, plan.controls, Kernels::narrow_matrix<T>(plan.matrix))));
        case BlockKernel::DenseVectorised:
            if (!reused)
                return use([&] { _dense_simd(plan.targets, plan.controls, plan.matrix, plan.kept_targets); });
            return use([this, pass = prepare_dense_block_simd<T>(m_qubit_num, plan.targets, plan.matrix,
                                                                 plan.controls, plan.kept_targets)] {
                pass(_data());
            });
        default:
            return use([this, &plan, kernel, offsets = Kernels::local_offsets(plan.targets),
                        narrow = Kernels::narrow_matrix<T>(plan.matrix)] {
                const Kernels::GroupLayout layout = _layout(plan.targets, plan.controls);
                if (kernel == BlockKernel::DenseOneTarget)
                    return Kernels::block_2x2(_data(), layout, 0, offsets[1], narrow[0], narrow[1], narrow[2],
                                              narrow[3]);
                if (kernel == BlockKernel::DenseChosenPairs)
                    return Kernels::dense_fixed<2, T, 1>(_data(), layout, offsets, narrow);
                Kernels::dense(_data(), layout, offsets, narrow);
            });
    }
}

// Single blocks take a pass each, on the threads as placed. A tile's blocks
// are prepared once, for the qubits it pins; then its parts go to the
// threads one at a time as each finishes its last, and a thread applies every
// block of the tile to the part it holds. A part's result does not depend on
// the thread that applies it, and on several threads tiles are cut only on
// states larger than the cores' caches hold together, so no thread would find
// its parts of the last tile still in its cache: handing parts out as they
// come keeps a slower core from holding up the rest. A failure in a part is
// reported once all parts are done.
template <typename T>
void QStateCPU<T>::_apply_tiled(std::span<const Kernels::BlockPlan> plans) {
    if (plans.empty()) return;
    const int threads = Kernels::pass_threads(std::uint64_t{1} << m_qubit_num);
    const Kernels::TileShape shape =
        m_calc_unitary ? Kernels::TileShape{} : Kernels::tile_shape(m_qubit_num, sizeof(std::complex<T>), threads);
    std::vector<std::uint64_t> qubits;
    for (const Kernels::BlockPlan& plan : plans) qubits.push_back(_layout(plan.targets, plan.controls).fixed_mask());
    for (const Kernels::BlockTile& tile : Kernels::cut_into_tiles(qubits, m_qubit_num, shape)) {
        const std::span<const Kernels::BlockPlan> run = plans.subspan(tile.begin, tile.end - tile.begin);
        if (tile.pinned == 0) {
            for (const Kernels::BlockPlan& plan : run) _apply_plan(plan);
            continue;
        }
        std::vector<std::function<void()>> kernels;
        {
            const Kernels::PinnedQubits pins(tile.pinned, 0);  // tables for every part the pins cut
            for (const Kernels::BlockPlan& plan : run)
                _with_kernel(plan, true, [&](auto kernel) { kernels.emplace_back(std::move(kernel)); });
        }
        const std::int64_t parts = std::int64_t{1} << std::popcount(tile.pinned);
        std::exception_ptr failure;
#pragma omp parallel for num_threads(threads) schedule(dynamic) if (threads > 1)
        for (std::int64_t part = 0; part < parts; ++part) {
            try {
                const Kernels::PinnedQubits pinned(tile.pinned, Kernels::part_values(std::uint64_t(part), tile.pinned));
                for (const std::function<void()>& kernel : kernels) kernel();
            } catch (...) {
#pragma omp critical(vexil3_tile_failure)
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
    }
}

template <typename T>
bool QStateCPU<T>::_vectorised(std::size_t targets) const {
    return Kernels::vectorises_dense(targets, Kernels::kernel_setting<T>(m_qubit_num));
}

// The vectorised kernels of 2 to 5 targets on the engine's own state or a
// borrowed buffer, seen alike as 2^n amplitudes; the callers' layouts have
// checked that the state holds them.
template <typename T>
void QStateCPU<T>::_dense_simd(const Qubits& targets, const Qubits& controls, const Matrix& m,
                               std::size_t kept_targets) {
    apply_dense_block_simd<T>(std::span<std::complex<T>>(_data(), std::size_t{1} << m_qubit_num), targets, m,
                              m_qubit_num, controls, kept_targets);
}

}  // namespace Vexil3
