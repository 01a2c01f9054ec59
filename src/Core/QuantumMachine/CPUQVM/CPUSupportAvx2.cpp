#include "Core/QuantumMachine/CPUQVM/CPUSupportAvx2.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <optional>
#include <span>

#include <fmt/format.h>

#include "Core/QuantumMachine/CPUQVM/BlockPlan.h"
#include "Core/QuantumMachine/CPUQVM/GroupIteration.h"
#include "Core/QuantumMachine/CPUQVM/PassScheduling.h"
#include "Core/QuantumMachine/CPUQVM/MatrixAdjust.h"
#include "DenseSimdKernels.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
#define VEXIL3_DENSE_SIMD 1
#endif

enum class SimdLevel { None, Avx2, Avx512 };

std::atomic<bool> avx2_only{false};

SimdLevel simd_level() {
    // Thread-safe one-time initialisation; read-only afterwards.
    static const SimdLevel level = [] {
#ifdef VEXIL3_DENSE_SIMD
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f")) return SimdLevel::Avx512;
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return SimdLevel::Avx2;
#endif
        return SimdLevel::None;
    }();
    return level;
}

// A checked gate for the kernels, its matrix adjusted for dagger; its last
// `kept` targets are never changed by the matrix.
struct DenseGate {
    const std::vector<std::size_t>& targets;
    const std::vector<std::size_t>& controls;
    std::vector<std::complex<double>> matrix;
    std::size_t n;
    std::size_t kept = 0;
};

// A run spans the free qubits from `lane_bits` up to the lowest fixed qubit
// above, but no more than this many of them: the threads of a pass share
// whole runs, and gates on the highest qubits would otherwise leave a run or
// two for all of them. Set on the 8-core machine of BlockTiles.h; it stands
// for no cache size (a run of 2^10 amplitudes is 16 KiB, inside any core's
// first-level cache), only for enough runs per pass for the threads.
constexpr std::size_t kMostRunBits = 10;

// The fixed qubits of the group enumeration: targets and controls, every
// qubit below `lane_bits` and the calling thread's pinned qubits; the
// control bits at or above `lane_bits`. The pinned qubits' values are read
// when the runs are walked, so that one enumeration serves every part of the
// state that pins the same qubits.
struct FixedQubits {
    std::vector<std::size_t> fixed;
    std::uint64_t set_mask = 0;
    std::uint64_t pinned_mask;
    std::size_t lane_bits;
    std::size_t run_bits;

    FixedQubits(const DenseGate& gate, std::size_t lane_bits)
        : pinned_mask(Kernels::pinned_qubits().mask), lane_bits(lane_bits) {
        for (std::size_t q = 0; q < lane_bits; ++q) fixed.push_back(q);
        for (std::size_t t : gate.targets) fixed.push_back(t);
        for (std::size_t c : gate.controls) {
            fixed.push_back(c);
            if (c >= lane_bits) set_mask |= std::uint64_t{1} << c;
        }
        Kernels::add_pinned_qubits(gate.n, fixed, set_mask);
        set_mask &= ~pinned_mask;
        std::sort(fixed.begin(), fixed.end());
        fixed.erase(std::unique(fixed.begin(), fixed.end()), fixed.end());
        const auto above = std::lower_bound(fixed.begin(), fixed.end(), lane_bits);
        run_bits = std::min((above == fixed.end() ? gate.n : *above) - lane_bits, kMostRunBits);
    }
    // The runs of the part of the state that the calling thread's pinned
    // qubits name (the qubits pinned when this was built: `same_pins`).
    Kernels::Simd::GroupRuns runs() const {
        return {fixed.data(), fixed.size(), set_mask | Kernels::pinned_qubits().values, run_bits, lane_bits};
    }
    bool same_pins() const { return Kernels::pinned_qubits().mask == pinned_mask; }
    std::uint64_t run_count(std::size_t n) const { return (std::uint64_t{1} << (n - fixed.size())) >> run_bits; }
    std::uint64_t mask() const {
        std::uint64_t m = 0;
        for (const std::size_t q : fixed) m |= std::uint64_t{1} << q;
        return m;
    }
};

