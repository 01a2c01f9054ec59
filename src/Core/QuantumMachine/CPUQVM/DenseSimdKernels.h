#pragma once
// Vectorised kernels of a dense 2^K x 2^K matrix on K targets (K = 2 to 5).
// A vector register holds L complex numbers interleaved (re, im, re, im, ...).
//
// - `dense_runs`: when the groups come in runs of at least L consecutive
//   bases (no target or control below log2 L), one register holds local
//   amplitude c of L neighbouring groups, and each output is
//       sum over c of  x_c * re m(r,c)  +  s * sum over c of  x'_c * im m(r,c),
//   x' = (im, re) and s = (-1, 1), with the matrix entries broadcast: two
//   fused multiply-adds per register and matrix entry, two independent
//   chains per output row, and the sign applied once per row. Entries
//   known to be zero (between values of targets the matrix keeps) are left
//   out at compile time.
//   Targets inside the registers (below log2 L) can be exchanged for free
//   qubits above them: each pair of registers that differ in such a free
//   qubit is reshuffled so that one holds the lanes whose target bit is 0
//   and the other those where it is 1, as if the two qubits had swapped
//   places; the sums then run as above, and the outputs are reshuffled back.
// - `dense_lanes`: with targets or controls below log2 L, the registers
//   hold the lanes' own local amplitudes and neighbouring groups together.
// A register holds at most 8 complex numbers (3 bits); the caller picks a
// width that the state fills.
//
// The group loops take their bounds from the caller, so that ranges of runs
// or groups can be handed to threads.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Core/QuantumMachine/CPUQVM/GroupIteration.h"
#include "Core/QuantumMachine/CPUQVM/KernelMath.h"

