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
// of one cache line (`first_selecting_qubit`); where a vectorised dense kernel is
// the alternative, the engine sweeps only blocks whose qubits lie two qubits
// higher still (choose_block_kernel, BlockKernelChoice.h). Selecting qubits within the lowest
// lines are the exception: a diagonal's, and the kept targets of a block
// that changes one, number the places of a tile of 16 amplitudes (or pairs)
// whose coefficients repeat along every segment.

#include <algorithm>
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
// target) that changes only targets[0] and targets[1]: for each value v of
// the others, the 4 x 4 block from row and column 4v acts on those two.
// Its blocks are split once; each `apply` is one sweep.
template <typename T>
class Selected4x4 {
public:
    Selected4x4(const std::vector<std::size_t>& targets, const std::vector<std::size_t>& controls,
                const std::vector<std::complex<T>>& m)
        : changed_{targets[0], targets[1]},
          controls_(controls),
          selector_(std::vector<std::size_t>(targets.begin() + 2, targets.end())) {
        const std::size_t d = std::size_t{1} << targets.size();
        const std::vector<std::uint64_t> offsets = local_offsets(changed_);
        for (std::size_t first = 0; first < d; first += 4) {
            std::vector<std::complex<T>> block(16);
            for (std::size_t r = 0; r < 4; ++r)
                for (std::size_t c = 0; c < 4; ++c) block[r * 4 + c] = m[(first + r) * d + first + c];
            matrices_.push_back(split_matrix<2>(offsets, block.data()));
            skipped_.push_back(is_identity_block(m, d, first, 2));
        }
    }

    void apply(std::complex<T>* p, std::size_t n) const {
        const GroupLayout g(n, changed_, controls_);
        const auto run = [&](std::uint64_t e, std::uint64_t length, std::uint64_t v) VEXIL3_INLINED {
            dense_fixed_run<2, T>(p, e, length, matrices_[v]);
        };
        parallel_groups(g, [&](std::uint64_t begin, std::uint64_t end) {
            selected_range(g, selector_, skipped_, begin, end, run);
        });
    }

private:
    std::vector<std::size_t> changed_;
    std::vector<std::size_t> controls_;
    std::vector<SplitMatrix<2, T>> matrices_;
    std::vector<bool> skipped_;
    Selector selector_;
};

// Amplitudes in registers of 32 bytes, whole amplitudes to a register, and
// coefficients split for them: a coefficient's real part in both parts of
// its amplitude, then its imaginary part as (-im, im), so that the product
// of an amplitude register v is v * re + swapped(v) * im, computed as the
// library's cmul computes it. Registers go in and out by reference: the
// baseline clone of a kernel would pass them by value otherwise than AVX2
// does.
template <typename T>
struct SplitRegisters {
    static constexpr std::size_t kLanes = 32 / sizeof(T);
    typedef T Register __attribute__((vector_size(32), aligned(sizeof(T))));

    [[gnu::always_inline]] static void load(Register& r, const T* x) { std::memcpy(&r, x, sizeof(Register)); }
    [[gnu::always_inline]] static void store(T* x, const Register& r) { std::memcpy(x, &r, sizeof(Register)); }
    // v with each amplitude's real and imaginary parts exchanged.
    [[gnu::always_inline]] static void swap_parts(Register& out, const Register& v) {
        using Index = std::conditional_t<sizeof(T) == 8, std::int64_t, std::int32_t>;
        typedef Index Mask __attribute__((vector_size(32)));
        Mask swap;
        for (std::size_t l = 0; l < kLanes; ++l) swap[l] = static_cast<Index>(l ^ 1);
        out = __builtin_shuffle(v, swap);
    }
    // The 2 L parts of L coefficients, as split above.
    static void append_split(std::vector<T>& parts, const std::complex<T>* c, std::uint64_t L) {
        for (std::uint64_t j = 0; j < L; ++j) parts.insert(parts.end(), {c[j].real(), c[j].real()});
        for (std::uint64_t j = 0; j < L; ++j) parts.insert(parts.end(), {-c[j].imag(), c[j].imag()});
    }
};