// Registers, lanes and local indices of the targets below `lane_bits`; the
// last `kept` targets are kept by the matrix.
Kernels::Simd::LaneLayout lane_layout(const DenseGate& gate, std::size_t lane_bits) {
    std::vector<std::size_t> high, changed;  // positions j in the target list
    Kernels::Simd::LaneLayout layout;
    const std::size_t first_kept = gate.targets.size() - gate.kept;
    for (std::size_t j = 0; j < gate.targets.size(); ++j) {
        const std::size_t lane = std::size_t{1} << gate.targets[j];
        if (gate.targets[j] >= lane_bits) high.push_back(j);
        else if (j >= first_kept) layout.kept_lanes |= lane;
        else changed.push_back(j), layout.target_lanes |= lane;
    }
    for (std::size_t h = 0; h < (std::size_t{1} << high.size()); ++h) {
        std::uint64_t offset = 0;
        std::size_t local = 0;
        for (std::size_t k = 0; k < high.size(); ++k)
            if ((h >> k) & 1) {
                offset |= std::uint64_t{1} << gate.targets[high[k]];
                local |= std::size_t{1} << high[k];
            }
        layout.high_offsets.push_back(offset);
        layout.high_local.push_back(local);
    }
    for (std::size_t q = 0; q < (std::size_t{1} << changed.size()); ++q) {
        std::size_t lanes = 0;
        for (std::size_t k = 0; k < changed.size(); ++k)
            if ((q >> k) & 1) lanes |= std::size_t{1} << gate.targets[changed[k]];
        layout.low_patterns.push_back(lanes);
    }
    for (std::size_t l = 0; l < (std::size_t{1} << lane_bits); ++l) {
        std::size_t local = 0;
        for (std::size_t j = 0; j < gate.targets.size(); ++j)
            if (gate.targets[j] < lane_bits && ((l >> gate.targets[j]) & 1)) local |= std::size_t{1} << j;
        layout.lane_local.push_back(local);
    }
    std::size_t low_controls = 0;
    for (std::size_t c : gate.controls)
        if (c < lane_bits) low_controls |= std::size_t{1} << c;
    for (std::size_t l = 0; l < (std::size_t{1} << lane_bits); ++l)
        if ((l & low_controls) == low_controls) layout.active_lanes |= std::size_t{1} << l;
    return layout;
}

// The gate restated with its targets inside a register exchanged for free
// qubits above the registers (the highest ones not pinned, so that runs stay
// long): the stand-ins come first among the targets, the matrix renumbered
// to match. Only when those targets are all ones the matrix changes, no
// control lies inside a register and there are enough free qubits.
struct ExchangedGate {
    std::vector<std::size_t> targets;
    std::vector<std::size_t> lane_qubits;  // the qubit inside a register each stand-in exchanges with
    std::vector<std::complex<double>> matrix;
};

std::optional<ExchangedGate> exchanged_gate(const DenseGate& gate, std::size_t lane_bits) {
    const auto inside = [&](std::size_t q) { return q < lane_bits; };
    if (std::any_of(gate.controls.begin(), gate.controls.end(), inside)) return std::nullopt;
    std::vector<std::size_t> order;  // positions in the target list, those inside a register first
    for (std::size_t j = 0; j < gate.targets.size(); ++j)
        if (inside(gate.targets[j])) {
            if (j >= gate.targets.size() - gate.kept) return std::nullopt;
            order.push_back(j);
        }
    const std::size_t exchanged = order.size();
    for (std::size_t j = 0; j < gate.targets.size(); ++j)
        if (!inside(gate.targets[j])) order.push_back(j);
    std::vector<bool> taken(gate.n, false);
    for (std::size_t q = 0; q < gate.n; ++q) taken[q] = Kernels::pinned_qubits().mask >> q & 1;
    for (std::size_t q : gate.targets) taken[q] = true;
    for (std::size_t q : gate.controls) taken[q] = true;
    ExchangedGate out;
    for (std::size_t q = gate.n; q-- > lane_bits && out.targets.size() < exchanged;)
        if (!taken[q]) out.targets.push_back(q);
    if (out.targets.size() < exchanged) return std::nullopt;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k < exchanged) out.lane_qubits.push_back(gate.targets[order[k]]);
        else out.targets.push_back(gate.targets[order[k]]);
    }
    out.matrix = Kernels::renumbered(gate.matrix, std::size_t{1} << gate.targets.size(), order);
    return out;
}

// A gate's tables for one register width of Bytes bytes, built once before
// its passes and shared by the threads: with no target or control inside a
// register, or targets there that can be exchanged, the matrix entries and
// local offsets of the runs kernel; else the register layout and lane-wise
// table of the lanes kernel.
template <typename T, std::size_t K, std::size_t Bytes>
struct PreparedDense {
    static constexpr std::size_t Lanes = Bytes / sizeof(T);
    static constexpr std::size_t LaneBits = std::bit_width(Lanes / 2) - 1;  // the state must fill a register