namespace Vexil3::Kernels::Simd {

// Where the groups lie: run o covers `run_length()` consecutive amplitudes
// from insert_zero_bits(o << low_bits) | set_mask. For `dense_runs` these are
// the bases of consecutive groups; for `dense_lanes`, whose fixed qubits
// include the lane_bits qubits inside a register, consecutive registers.
struct GroupRuns {
    const std::size_t* fixed;  // targets and controls, ascending
    std::size_t fixed_count;
    std::uint64_t set_mask;  // the control bits
    std::size_t low_bits;    // free qubits of a run, all just above lane_bits
    std::size_t lane_bits;
    std::uint64_t base(std::uint64_t run) const {
        return insert_zero_bits(run << low_bits, fixed, fixed_count) | set_mask;
    }
    std::uint64_t run_length() const { return std::uint64_t{1} << (low_bits + lane_bits); }
};

// The matrix entries split into parts, row by row: re m(r,c) at 2(r D + c), im at 2(r D + c) + 1.
template <typename T>
std::vector<T> entry_parts(const std::vector<std::complex<double>>& m) {
    std::vector<T> parts(2 * m.size());
    for (std::size_t k = 0; k < m.size(); ++k) {
        parts[2 * k] = T(m[k].real());
        parts[2 * k + 1] = T(m[k].imag());
    }
    return parts;
}

// Kept > 0: the matrix never changes its last Kept targets, so the entries
// between rows and columns that differ in them are zero and are skipped.
// Exchanged > 0: the first Exchanged targets are free qubits standing for the
// qubits inside a register given by `lane_qubits`, exchanged with them on
// the way in and out.
template <typename T, std::size_t Lanes, std::size_t K, std::size_t Kept = 0, std::size_t Exchanged = 0>
[[gnu::always_inline]] inline void dense_runs(std::complex<T>* p, const GroupRuns& runs,
                                              const std::uint64_t* offsets, const T* parts,
                                              const std::size_t* lane_qubits, std::uint64_t begin,
                                              std::uint64_t end) {
    typedef T Register __attribute__((vector_size(Lanes * sizeof(T)), aligned(sizeof(T))));
    using Index = std::conditional_t<sizeof(T) == 8, std::int64_t, std::int32_t>;
    typedef Index Mask __attribute__((vector_size(Lanes * sizeof(T))));
    constexpr std::size_t D = std::size_t{1} << K;
    constexpr std::size_t Step = Lanes / 2;  // groups per register
    // Two accumulators per output row, so that 2 Rows chains of fused
    // multiply-adds run side by side within the register file.
    constexpr std::size_t RowLimit = Lanes * sizeof(T) >= 64 ? 8 : 4;
    constexpr std::size_t Rows = D < RowLimit ? D : RowLimit;
    // On 64-byte registers (32 of them) the inputs are read a chunk of
    // columns at a time: the columns of one value of the kept targets, or
    // Rows of them where those are fewer, so that a chunk's inputs and its
    // rows' sums stay in the register file. On 32-byte registers (16) the
    // whole group at once is the faster.
    constexpr std::size_t Block = D >> Kept;
    constexpr std::size_t Chunk = Lanes * sizeof(T) < 64 ? D : Block > Rows ? Block : Rows;
    static_assert((std::size_t{1} << Exchanged) <= Rows, "an exchanged pair of rows must be written together");
    Mask swap;
    Register sign;
    for (std::size_t l = 0; l < Lanes; ++l) {
        swap[l] = static_cast<Index>(l ^ 1);
        sign[l] = (l & 1) ? T(1) : T(-1);
    }
    // For exchange e of lane qubit b: the lanes with b clear of the pair
    // (a, a') into `clear`, those with b set into `set`; lane i of the
    // concatenation a a' is i, of a' Lanes + i.
    Mask clear[Exchanged + 1], set[Exchanged + 1];
    for (std::size_t e = 0; e < Exchanged; ++e) {
        const std::size_t b = std::size_t{1} << lane_qubits[e];
        for (std::size_t l = 0; l < Lanes; ++l) {
            const std::size_t lane = l / 2, part = l & 1;
            clear[e][l] = static_cast<Index>(lane & b ? Lanes + 2 * (lane ^ b) + part : l);
            set[e][l] = static_cast<Index>(lane & b ? Lanes + l : 2 * (lane | b) + part);
        }
    }
    // Exchanging twice restores the registers: the same step serves inputs and outputs.
    const auto exchange = [&](Register* r) VEXIL3_INLINED {
#pragma GCC unroll 4
        for (std::size_t e = 0; e < Exchanged; ++e)
#pragma GCC unroll 8
            for (std::size_t i = 0; i < Rows; ++i) {
                if (i & (std::size_t{1} << e)) continue;
                const Register a = r[i], b = r[i | (std::size_t{1} << e)];
                r[i] = __builtin_shuffle(a, b, clear[e]);
                r[i | (std::size_t{1} << e)] = __builtin_shuffle(a, b, set[e]);
            }
    };
    const std::uint64_t length = runs.run_length();
    for (std::uint64_t o = begin; o < end; ++o) {
        T* base = reinterpret_cast<T*>(p + runs.base(o));
        for (std::uint64_t j = 0; j < length; j += Step) {
            for (std::size_t chunk = 0; chunk < D; chunk += Chunk) {
                Register x[Chunk];  // read before any output of the chunk is written
                for (std::size_t c = 0; c < Chunk; ++c)
                    std::memcpy(&x[c], base + 2 * (offsets[chunk + c] + j), sizeof(Register));
                if constexpr (Exchanged > 0)
                    for (std::size_t first = 0; first < Chunk; first += Rows) exchange(x + first);
                for (std::size_t first = 0; first < Chunk; first += Rows) {
                    Register sum[Rows] = {}, turned_sum[Rows] = {};
                    const auto add_column = [&](std::size_t c) VEXIL3_INLINED {
                        const Register turned = __builtin_shuffle(x[c], swap);
#pragma GCC unroll 8
                        for (std::size_t r = 0; r < Rows; ++r) {
                            if (((first + r) ^ c) >> (K - Kept)) continue;
                            const T* e = parts + 2 * ((chunk + first + r) * D + chunk + c);
                            sum[r] += x[c] * e[0];
                            turned_sum[r] += turned * e[1];
                        }
                    };
                    // Up to four targets the columns are unrolled whole, so
                    // that the entries left out are left out at compile time
                    // and x stays in registers; five targets' 32 columns
                    // would not fit the register file.
                    if constexpr (K <= 4) {
#pragma GCC unroll 16
                        for (std::size_t c = 0; c < Chunk; ++c) add_column(c);
                    } else {
                        for (std::size_t c = 0; c < Chunk; ++c) add_column(c);
                    }
                    Register out[Rows];
                    for (std::size_t r = 0; r < Rows; ++r) out[r] = sum[r] + sign * turned_sum[r];
                    if constexpr (Exchanged > 0) exchange(out);
                    for (std::size_t r = 0; r < Rows; ++r)
                        std::memcpy(base + 2 * (offsets[chunk + first + r] + j), &out[r], sizeof(Register));
                }
            }
        }
    }
}

// For `dense_lanes`: targets below log2 L lie inside the registers. Lane l of
// a register is the amplitude whose lowest bits are l; a register is named by
// the high part h of the local index (its targets at or above log2 L), and
// the low part p ranges over the lane bits of the targets the matrix changes.
// A target inside the registers that the matrix keeps takes no part in p:
// each lane reads its own value of it.
struct LaneLayout {
    std::vector<std::uint64_t> high_offsets;  // per h: the sum of 2^target over its set high bits
    std::vector<std::size_t> high_local;      // per h: its bits in the local index
    std::vector<std::size_t> low_patterns;    // per p: the lane bits of the changed low targets
    std::vector<std::size_t> lane_local;      // per lane: the local index bits of its low targets
    std::size_t target_lanes = 0;             // the lane bits of the low targets the matrix changes
    std::size_t kept_lanes = 0;               // the lane bits of the low targets it keeps
    std::size_t active_lanes = 0;             // lanes whose low controls are all set, one bit per lane
};

// The table of `dense_lanes`: for output register h_r, input register h_c
// and low pattern p, the Lanes lanes of re m(r, c) repeated in both parts of
// each complex lane, then those of im m(r, c); lane l has r = (h_r, l's
// target bits) and c = (h_c, p and l's kept target bits).
template <typename T>
std::vector<T> lane_registers(const std::vector<std::complex<double>>& m, std::size_t d, const LaneLayout& layout,
                              std::size_t lanes) {
    const std::size_t h_count = layout.high_offsets.size(), p_count = layout.low_patterns.size();
    const std::size_t rows_per_register = lanes / 2;
    std::vector<T> table(h_count * h_count * p_count * 2 * lanes);
    T* out = table.data();
    for (std::size_t hr = 0; hr < h_count; ++hr)
        for (std::size_t hc = 0; hc < h_count; ++hc)
            for (std::size_t p = 0; p < p_count; ++p) {
                for (std::size_t l = 0; l < rows_per_register; ++l) {
                    const std::size_t r = layout.high_local[hr] | layout.lane_local[l];
                    const std::size_t c =
                        layout.high_local[hc] | layout.lane_local[(l & layout.kept_lanes) | layout.low_patterns[p]];
                    const std::complex<double> e = m[r * d + c];
                    out[2 * l] = out[2 * l + 1] = T(e.real());
                    out[lanes + 2 * l] = out[lanes + 2 * l + 1] = T(e.imag());
                }
                out += 2 * lanes;
            }
    return table;
}

// Targets inside the registers: every input register is permuted once per
// low pattern p (lane l reads lane (l without its changed target bits) | p),
// and the products with the lane-wise matrix entries are summed as in
// `dense_runs`. LowTargets targets inside the registers are changed by the
// matrix and LowKept kept; HighKept targets above them are kept too (the top
// bits of h), and the zero entries between their values are left out. Lanes
// whose low controls are not all set keep their amplitudes. Bases come from
// `runs` with every qubit below log2 L fixed.
template <typename T, std::size_t Lanes, std::size_t K, std::size_t LowTargets, std::size_t LowKept = 0,
          std::size_t HighKept = 0>
[[gnu::always_inline]] inline void dense_lanes(std::complex<T>* p, const GroupRuns& runs, const LaneLayout& layout,
                                               const T* table, std::uint64_t begin, std::uint64_t end) {
    typedef T Register __attribute__((vector_size(Lanes * sizeof(T)), aligned(sizeof(T))));
    using Index = std::conditional_t<sizeof(T) == 8, std::int64_t, std::int32_t>;
    typedef Index Mask __attribute__((vector_size(Lanes * sizeof(T))));
    constexpr std::size_t D = std::size_t{1} << K;
    constexpr std::size_t RowLimit = Lanes * sizeof(T) >= 64 ? 8 : 4;
    constexpr std::size_t h_count = D >> (LowTargets + LowKept), p_count = std::size_t{1} << LowTargets;
    constexpr std::size_t rows = h_count < RowLimit ? h_count : RowLimit;
    Mask read[p_count], read_turned[p_count], active;
    Register sign;
    for (std::size_t l = 0; l < Lanes; ++l) {
        sign[l] = (l & 1) ? T(1) : T(-1);
        active[l] = ((layout.active_lanes >> (l / 2)) & 1) ? Index(-1) : Index(0);
    }
    for (std::size_t q = 0; q < p_count; ++q)
        for (std::size_t l = 0; l < Lanes; ++l) {
            const std::size_t source = ((l / 2) & ~layout.target_lanes) | layout.low_patterns[q];
            read[q][l] = static_cast<Index>(2 * source + (l & 1));
            read_turned[q][l] = static_cast<Index>(2 * source + 1 - (l & 1));
        }
    const std::uint64_t length = runs.run_length();
    for (std::uint64_t o = begin; o < end; ++o) {
        std::complex<T>* run = p + runs.base(o);
        for (std::uint64_t j = 0; j < length; j += Lanes / 2) {
            T* base = reinterpret_cast<T*>(run + j);
            Register x[h_count];  // read before any output is written
            for (std::size_t h = 0; h < h_count; ++h)
                std::memcpy(&x[h], base + 2 * layout.high_offsets[h], sizeof(Register));
            for (std::size_t first = 0; first < h_count; first += rows) {
                Register sum[rows] = {}, turned_sum[rows] = {};
                const T* entry = table + first * h_count * p_count * 2 * Lanes;
                for (std::size_t hc = 0; hc < h_count; ++hc)
                    for (std::size_t q = 0; q < p_count; ++q) {
                        // with no changed target inside the registers, each lane reads its own amplitude
                        const Register moved = LowTargets == 0 ? x[hc] : __builtin_shuffle(x[hc], read[q]);
                        const Register turned = __builtin_shuffle(x[hc], read_turned[q]);
                        for (std::size_t r = 0; r < rows; ++r) {
                            if (((first + r) ^ hc) >> (K - LowTargets - LowKept - HighKept)) continue;
                            const T* e = entry + ((r * h_count + hc) * p_count + q) * 2 * Lanes;
                            Register re, im;
                            std::memcpy(&re, e, sizeof(Register));
                            std::memcpy(&im, e + Lanes, sizeof(Register));
                            sum[r] += moved * re;
                            turned_sum[r] += turned * im;
                        }
                    }
                for (std::size_t r = 0; r < rows; ++r) {
                    const Register out = active ? sum[r] + sign * turned_sum[r] : x[first + r];
                    std::memcpy(base + 2 * layout.high_offsets[first + r], &out, sizeof(Register));
                }
            }
        }
    }
}

}  // namespace Vexil3::Kernels::Simd
