#pragma once
// Kernels of a block whose matrix keeps some of its targets: their values
// select which smaller matrix acts on the targets it changes. Such a block
// runs as one sweep over the state, as a one-target gate runs: the groups of
// the changed target (two places of memory each), or every amplitude for a
// diagonal, cut into segments over which the selecting qubits hold one
// value, each segment multiplied by the matrix that value selects. A
// selected matrix that is exactly the identity leaves its segments unread.
//
// Runs are as long as the lowest qubit of the block allows, so a sweep
// needs every qubit of the block above the bits that number the amplitudes
// of one cache line (`selects_by_lines`); where a vectorised dense kernel is
// the alternative, the engine sweeps only blocks whose qubits lie two qubits
// higher still (QStateCPU::apply_block).

#include <bit>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Core/QuantumMachine/CPUQVM/GroupIteration.h"
#include "Core/QuantumMachine/CPUQVM/KernelMath.h"
#include "Core/QuantumMachine/CPUQVM/MatrixKernels.h"
#include "Core/QuantumMachine/CPUQVM/PairKernels.h"
#include "Core/QuantumMachine/CPUQVM/PassScheduling.h"

namespace Vexil3::Kernels {

// The lowest qubit above the bits that number the amplitudes of one cache
// line.
template <typename T>
constexpr std::size_t first_selecting_qubit() {
    constexpr std::size_t kLineAmplitudes = 64 / sizeof(std::complex<T>);
    return static_cast<std::size_t>(std::countr_zero(kLineAmplitudes));
}

// Whether every qubit of a block lies above the cache lines.
template <typename T>
bool selects_by_lines(const std::vector<std::size_t>& qubits) {
    for (std::size_t q : qubits)
        if (q < first_selecting_qubit<T>()) return false;
    return true;
}

// The value the selecting qubits hold in an index (bit j the j-th qubit),
// and how far it stays the same: segments start at multiples of 2^(the
// lowest selecting qubit).
class Selector {
public:
    // No qubits: one value (0) over the whole state.
    explicit Selector(std::vector<std::size_t> qubits = {}) : qubits_(std::move(qubits)) {
        std::size_t lowest = 63;
        for (std::size_t q : qubits_) lowest = std::min(lowest, q);
        segment_ = std::uint64_t{1} << lowest;
    }
    std::uint64_t value(std::uint64_t index) const {
        std::uint64_t v = 0;
        for (std::size_t j = 0; j < qubits_.size(); ++j) v |= ((index >> qubits_[j]) & 1) << j;
        return v;
    }
    // The amplitudes from `index` on, at most `limit`, before the value may change.
    std::uint64_t segment_from(std::uint64_t index, std::uint64_t limit) const {
        return std::min(limit, segment_ - (index & (segment_ - 1)));
    }

private:
    std::vector<std::size_t> qubits_;
    std::uint64_t segment_ = 1;
};

// run(index, length, value) over the runs of the groups begin .. end - 1 of
// g, cut where the selector's value changes; the segments of values that
// `skipped` marks stay unread. Cloned, so that `run`, inlined into it, is
// compiled for the processor.
template <typename Run>
VEXIL3_KERNEL_CLONES void selected_range(const GroupLayout& g, const Selector& selector,
                                         const std::vector<bool>& skipped, std::uint64_t begin, std::uint64_t end,
                                         Run run) {
    g.for_each_run_in(begin, end, [&](std::uint64_t base, std::uint64_t length) VEXIL3_INLINED {
        for (std::uint64_t j = 0; j < length;) {
            const std::uint64_t part = selector.segment_from(base + j, length - j);
            const std::uint64_t v = selector.value(base + j);
            if (!skipped[v]) run(base + j, part, v);
            j += part;
        }
    });
}

// Whether the 2^c x 2^c block of m (D x D) between rows and columns
// first .. first + 2^c - 1 is exactly the identity.
template <typename T>
bool is_identity_block(const std::vector<std::complex<T>>& m, std::size_t d, std::size_t first, std::size_t c) {
    for (std::size_t r = first; r < first + (std::size_t{1} << c); ++r)
        for (std::size_t k = first; k < first + (std::size_t{1} << c); ++k)
            if (m[r * d + k] != (r == k ? T(1) : T(0))) return false;
    return true;
}

// The D x D matrix m (D = 2^targets.size(), bit j of its index the j-th
// target) that changes only targets[0]: for each value v of the others, the
// 2 x 2 block between rows and columns 2v and 2v + 1 acts on targets[0].
template <typename T>
void selected_2x2(std::complex<T>* p, std::size_t n, const std::vector<std::size_t>& targets,
                  const std::vector<std::size_t>& controls, const std::vector<std::complex<T>>& m) {
    const std::size_t d = std::size_t{1} << targets.size();
    std::vector<Product2x2<T>> products;
    std::vector<bool> skipped;
    for (std::size_t r = 0; r < d; r += 2) {
        products.push_back({m[r * d + r], m[r * d + r + 1], m[(r + 1) * d + r], m[(r + 1) * d + r + 1]});
        skipped.push_back(is_identity_block(m, d, r, 1));
    }
    const GroupLayout g(n, {targets[0]}, controls);
    const Selector selector(std::vector<std::size_t>(targets.begin() + 1, targets.end()));
    const std::uint64_t partner = std::uint64_t{1} << targets[0];
    const auto run = [&](std::uint64_t e, std::uint64_t length, std::uint64_t v) VEXIL3_INLINED {
        pair_run(p + e, p + e + partner, length, products[v]);
    };
    parallel_groups(g, [&](std::uint64_t begin, std::uint64_t end) {
        selected_range(g, selector, skipped, begin, end, run);
    });
}

// The D x D matrix m (D = 2^targets.size(), bit j of its index the j-th
// target) that changes only targets[0] and targets[1]: for each value v of
// the others, the 4 x 4 block from row and column 4v acts on those two.
template <typename T>
void selected_4x4(std::complex<T>* p, std::size_t n, const std::vector<std::size_t>& targets,
                  const std::vector<std::size_t>& controls, const std::vector<std::complex<T>>& m) {
    const std::size_t d = std::size_t{1} << targets.size();
    const std::vector<std::uint64_t> offsets = local_offsets({targets[0], targets[1]});
    std::vector<SplitMatrix<2, T>> matrices;
    std::vector<bool> skipped;
    for (std::size_t first = 0; first < d; first += 4) {
        std::vector<std::complex<T>> block(16);
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 4; ++c) block[r * 4 + c] = m[(first + r) * d + first + c];
        matrices.push_back(split_matrix<2>(offsets, block.data()));
        skipped.push_back(is_identity_block(m, d, first, 2));
    }
    const GroupLayout g(n, {targets[0], targets[1]}, controls);
    const Selector selector(std::vector<std::size_t>(targets.begin() + 2, targets.end()));
    const auto run = [&](std::uint64_t e, std::uint64_t length, std::uint64_t v) VEXIL3_INLINED {
        dense_fixed_run<2, T>(p, e, length, matrices[v]);
    };
    parallel_groups(g, [&](std::uint64_t begin, std::uint64_t end) {
        selected_range(g, selector, skipped, begin, end, run);
    });
}