// A diagonal's phases for a sweep over the state: the qubits below
// kTileQubits number the amplitudes of a tile of 2^kTileQubits, whose phases
// repeat along every segment; the others select the tile. With no qubit
// below, a tile is one phase. A tile of phases all exactly 1 is skipped.
template <typename T>
struct PhaseTiles {
    static constexpr std::size_t kTileQubits = 4;
    std::uint64_t tile_length = 1;
    std::vector<std::complex<T>> phases;  // tile v from v * tile_length
    // Tiles of more than one phase, split as for SplitRegisters: tile v from
    // 4 v tile_length.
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
            SplitRegisters<T>::append_split(parts, phases.data() + v * tile_length, tile_length);
        }
        selector = Selector(std::move(selecting));
    }
};

// a[k] *= tile[k] over one whole tile of L amplitudes, its phases split as
// in SplitRegisters: on registers of 32 bytes, each takes one swap of its
// parts, a product and a fused multiply-add.
template <std::uint64_t L, typename T>
[[gnu::always_inline]] inline void phase_tile(std::complex<T>* a, const T* parts) {
    using R = SplitRegisters<T>;
    static_assert(2 * L % R::kLanes == 0, "a tile fills whole registers");
    T* x = reinterpret_cast<T*>(a);
#pragma GCC unroll 8
    for (std::size_t i = 0; i < 2 * L; i += R::kLanes) {
        typename R::Register v, swapped, re, im;
        R::load(v, x + i);
        R::swap_parts(swapped, v);
        R::load(re, parts + i);
        R::load(im, parts + 2 * L + i);
        R::store(x + i, v * re + swapped * im);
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
// every control is set. Its tiles are built once; each `apply` is one sweep.
template <typename T>
class SelectedPhases {
public:
    SelectedPhases(const std::vector<std::size_t>& targets, const std::vector<std::size_t>& controls,
                   const std::vector<std::complex<T>>& phases)
        : tiles_(qubits(targets, controls), by_value(targets.size(), controls.size(), phases)) {}

    void apply(std::complex<T>* p, std::size_t n) const {
        const GroupLayout g(n, {}, {});
        const auto run = [&](std::uint64_t e, std::uint64_t length, std::uint64_t v) VEXIL3_INLINED {
            tiled_phase_segment(p, e, length, tiles_, v);
        };
        parallel_groups(g, [&](std::uint64_t begin, std::uint64_t end) {
            selected_range(g, tiles_.selector, tiles_.skipped, begin, end, run);
        });
    }

private:
    static std::vector<std::size_t> qubits(const std::vector<std::size_t>& targets,
                                           const std::vector<std::size_t>& controls) {
        std::vector<std::size_t> all = targets;
        all.insert(all.end(), controls.begin(), controls.end());
        return all;
    }
    // The phase of every value of the targets and controls together (bit u
    // the u-th of them), 1 where a control is clear.
    static std::vector<std::complex<T>> by_value(std::size_t targets, std::size_t controls,
                                                 const std::vector<std::complex<T>>& phases) {
        const std::uint64_t target_values = std::uint64_t{1} << targets;
        const std::uint64_t controls_set = ((target_values << controls) - 1) & ~(target_values - 1);
        std::vector<std::complex<T>> out(std::size_t{1} << (targets + controls), T(1));
        for (std::uint64_t i = 0; i < out.size(); ++i)
            if ((i & controls_set) == controls_set) out[i] = phases[i & (target_values - 1)];
        return out;
    }

    PhaseTiles<T> tiles_;
};

// The 2 x 2 blocks of a matrix that changes only targets[0] (bit j of its
// index the j-th target), for a sweep: when `tiled`, the kept targets below
// kTileQubits number the pairs of a tile of 2^kTileQubits consecutive ones,
// whose blocks repeat along every segment, and the kept targets above select
// the tile. Otherwise, or with no kept target below, every kept target
// selects and a tile is one block. A tile of identity blocks alone is
// skipped.
template <typename T>
struct PairTiles {
    static constexpr std::size_t kTileQubits = 4;
    std::uint64_t tile_length = 1;
    std::vector<Product2x2<T>> products;  // tile v from v * tile_length
    // Tiles of more than one block, split as for SplitRegisters: tile v from
    // 16 v tile_length, the entries 00, 01, 10 and 11 in turn.
    std::vector<T> parts;
    std::vector<bool> skipped;
    Selector selector;

    PairTiles(const std::vector<std::size_t>& targets, const std::vector<std::complex<T>>& m, bool tiled) {
        const std::size_t d = std::size_t{1} << targets.size();
        const auto in_tile = [&](std::size_t q) { return tiled && q < kTileQubits; };
        std::vector<std::size_t> selecting;
        for (std::size_t j = 1; j < targets.size(); ++j) {
            if (in_tile(targets[j])) tile_length = std::uint64_t{1} << kTileQubits;
            else selecting.push_back(targets[j]);
        }
        for (std::uint64_t v = 0; v < (std::uint64_t{1} << selecting.size()); ++v) {
            bool all_identity = true;
            for (std::uint64_t lane = 0; lane < tile_length; ++lane) {
                std::size_t r = 0;  // the block's first row: the kept targets' values, shifted past targets[0]
                for (std::size_t j = 1, s = 0; j < targets.size(); ++j) {
                    const bool bit = in_tile(targets[j]) ? ((lane >> targets[j]) & 1) : ((v >> s++) & 1);
                    r |= std::size_t{bit} << j;
                }
                products.push_back({m[r * d + r], m[r * d + r + 1], m[(r + 1) * d + r], m[(r + 1) * d + r + 1]});
                all_identity = all_identity && is_identity_block(m, d, r, 1);
            }
            skipped.push_back(all_identity);
            if (tile_length > 1) split_tile(products.data() + v * tile_length);
        }
        selector = Selector(std::move(selecting));
    }

private:
    void split_tile(const Product2x2<T>* tile) {
        for (const auto entry : {&Product2x2<T>::m00, &Product2x2<T>::m01, &Product2x2<T>::m10, &Product2x2<T>::m11}) {
            std::vector<std::complex<T>> column;
            for (std::uint64_t lane = 0; lane < tile_length; ++lane) column.push_back(tile[lane].*entry);
            SplitRegisters<T>::append_split(parts, column.data(), tile_length);
        }
    }
};

// Each pair (a[k], b[k]) of one whole tile of L pairs times its 2 x 2 block,
// the blocks split as in PairTiles::parts; each output is added as
// Product2x2 adds it, so the result is the same to the bit.
template <std::uint64_t L, typename T>
[[gnu::always_inline]] inline void pair_tile(std::complex<T>* a, std::complex<T>* b, const T* parts) {
    using R = SplitRegisters<T>;
    static_assert(2 * L % R::kLanes == 0, "a tile fills whole registers");
    T* x = reinterpret_cast<T*>(a);
    T* y = reinterpret_cast<T*>(b);
    constexpr std::size_t S = 2 * L;  // from one split entry to the next
#pragma GCC unroll 4
    for (std::size_t i = 0; i < S; i += R::kLanes) {
        typename R::Register u, v, us, vs, re00, im00, re01, im01, re10, im10, re11, im11;
        R::load(u, x + i);
        R::load(v, y + i);
        R::swap_parts(us, u);
        R::swap_parts(vs, v);
        const T* c = parts + i;
        R::load(re00, c), R::load(im00, c + S), R::load(re01, c + 2 * S), R::load(im01, c + 3 * S);
        R::load(re10, c + 4 * S), R::load(im10, c + 5 * S), R::load(re11, c + 6 * S), R::load(im11, c + 7 * S);
        R::store(x + i, (u * re00 + us * im00) + (v * re01 + vs * im01));
        R::store(y + i, (u * re10 + us * im10) + (v * re11 + vs * im11));
    }
}

// The pairs (a[j], b[j]) for j below `length` times the blocks of `tile`,
// the first pair's lane in it `lane`: whole tiles on registers (`parts`
// split as in PairTiles::parts), the pairs before the first and after the
// last one by one.
template <typename T>
[[gnu::always_inline]] inline void tiled_pair_segment(std::complex<T>* a, std::complex<T>* b, std::uint64_t lane,
                                                      std::uint64_t length, const Product2x2<T>* tile,
                                                      const T* parts) {
    constexpr std::uint64_t L = std::uint64_t{1} << PairTiles<T>::kTileQubits;
    std::uint64_t j = 0;
    for (; j < length && ((lane + j) & (L - 1)) != 0; ++j) tile[(lane + j) & (L - 1)](a[j], b[j]);
    for (; j + L <= length; j += L) pair_tile<L>(a + j, b + j, parts);
    for (; j < length; ++j) tile[(lane + j) & (L - 1)](a[j], b[j]);
}

// Whether a block that changes targets[0] alone is swept in tiles of pairs,
// which the engine then prefers to every dense kernel: a kept target lies
// below PairTiles::kTileQubits, and the changed target, the controls and
// the kept targets above lie two qubits higher still, so that every segment
// holds four tiles or more. With shorter segments the dense kernels were as
// fast, and other sweeps keep a block to a segment.
inline bool sweeps_pair_tiles(const std::vector<std::size_t>& targets, const std::vector<std::size_t>& controls) {
    constexpr std::size_t kTile = PairTiles<double>::kTileQubits;
    const auto in_tile = [](std::size_t q) { return q < kTile; };
    const auto long_segments = [](std::size_t q) { return q >= kTile + 2; };
    const auto kept_fits = [&](std::size_t q) { return in_tile(q) || long_segments(q); };
    return targets.size() > 1 && long_segments(targets[0]) &&
           std::all_of(controls.begin(), controls.end(), long_segments) &&
           std::all_of(targets.begin() + 1, targets.end(), kept_fits) &&
           std::any_of(targets.begin() + 1, targets.end(), in_tile);
}

// The D x D matrix m (D = 2^targets.size(), bit j of its index the j-th
// target) that changes only targets[0]: for each value v of the others, the
// 2 x 2 block between rows and columns 2v and 2v + 1 acts on targets[0].
// Its tiles are built once; each `apply` is one sweep.
template <typename T>
class Selected2x2 {
public:
    Selected2x2(const std::vector<std::size_t>& targets, const std::vector<std::size_t>& controls,
                const std::vector<std::complex<T>>& m)
        : changed_(targets[0]), controls_(controls), tiles_(targets, m, sweeps_pair_tiles(targets, controls)) {}

    void apply(std::complex<T>* p, std::size_t n) const {
        const GroupLayout g(n, {changed_}, controls_);
        const std::uint64_t partner = std::uint64_t{1} << changed_;
        // A block to a segment and a tile to a segment are kernels of their
        // own: compiled as one, the plain loop over pairs read its inputs
        // again after each store and ran a fifth slower.
        const auto sweep = [&](auto run) {
            parallel_groups(g, [&](std::uint64_t begin, std::uint64_t end) {
                selected_range(g, tiles_.selector, tiles_.skipped, begin, end, run);
            });
        };
        if (tiles_.tile_length == 1)
            return sweep([&](std::uint64_t e, std::uint64_t length, std::uint64_t v) VEXIL3_INLINED {
                pair_run(p + e, p + e + partner, length, tiles_.products[v]);
            });
        constexpr std::uint64_t kTileParts = 16 << PairTiles<T>::kTileQubits;
        sweep([&](std::uint64_t e, std::uint64_t length, std::uint64_t v) VEXIL3_INLINED {
            tiled_pair_segment(p + e, p + e + partner, e, length, tiles_.products.data() + v * tiles_.tile_length,
                               tiles_.parts.data() + kTileParts * v);
        });
    }

private:
    std::size_t changed_;
    std::vector<std::size_t> controls_;
    PairTiles<T> tiles_;
};

}  // namespace Vexil3::Kernels
