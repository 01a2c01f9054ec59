// Members of QStateCPU: blocks of fused and blocked programs, applied by the
// kernel their matrix calls for. Included once, by QStateCPU.cpp.

#include <algorithm>
#include <bit>
#include <exception>
#include <functional>
#include <optional>
#include <span>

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

template <typename T>
template <typename Use>
void QStateCPU<T>::_with_kernel(const Kernels::BlockPlan& plan, bool reused, Use use) {
    if (plan.form == Kernels::BlockPlan::Form::Dense) return _with_dense_kernel(plan, reused, use);
    std::vector<std::complex<T>> phases = Kernels::narrow_matrix<T>(plan.phases);
    if (Kernels::is_diagonal(plan) && Kernels::sweeps_phases(plan.targets, plan.controls))
        return use(_sweeping(Kernels::SelectedPhases<T>(plan.targets, plan.controls, phases)));
    use([this, &plan, offsets = Kernels::local_offsets(plan.targets), phases = std::move(phases)] {
        Kernels::phased_permutation(_data(), _layout(plan.targets, plan.controls), offsets, plan.sources, phases);
    });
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

// A dense block that changes only its first one or two targets: a 2 x 2 or
// 4 x 4 matrix chosen by the values of the others, as one sweep, where every
// target lies above the cache lines. A sweep walks runs as long as its
// lowest qubit allows, so the vectorised kernels of three and four targets,
// which skip the zero blocks of the targets kept, are the cheaper while a
// qubit of the block lies within two qubits of the cache line, and for a
// three-target block that changes two; on two targets the sweep is the
// cheaper. A block that changes one target well above the lines, chosen by
// kept targets some of which lie within them, is swept in tiles of pairs
// (`sweeps_pair_tiles`), which costs less than the vectorised kernels' pass
// with a kept target inside a register. False for the blocks not swept.
template <typename T>
template <typename Use>
bool QStateCPU<T>::_with_selected_kernel(const Kernels::BlockPlan& plan, Use& use) {
    const Qubits& targets = plan.targets;
    if (plan.kept_targets == 0) return false;
    const std::size_t changed = targets.size() - plan.kept_targets;
    const auto swept_by_lines = [&] {
        if (!Kernels::selects_by_lines<T>(targets)) return false;
        if (targets.size() < 3 || !is_supported_avx2()) return true;
        const std::size_t lowest = *std::min_element(targets.begin(), targets.end());
        return (targets.size() != 3 || changed == 1) && lowest >= Kernels::first_selecting_qubit<T>() + 2;
    };
    if (!(changed == 1 && Kernels::sweeps_pair_tiles(targets, plan.controls)) && !swept_by_lines()) return false;
    const std::vector<std::complex<T>> narrow = Kernels::narrow_matrix<T>(plan.matrix);
    switch (changed) {
        case 1: use(_sweeping(Kernels::Selected2x2<T>(targets, plan.controls, narrow))); return true;
        case 2: use(_sweeping(Kernels::Selected4x4<T>(targets, plan.controls, narrow))); return true;
        default: return false;
    }
}

// The matrix as it is (bit j of its index the j-th target): swept where its
// kept targets allow, else on the vectorised kernels where there is one for
// its size, else on the general kernels, the matrix narrowed once.
template <typename T>
template <typename Use>
void QStateCPU<T>::_with_dense_kernel(const Kernels::BlockPlan& plan, bool reused, Use use) {
    if (_with_selected_kernel(plan, use)) return;
    const Qubits& targets = plan.targets;
    if (targets.size() > 1 && _vectorised(targets.size())) {
        if (!reused) return use([&] { _dense_simd(targets, plan.controls, plan.matrix, plan.kept_targets); });
        return use([this, pass = prepare_dense_block_simd<T>(m_qubit_num, targets, plan.matrix, plan.controls,
                                                             plan.kept_targets)] { pass(_data()); });
    }
    use([this, &plan, offsets = Kernels::local_offsets(targets), narrow = Kernels::narrow_matrix<T>(plan.matrix)] {
        const Kernels::GroupLayout layout = _layout(plan.targets, plan.controls);
        if (offsets.size() == 2)
            return Kernels::block_2x2(_data(), layout, 0, offsets[1], narrow[0], narrow[1], narrow[2], narrow[3]);
        // two 2 x 2 matrices on the first target, the second choosing between them
        if (offsets.size() == 4 && plan.kept_targets > 0)
            return Kernels::dense_fixed<2, T, 1>(_data(), layout, offsets, narrow);
        Kernels::dense(_data(), layout, offsets, narrow);
    });
}

// Whether the vectorised dense kernels take a matrix on this many targets:
// three or more wherever there are such kernels; two only on 64-byte
// registers, since on 32-byte ones the general kernel is the faster.
template <typename T>
bool QStateCPU<T>::_vectorised(std::size_t targets) const {
    return is_supported_avx2() && (targets > 2 || uses_64_byte_registers<T>(m_qubit_num));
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