    FixedQubits fixed;
    bool in_lanes;
    std::uint64_t run_count;
    std::size_t kept;
    std::vector<T> entries;                // runs kernel
    std::vector<std::uint64_t> offsets;    // runs kernel
    std::vector<std::size_t> lane_qubits;  // runs kernel: what its first targets are exchanged with
    Kernels::Simd::LaneLayout layout;      // lanes kernel
    std::vector<T> table;                  // lanes kernel

    explicit PreparedDense(const DenseGate& gate)
        : fixed(gate, 0), in_lanes(false), run_count(0), kept(gate.kept) {
        if (fixed.fixed.front() >= LaneBits) {
            prepare_runs(gate);
        } else if (const std::optional<ExchangedGate> exchanged = exchanged_gate(gate, LaneBits)) {
            const DenseGate stand_ins{exchanged->targets, gate.controls, exchanged->matrix, gate.n, gate.kept};
            fixed = FixedQubits(stand_ins, 0);
            prepare_runs(stand_ins);
            lane_qubits = exchanged->lane_qubits;
        } else {
            in_lanes = true;
            fixed = FixedQubits(gate, LaneBits);
            layout = lane_layout(gate, LaneBits);
            table = Kernels::Simd::lane_registers<T>(gate.matrix, std::size_t{1} << K, layout, Lanes);
        }
        run_count = fixed.run_count(gate.n);
    }

private:
    // The runs kernel's tables; `fixed` already holds the gate's qubits.
    void prepare_runs(const DenseGate& gate) {
        entries = Kernels::Simd::entry_parts<T>(gate.matrix);
        offsets = Kernels::local_offsets(gate.targets);
    }
};

#ifdef VEXIL3_DENSE_SIMD
// The runs kernel for the largest count of kept targets it is compiled for
// that does not exceed `kept` (for two to four targets all those that can be
// kept: all but one, and none of the exchanged ones; none for five), so that
// the zero blocks between kept values are skipped.
template <typename T, std::size_t Lanes, std::size_t K, std::size_t Exchanged, std::size_t Kept = 0>
[[gnu::always_inline]] inline void dense_runs_keeping(std::size_t kept, std::complex<T>* p,
                                                      const Kernels::Simd::GroupRuns& runs,
                                                      const std::uint64_t* offsets, const T* parts,
                                                      const std::size_t* lane_qubits, std::uint64_t begin,
                                                      std::uint64_t end) {
    constexpr std::size_t most_kept = K >= 5 ? 0 : K - std::max<std::size_t>(Exchanged, 1);
    if constexpr (Kept < most_kept) {
        if (kept > Kept)
            return dense_runs_keeping<T, Lanes, K, Exchanged, Kept + 1>(kept, p, runs, offsets, parts, lane_qubits,
                                                                        begin, end);
    }
    Kernels::Simd::dense_runs<T, Lanes, K, Kept, Exchanged>(p, runs, offsets, parts, lane_qubits, begin, end);
}

// The runs kernel compiled for `exchanged` targets exchanged with qubits
// inside the registers (at most all of those, and all the targets).
template <typename T, std::size_t Lanes, std::size_t K, std::size_t LaneBits, std::size_t Exchanged = 0>
[[gnu::always_inline]] inline void dense_runs_exchanging(std::size_t exchanged, std::size_t kept, std::complex<T>* p,
                                                         const Kernels::Simd::GroupRuns& runs,
                                                         const std::uint64_t* offsets, const T* parts,
                                                         const std::size_t* lane_qubits, std::uint64_t begin,
                                                         std::uint64_t end) {
    if constexpr (Exchanged < std::min(LaneBits, K)) {
        if (exchanged > Exchanged)
            return dense_runs_exchanging<T, Lanes, K, LaneBits, Exchanged + 1>(exchanged, kept, p, runs, offsets,
                                                                              parts, lane_qubits, begin, end);
    }
    dense_runs_keeping<T, Lanes, K, Exchanged>(kept, p, runs, offsets, parts, lane_qubits, begin, end);
}

// The lanes kernel for the largest count of kept targets above the
// registers it is compiled for that does not exceed `high_kept` (all of them
// up to four targets, none for five).
template <typename T, std::size_t Lanes, std::size_t K, std::size_t Changed, std::size_t Kept,
          std::size_t HighKept = 0>
