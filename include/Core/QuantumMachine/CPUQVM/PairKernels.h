#pragma once
// Kernels that act on one or two amplitudes of every group: the named one- and
// two-qubit gates. In a group with base index e they touch p[e + u] and
// p[e + v], u and v being offsets inside the group (for a one-target gate on
// qubit q: u = 0 and v = 2^q). Each is one pass over the groups of `g`.
//
// The groups come in runs of consecutive bases; within a run the amplitudes at
// offset u and at offset v form two disjoint contiguous stretches (every
// offset is at least the run length), which the loops below declare with
// __restrict and `ivdep` (the qualifier alone is lost once the loop is
// inlined into its caller) so that the compiler vectorises them. Each kernel
// handles a range of groups; the scheduler spreads the ranges of a pass over
// threads.

#include <algorithm>
#include <complex>
#include <cstdint>
#include <type_traits>

#include "Core/QuantumMachine/CPUQVM/GroupIteration.h"
#include "Core/QuantumMachine/CPUQVM/KernelMath.h"
#include "Core/QuantumMachine/CPUQVM/PassScheduling.h"

namespace Vexil3::Kernels {

template <typename T, typename F>
inline void pair_run(std::complex<T>* __restrict x, std::complex<T>* __restrict y, std::uint64_t length, F f) {
#pragma GCC ivdep
    for (std::uint64_t j = 0; j < length; ++j) f(x[j], y[j]);
}

// The same over L consecutive groups, L fixed at compile time: kept a loop
// until the vectoriser has seen it (unrolled first, it would stay scalar).
template <std::uint64_t L, typename T, typename F>
inline void pair_run_of(std::complex<T>* __restrict x, std::complex<T>* __restrict y, F f) {
#pragma GCC ivdep
#pragma GCC unroll 1
    for (std::uint64_t j = 0; j < L; ++j) f(x[j], y[j]);
}

template <std::uint64_t L, typename T, typename F>
inline void single_run_of(std::complex<T>* __restrict x, F f) {
#pragma GCC ivdep
#pragma GCC unroll 1
    for (std::uint64_t j = 0; j < L; ++j) f(x[j]);
}

template <typename T, typename F>
inline void single_run(std::complex<T>* __restrict x, std::uint64_t length, F f) {
#pragma GCC ivdep
    for (std::uint64_t j = 0; j < length; ++j) f(x[j]);
}

// One target on qubit log2(L) < 4 without controls: group k lies in block
// k / L of 2 L consecutive amplitudes, its pair L apart. The blocks of whole
// groups are walked with L fixed at compile time, so that the loop
// vectorises across blocks; the partial blocks at the ends group by group.
// Pair kernels read (x[j], x[L + j]), single kernels x[L + j].
template <std::uint64_t L, typename T, typename Block, typename Group>
[[gnu::always_inline]] inline void short_blocks(std::complex<T>* p, const GroupLayout& g, std::uint64_t begin,
                                                std::uint64_t end, Block block, Group group) {
    const std::uint64_t first = std::min(end, (begin + L - 1) / L), last = std::max(first, end / L);
    g.for_each_group_in(begin, std::min(end, first * L), group);
    std::complex<T>* x = p + 2 * L * first;
    for (std::uint64_t b = first; b < last; ++b, x += 2 * L) block(x, std::integral_constant<std::uint64_t, L>{});
    g.for_each_group_in(std::max(begin, last * L), end, group);
}

// A range of a layout with short runs. One target without controls goes to
// short_blocks (`block`); other layouts are walked run by run with the run
// length fixed at compile time (`run(base, length)`), or group by group
// (`group`) when the runs are of one or two groups. Inlined, so that the
// loops are compiled for the processor the calling kernel was cloned for.
template <typename T, typename Block, typename Run, typename Group>
[[gnu::always_inline]] inline void short_range(std::complex<T>* p, const GroupLayout& g, std::uint64_t begin,
                                               std::uint64_t end, bool blocks_apply, Block block, Run run,
                                               Group group) {
    switch (blocks_apply ? g.short_block_length() : 0) {
        case 1: return short_blocks<1>(p, g, begin, end, block, group);
        case 2: return short_blocks<2>(p, g, begin, end, block, group);
        case 4: return short_blocks<4>(p, g, begin, end, block, group);
        case 8: return short_blocks<8>(p, g, begin, end, block, group);
        default: break;
    }
    switch (g.run_length()) {
        case 4: return g.for_each_whole_run_in<4>(begin, end, run, group);
        case 8: return g.for_each_whole_run_in<8>(begin, end, run, group);
        case 16: return g.for_each_whole_run_in<16>(begin, end, run, group);
        case 32: return g.for_each_whole_run_in<32>(begin, end, run, group);
        default: return g.for_each_group_in(begin, end, group);
    }
}

// f(a0, a1) on the amplitudes at offsets u and v of the groups begin .. end - 1.
template <typename T, typename F>
VEXIL3_KERNEL_CLONES void pair_range(std::complex<T>* p, const GroupLayout& g, std::uint64_t begin, std::uint64_t end,
                                     std::uint64_t u, std::uint64_t v, F f) {
    if (g.has_short_runs()) {
        const auto block = [f](std::complex<T>* x, auto length) {
            constexpr std::uint64_t L = decltype(length)::value;
#pragma GCC unroll 16
            for (std::uint64_t j = 0; j < L; ++j) f(x[j], x[L + j]);
        };
        const auto run = [f, p, u, v](std::uint64_t e, auto length) {
            pair_run_of<decltype(length)::value>(p + e + u, p + e + v, f);
        };
        return short_range(p, g, begin, end, u == 0 && v == g.short_block_length(), block, run,
                           [=](std::uint64_t e) { f(p[e + u], p[e + v]); });
    }
    g.for_each_run_in(begin, end,
                      [=](std::uint64_t e, std::uint64_t length) { pair_run(p + e + u, p + e + v, length, f); });
}

// f(a) on the amplitude at offset u of the groups begin .. end - 1.
template <typename T, typename F>
VEXIL3_KERNEL_CLONES void single_range(std::complex<T>* p, const GroupLayout& g, std::uint64_t begin, std::uint64_t end,
                                       std::uint64_t u, F f) {
    if (g.has_short_runs()) {
        const auto block = [f](std::complex<T>* x, auto length) {
            constexpr std::uint64_t L = decltype(length)::value;
#pragma GCC unroll 16
            for (std::uint64_t j = 0; j < L; ++j) f(x[L + j]);
        };
        const auto run = [f, p, u](std::uint64_t e, auto length) {
            single_run_of<decltype(length)::value>(p + e + u, f);
        };
        return short_range(p, g, begin, end, u == g.short_block_length(), block, run,
                           [=](std::uint64_t e) { f(p[e + u]); });
    }
    g.for_each_run_in(begin, end, [=](std::uint64_t e, std::uint64_t length) { single_run(p + e + u, length, f); });
}

// f(a0, a1) on the amplitudes at offsets u and v of every group.
template <typename T, typename F>
void for_each_pair(std::complex<T>* p, const GroupLayout& g, std::uint64_t u, std::uint64_t v, F f) {
    parallel_groups(g, [&](std::uint64_t begin, std::uint64_t end) { pair_range(p, g, begin, end, u, v, f); });
}

// f(a) on the amplitude at offset u of every group.
template <typename T, typename F>
void for_each_single(std::complex<T>* p, const GroupLayout& g, std::uint64_t u, F f) {
    parallel_groups(g, [&](std::uint64_t begin, std::uint64_t end) { single_range(p, g, begin, end, u, f); });
}

// X, CNOT and SWAP: the two amplitudes exchanged, part by part (a copy of
// the whole complex value keeps the loop from vectorising).
template <typename T>
void exchange(std::complex<T>* p, const GroupLayout& g, std::uint64_t u, std::uint64_t v) {
    for_each_pair(p, g, u, v, [](std::complex<T>& a0, std::complex<T>& a1) {
        const T re = a0.real(), im = a0.imag();
        a0 = {a1.real(), a1.imag()};
        a1 = {re, im};
    });
}

// Z and CZ: both parts negated (a zero part becomes -0).
template <typename T>
void negate(std::complex<T>* p, const GroupLayout& g, std::uint64_t u) {
    for_each_single(p, g, u, [](std::complex<T>& a) { a = {-a.real(), -a.imag()}; });
}

// Y: a0 := -i a1, a1 := i a0.
template <typename T>
void pauli_y(std::complex<T>* p, const GroupLayout& g, std::uint64_t u, std::uint64_t v) {
    for_each_pair(p, g, u, v, [](std::complex<T>& a0, std::complex<T>& a1) {
        const PartsVector<T> b0 = load_parts<T>(a0), b1 = load_parts<T>(a1);
        store_parts(a0, times_minus_i<T>(b1));
        store_parts(a1, times_i<T>(b0));
    });
}

// S: a := i a, or -i a for the inverse, by exchanging and negating parts.
template <typename T>
void phase_s(std::complex<T>* p, const GroupLayout& g, std::uint64_t u, bool inverse) {
    const T sign = inverse ? T(-1) : T(1);
    for_each_single(p, g, u, [sign](std::complex<T>& a) { a = times_i(a, sign); });
}

template <typename T>
void hadamard(std::complex<T>* p, const GroupLayout& g, std::uint64_t u, std::uint64_t v) {
    const T h = static_cast<T>(0.7071067811865476);
    for_each_pair(p, g, u, v, [h](std::complex<T>& a0, std::complex<T>& a1) {
        const T r0 = a0.real(), i0 = a0.imag(), r1 = a1.real(), i1 = a1.imag();
        a0 = {(r0 + r1) * h, (i0 + i1) * h};
        a1 = {(r0 - r1) * h, (i0 - i1) * h};
    });
}

// a := m a.
template <typename T>
struct PhaseProduct {
    std::complex<T> m;
    void operator()(std::complex<T>& a) const { a = cmul(m, a); }
};

// U1, P, T and CP.
template <typename T>
void phase(std::complex<T>* p, const GroupLayout& g, std::uint64_t u, std::complex<T> m) {
    for_each_single(p, g, u, PhaseProduct<T>{m});
}

// RZ: a0 := m0 a0, a1 := m1 a1.
template <typename T>
void diagonal(std::complex<T>* p, const GroupLayout& g, std::uint64_t u, std::uint64_t v, std::complex<T> m0,
              std::complex<T> m1) {
    for_each_pair(p, g, u, v, [m0, m1](std::complex<T>& a0, std::complex<T>& a1) {
        a0 = cmul(m0, a0);
        a1 = cmul(m1, a1);
    });
}

// iSWAP: a0 := m01 a1, a1 := m10 a0.
template <typename T>
void cross(std::complex<T>* p, const GroupLayout& g, std::uint64_t u, std::uint64_t v, std::complex<T> m01,
           std::complex<T> m10) {
    for_each_pair(p, g, u, v, [m01, m10](std::complex<T>& a0, std::complex<T>& a1) {
        const std::complex<T> b0{a0.real(), a0.imag()}, b1{a1.real(), a1.imag()};
        a0 = cmul(m01, b1);
        a1 = cmul(m10, b0);
    });
}

// The general 2 x 2 product: (a0, a1) := (m00 a0 + m01 a1, m10 a0 + m11 a1).
template <typename T>
struct Product2x2 {
    std::complex<T> m00, m01, m10, m11;
    void operator()(std::complex<T>& a0, std::complex<T>& a1) const {
        const std::complex<T> b0{a0.real(), a0.imag()}, b1{a1.real(), a1.imag()};
        const std::complex<T> c0 = cmul(m00, b0), c1 = cmul(m01, b1), c2 = cmul(m10, b0), c3 = cmul(m11, b1);
        a0 = {c0.real() + c1.real(), c0.imag() + c1.imag()};
        a1 = {c2.real() + c3.real(), c2.imag() + c3.imag()};
    }
};

// The product on every group: serves every one-target matrix and the 2 x 2
// blocks of CU and SQISWAP.
template <typename T>
void block_2x2(std::complex<T>* p, const GroupLayout& g, std::uint64_t u, std::uint64_t v, std::complex<T> m00,
               std::complex<T> m01, std::complex<T> m10, std::complex<T> m11) {
    for_each_pair(p, g, u, v, Product2x2<T>{m00, m01, m10, m11});
}

}  // namespace Vexil3::Kernels