// A diagonal's phases for a sweep over the state: the qubits below
// kTileQubits number the amplitudes of a tile of 2^kTileQubits, whose phases
// repeat along every segment; the others select the tile. With no qubit
// below, a tile is one phase. A tile of phases all exactly 1 is skipped.
template <typename T>
struct PhaseTiles {
    static constexpr std::size_t kTileQubits = 4;
    std::uint64_t tile_length = 1;
    std::vector<std::complex<T>> phases;  // tile v from v * tile_length
    // Tiles of more than one phase, split for whole registers: tile v from
    // 4 v tile_length, each phase's real part in both parts of its amplitude,
    // then each imaginary part as (-im, im).
    std::vector<T> parts;
    std::vector<bool> skipped;
    Selector selector;

    // phases[j] for the amplitudes whose qubits read j (bit u the u-th qubit).
    PhaseTiles(const std::vector<std::size_t>& qubits, const std::vector<std::complex<T>>& by_value) {
        std::vector<std::size_t> selecting;
        for (std::size_t q : qubits) {
            if (q < kTileQubits) tile_length = std::uint64_t{1} << kTileQubits;
            else selecting.push_back(q);
        }
        for (std::uint64_t v = 0; v < (std::uint64_t{1} << selecting.size()); ++v) {
            bool all_one = true;
            for (std::uint64_t j = 0; j < tile_length; ++j) {
                std::size_t value = 0;
                for (std::size_t u = 0, s = 0; u < qubits.size(); ++u) {
                    const bool bit = qubits[u] < kTileQubits ? ((j >> qubits[u]) & 1) : ((v >> s++) & 1);
                    value |= std::size_t{bit} << u;
                }
                phases.push_back(by_value[value]);
                all_one = all_one && by_value[value] == T(1);
            }
            skipped.push_back(all_one);
            if (tile_length == 1) continue;
            const std::complex<T>* tile = phases.data() + v * tile_length;
            for (std::uint64_t j = 0; j < tile_length; ++j) parts.insert(parts.end(), {tile[j].real(), tile[j].real()});
            for (std::uint64_t j = 0; j < tile_length; ++j) parts.insert(parts.end(), {-tile[j].imag(), tile[j].imag()});
        }
        selector = Selector(std::move(selecting));
    }
};