[[gnu::always_inline]] inline void dense_lanes_keeping(std::size_t high_kept, std::complex<T>* p,
                                                       const Kernels::Simd::GroupRuns& runs,
                                                       const Kernels::Simd::LaneLayout& layout, const T* table,
                                                       std::uint64_t begin, std::uint64_t end) {
    constexpr std::size_t high = K - Changed - Kept;
    constexpr std::size_t most_kept = K >= 5 || high == 0 ? 0 : high - 1;
    if constexpr (HighKept < most_kept) {
        if (high_kept > HighKept)
            return dense_lanes_keeping<T, Lanes, K, Changed, Kept, HighKept + 1>(high_kept, p, runs, layout, table,
                                                                              begin, end);
    }
    Kernels::Simd::dense_lanes<T, Lanes, K, Changed, Kept, HighKept>(p, runs, layout, table, begin, end);
}

// The lanes kernel for `changed` targets inside the registers that the
// matrix changes and `kept` that it keeps, one kernel per pair, so that its
// loops have fixed bounds.
template <typename T, std::size_t Lanes, std::size_t K, std::size_t LaneBits, std::size_t Changed = 0,
          std::size_t Kept = 0>
[[gnu::always_inline]] inline void dense_lanes_for(std::size_t changed, std::size_t kept, std::size_t high_kept,
                                                   std::complex<T>* p,
                                                   const Kernels::Simd::GroupRuns& runs,
                                                   const Kernels::Simd::LaneLayout& layout, const T* table,
                                                   std::uint64_t begin, std::uint64_t end) {
    if constexpr (Changed + Kept <= LaneBits && Changed + Kept <= K) {
        if (changed == Changed && kept == Kept)
            return dense_lanes_keeping<T, Lanes, K, Changed, Kept>(high_kept, p, runs, layout, table, begin, end);
        if constexpr (Kept < LaneBits)
            return dense_lanes_for<T, Lanes, K, LaneBits, Changed, Kept + 1>(changed, kept, high_kept, p, runs,
                                                                            layout, table, begin, end);
    }
    if constexpr (Changed < LaneBits)
        return dense_lanes_for<T, Lanes, K, LaneBits, Changed + 1, 0>(changed, kept, high_kept, p, runs, layout,
                                                                      table, begin, end);
}

// The gate's runs begin .. end - 1, a thread's share of the prepared gate.
template <typename T, std::size_t K, std::size_t Bytes>
[[gnu::always_inline]] inline void dense_at_width(std::complex<T>* p, const PreparedDense<T, K, Bytes>& gate,
                                                  std::uint64_t begin, std::uint64_t end) {
    constexpr std::size_t Lanes = PreparedDense<T, K, Bytes>::Lanes;
    constexpr std::size_t LaneBits = PreparedDense<T, K, Bytes>::LaneBits;
    const auto runs = gate.fixed.runs();
    if (!gate.in_lanes)
        return dense_runs_exchanging<T, Lanes, K, LaneBits>(gate.lane_qubits.size(), gate.kept, p, runs,
                                                            gate.offsets.data(), gate.entries.data(),
                                                            gate.lane_qubits.data(), begin, end);
    const std::size_t low_kept = std::popcount(gate.layout.kept_lanes);
    return dense_lanes_for<T, Lanes, K, LaneBits>(std::popcount(gate.layout.target_lanes), low_kept,
                                                  gate.kept - low_kept, p, runs, gate.layout, gate.table.data(),
                                                  begin, end);
}

template <typename T, std::size_t K>
[[gnu::target("avx2,fma")]] void dense_avx2(std::complex<T>* p, const PreparedDense<T, K, 32>& gate,
                                            std::uint64_t begin, std::uint64_t end) {
    dense_at_width<T, K, 32>(p, gate, begin, end);
}

template <typename T, std::size_t K>
[[gnu::target("avx512f")]] void dense_avx512(std::complex<T>* p, const PreparedDense<T, K, 64>& gate,
                                             std::uint64_t begin, std::uint64_t end) {
    dense_at_width<T, K, 64>(p, gate, begin, end);
}

// One pass of a prepared gate over the 2^n amplitudes at p, its runs shared
// among the threads; the calling thread's pinned qubits must be those it was
// prepared for.
template <typename T, typename Prepared, typename Kernel>
void run_prepared(std::complex<T>* p, const Prepared& prepared, std::size_t n, Kernel kernel) {
    if (!prepared.fixed.same_pins())
        VEXIL3_REPORT_ERROR("apply_dense_block_simd",
                            "the pinned qubits differ from those the block was prepared for.");
    Kernels::placed_pieces(std::countr_zero(prepared.run_count), std::uint64_t{1} << n, n, prepared.fixed.mask(),
                           prepared.fixed.run_bits,
                           [&](std::uint64_t begin, std::uint64_t end) { kernel(p, prepared, begin, end); });
}

// use(prepared, kernel): the gate prepared for the register width that its
// state takes, and the kernel of that width.
template <typename T, std::size_t K, typename Use>
auto with_prepared(const DenseGate& gate, Use use) {
    if (uses_64_byte_registers<T>(gate.n)) return use(PreparedDense<T, K, 64>(gate), &dense_avx512<T, K>);
    return use(PreparedDense<T, K, 32>(gate), &dense_avx2<T, K>);
}
#endif

// The dense matrix m (bit j of its index the j-th listed target) on K
// targets of an n-qubit state under the controls, checked and adjusted for
// dagger; m never changes the last `kept` targets. None when no group has
// every control set.
template <std::size_t K>
std::optional<DenseGate> checked_gate(const std::vector<std::size_t>& targets,
                                      const std::vector<std::complex<double>>& m, bool dagger, std::size_t n,
                                      const std::vector<std::size_t>& controls, const char* function,
                                      std::size_t kept) {
    constexpr std::size_t D = std::size_t{1} << K;
    if (simd_level() == SimdLevel::None) VEXIL3_REPORT_ERROR(function, "can not use avx2");
    if (targets.size() != K)
        VEXIL3_REPORT_ERROR(function, fmt::format("{} targets given to a {}-target kernel.", targets.size(), K));
    if (n >= 63) VEXIL3_REPORT_ERROR(function, fmt::format("a state of {} qubits is too large.", n));
    const Kernels::GroupLayout layout(n, targets, controls);  // checks the qubits
    Kernels::require_matrix_entries(m, D * D, true, function);
    if (layout.group_count() == 0) return std::nullopt;
    std::optional<DenseGate> gate(DenseGate{targets, controls, m, n, kept});
    if (dagger) Kernels::adjoint_in_place(gate->matrix, D);
    return gate;
}

// The gate's pass, its tables built once for the calling thread's pinned
// qubits.
template <std::size_t K, typename T>
DensePass<T> prepare_dense_simd(const std::vector<std::size_t>& targets, const std::vector<std::complex<double>>& m,
                                bool dagger, std::size_t n, const std::vector<std::size_t>& controls,
                                const char* function, std::size_t kept) {
    [[maybe_unused]] const std::optional<DenseGate> gate =
        checked_gate<K>(targets, m, dagger, n, controls, function, kept);
#ifdef VEXIL3_DENSE_SIMD
    if (gate)
        return with_prepared<T, K>(*gate, [n](auto prepared, auto kernel) -> DensePass<T> {
            return [prepared = std::move(prepared), kernel, n](std::complex<T>* p) {
                run_prepared(p, prepared, n, kernel);
            };
        });
#endif
    return [](std::complex<T>*) {};
}

// The gate prepared and run once on a state that must hold 2^n amplitudes.
template <std::size_t K, typename T>
void apply_dense_simd(std::span<std::complex<T>> state, const std::vector<std::size_t>& targets,
                      const std::vector<std::complex<double>>& m, bool dagger, std::size_t n,
                      const std::vector<std::size_t>& controls, const char* function, std::size_t kept = 0) {
    if (n >= 63 || state.size() != (std::size_t{1} << n))
        VEXIL3_REPORT_ERROR(function, fmt::format("a state of {} amplitudes is not one of {} qubits.", state.size(), n));
    [[maybe_unused]] const std::optional<DenseGate> gate =
        checked_gate<K>(targets, m, dagger, n, controls, function, kept);
#ifdef VEXIL3_DENSE_SIMD
    if (gate)
        with_prepared<T, K>(*gate, [&](const auto& prepared, auto kernel) {
            run_prepared(state.data(), prepared, n, kernel);
        });
#endif
}

}  // namespace

bool is_supported_avx2() { return simd_level() != SimdLevel::None; }