// a[k] *= tile[k] over one whole tile of L amplitudes, its phases split as
// in PhaseTiles::parts: on registers of 32 bytes, each takes one swap of its
// parts, a product and a fused multiply-add.
template <std::uint64_t L, typename T>
[[gnu::always_inline]] inline void phase_tile(std::complex<T>* a, const T* parts) {
    constexpr std::size_t kLanes = 32 / sizeof(T);
    typedef T Register __attribute__((vector_size(32), aligned(sizeof(T))));
    using Index = std::conditional_t<sizeof(T) == 8, std::int64_t, std::int32_t>;
    typedef Index Mask __attribute__((vector_size(32)));
    static_assert(2 * L % kLanes == 0, "a tile fills whole registers");
    Mask swap;
    for (std::size_t l = 0; l < kLanes; ++l) swap[l] = static_cast<Index>(l ^ 1);
    T* x = reinterpret_cast<T*>(a);
#pragma GCC unroll 8
    for (std::size_t i = 0; i < 2 * L; i += kLanes) {
        Register v, re, im;
        std::memcpy(&v, x + i, sizeof(Register));
        std::memcpy(&re, parts + i, sizeof(Register));
        std::memcpy(&im, parts + 2 * L + i, sizeof(Register));
        const Register out = v * re + __builtin_shuffle(v, swap) * im;
        std::memcpy(x + i, &out, sizeof(Register));
    }
}

// The segment of amplitudes e .. e + length - 1 times tile v of `tiles`:
// whole tiles on registers, the amplitudes before the first and after the
// last one by one.
template <typename T>
[[gnu::always_inline]] inline void tiled_phase_segment(std::complex<T>* p, std::uint64_t e, std::uint64_t length,
                                                       const PhaseTiles<T>& tiles, std::uint64_t v) {
    constexpr std::uint64_t L = std::uint64_t{1} << PhaseTiles<T>::kTileQubits;
    const std::complex<T>* tile = tiles.phases.data() + v * tiles.tile_length;
    if (tiles.tile_length == 1) return single_run(p + e, length, PhaseProduct<T>{tile[0]});
    std::complex<T>* a = p + e;
    std::uint64_t j = 0;
    for (; j < length && ((e + j) & (L - 1)) != 0; ++j) a[j] = cmul(tile[(e + j) & (L - 1)], a[j]);
    for (; j + L <= length; j += L) phase_tile<L>(a + j, tiles.parts.data() + 4 * L * v);
    for (; j < length; ++j) a[j] = cmul(tile[(e + j) & (L - 1)], a[j]);
}

// Whether selected_phases takes a diagonal on these qubits: its table holds
// a phase for every value of the targets and controls together.
inline bool sweeps_phases(const std::vector<std::size_t>& targets, const std::vector<std::size_t>& controls) {
    return targets.size() + controls.size() <= 8;
}

// The diagonal of phases on the targets under the controls: the amplitude
// whose target bits read j (bit u the u-th target) times phases[j] where
// every control is set. One sweep over the state.
template <typename T>
void selected_phases(std::complex<T>* p, std::size_t n, const std::vector<std::size_t>& targets,
                     const std::vector<std::size_t>& controls, const std::vector<std::complex<T>>& phases) {
    std::vector<std::size_t> qubits = targets;
    qubits.insert(qubits.end(), controls.begin(), controls.end());
    const std::uint64_t target_values = std::uint64_t{1} << targets.size();
    const std::uint64_t controls_set = ((std::uint64_t{1} << qubits.size()) - 1) & ~(target_values - 1);
    std::vector<std::complex<T>> by_value(std::size_t{1} << qubits.size(), T(1));
    for (std::uint64_t i = 0; i < by_value.size(); ++i)
        if ((i & controls_set) == controls_set) by_value[i] = phases[i & (target_values - 1)];
    const PhaseTiles<T> tiles(qubits, by_value);
    const GroupLayout g(n, {}, {});
    const auto run = [&](std::uint64_t e, std::uint64_t length, std::uint64_t v) VEXIL3_INLINED {
        tiled_phase_segment(p, e, length, tiles, v);
    };
    parallel_groups(g, [&](std::uint64_t begin, std::uint64_t end) {
        selected_range(g, tiles.selector, tiles.skipped, begin, end, run);
    });
}

}  // namespace Vexil3::Kernels