template <typename T>
bool uses_64_byte_registers(std::size_t n) {
    return simd_level() == SimdLevel::Avx512 && !avx2_only.load(std::memory_order_relaxed) &&
           (std::size_t{1} << n) * sizeof(std::complex<T>) >= 64;
}
template bool uses_64_byte_registers<double>(std::size_t);
template bool uses_64_byte_registers<float>(std::size_t);

void restrict_simd_to_avx2(bool only) { avx2_only.store(only, std::memory_order_relaxed); }

template <typename Amplitudes, typename T>
void CPUAvx2<Amplitudes, T>::_three_qubit_gate_simd(Amplitudes& state, Qubits& targets, Matrix& m, bool dagger,
                                                    std::size_t n, const Qubits& controls) {
    apply_dense_simd<3>(std::span<std::complex<T>>(state.data(), state.size()), targets, m, dagger, n, controls,
                        "_three_qubit_gate_simd");
}

template <typename Amplitudes, typename T>
void CPUAvx2<Amplitudes, T>::_four_qubit_gate_simd(Amplitudes& state, Qubits& targets, Matrix& m, bool dagger,
                                                   std::size_t n, const Qubits& controls) {
    apply_dense_simd<4>(std::span<std::complex<T>>(state.data(), state.size()), targets, m, dagger, n, controls,
                        "_four_qubit_gate_simd");
}

template <typename Amplitudes, typename T>
void CPUAvx2<Amplitudes, T>::_five_qubit_gate_simd(Amplitudes& state, Qubits& targets, Matrix& m, bool dagger,
                                                   std::size_t n, const Qubits& controls) {
    apply_dense_simd<5>(std::span<std::complex<T>>(state.data(), state.size()), targets, m, dagger, n, controls,
                        "_five_qubit_gate_simd");
}

namespace {

// f(K) for a count K of 2 to 5 targets, given as a std::integral_constant.
template <typename F>
decltype(auto) on_target_count(std::size_t targets, F f) {
    switch (targets) {
        case 2: return f(std::integral_constant<std::size_t, 2>{});
        case 3: return f(std::integral_constant<std::size_t, 3>{});
        case 4: return f(std::integral_constant<std::size_t, 4>{});
        case 5: return f(std::integral_constant<std::size_t, 5>{});
        default:
            VEXIL3_REPORT_ERROR("apply_dense_block_simd",
                                fmt::format("{} targets given to a kernel of 2 to 5 targets.", targets));
    }
}

}  // namespace

template <typename T>
DensePass<T> prepare_dense_block_simd(std::size_t n, const std::vector<std::size_t>& targets,
                                      const std::vector<std::complex<double>>& m,
                                      const std::vector<std::size_t>& controls, std::size_t kept_targets) {
    return on_target_count(targets.size(), [&](auto k) {
        return prepare_dense_simd<k(), T>(targets, m, false, n, controls, "apply_dense_block_simd", kept_targets);
    });
}

template <typename T>
void apply_dense_block_simd(std::span<std::complex<T>> state, const std::vector<std::size_t>& targets,
                            const std::vector<std::complex<double>>& m, std::size_t n,
                            const std::vector<std::size_t>& controls, std::size_t kept_targets) {
    on_target_count(targets.size(), [&](auto k) {
        apply_dense_simd<k()>(state, targets, m, false, n, controls, "apply_dense_block_simd", kept_targets);
    });
}

template DensePass<double> prepare_dense_block_simd<double>(std::size_t, const std::vector<std::size_t>&,
                                                            const std::vector<std::complex<double>>&,
                                                            const std::vector<std::size_t>&, std::size_t);
template DensePass<float> prepare_dense_block_simd<float>(std::size_t, const std::vector<std::size_t>&,
                                                          const std::vector<std::complex<double>>&,
                                                          const std::vector<std::size_t>&, std::size_t);
template void apply_dense_block_simd<double>(std::span<std::complex<double>>, const std::vector<std::size_t>&,
                                             const std::vector<std::complex<double>>&, std::size_t,
                                             const std::vector<std::size_t>&, std::size_t);
template void apply_dense_block_simd<float>(std::span<std::complex<float>>, const std::vector<std::size_t>&,
                                            const std::vector<std::complex<double>>&, std::size_t,
                                            const std::vector<std::size_t>&, std::size_t);

template class CPUAvx2<std::vector<std::complex<double>>, double>;
template class CPUAvx2<std::vector<std::complex<float>>, float>;
template class CPUAvx2<std::span<std::complex<double>>, double>;
template class CPUAvx2<std::span<std::complex<float>>, float>;

}  // namespace Vexil3
