#pragma once
// Kernels of a full 2^k x 2^k matrix on k targets: every group's 2^k
// amplitudes are gathered, multiplied by the matrix and written back. Local
// amplitude j of a group lies at base + offsets[j] (see `local_offsets`).

#include <algorithm>
#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Core/QuantumMachine/CPUQVM/GroupIteration.h"
#include "Core/QuantumMachine/CPUQVM/KernelMath.h"
#include "Core/QuantumMachine/CPUQVM/PassScheduling.h"

namespace Vexil3::Kernels {

// The matrix of a k-target kernel split into real and imaginary parts, row
// by row: re[r * D + c] = Re m(r, c).
template <std::size_t K, typename T>
struct SplitMatrix {
    static constexpr std::size_t D = std::size_t{1} << K;
    alignas(64) std::array<T, D * D> re{}, im{};
    std::array<std::uint64_t, D> offsets{};
};

// k known at compile time (1 to 5), on the `length` consecutive groups from
// `base`, walked with one pointer per local amplitude, so that the loop is
// straight-line code over contiguous memory that the compiler vectorises.
// Kept > 0: the matrix never changes its last Kept targets, and the zero
// entries between their values are left out.
template <std::size_t K, typename T, std::size_t Kept = 0>
[[gnu::always_inline]] inline void dense_fixed_run(std::complex<T>* p, std::uint64_t base, std::uint64_t length,
                                                   const SplitMatrix<K, T>& m) {
    constexpr std::size_t D = SplitMatrix<K, T>::D;
    const auto& m_re = m.re;
    const auto& m_im = m.im;
    std::array<T*, D> q{};
    for (std::size_t c = 0; c < D; ++c) q[c] = reinterpret_cast<T*>(p + base + m.offsets[c]);
    // The local amplitudes of different groups never overlap within a run.
#pragma GCC ivdep
    for (std::uint64_t j = 0; j < length; ++j) {
        T re[D], im[D];
        for (std::size_t c = 0; c < D; ++c) {
            re[c] = q[c][2 * j];
            im[c] = q[c][2 * j + 1];
        }
        for (std::size_t r = 0; r < D; ++r) {
            T sum_re = 0, sum_im = 0;
            for (std::size_t c = 0; c < D; ++c) {
                if ((r ^ c) >> (K - Kept)) continue;
                sum_re += m_re[r * D + c] * re[c] - m_im[r * D + c] * im[c];
                sum_im += m_re[r * D + c] * im[c] + m_im[r * D + c] * re[c];
            }
            q[r][2 * j] = sum_re;
            q[r][2 * j + 1] = sum_im;
        }
    }
}

// The same on the groups begin .. end - 1, run by run.
template <std::size_t K, typename T, std::size_t Kept = 0>
VEXIL3_KERNEL_CLONES void dense_fixed_range(std::complex<T>* p, const GroupLayout& g, std::uint64_t begin,
                                            std::uint64_t end, const SplitMatrix<K, T>& m) {
    const auto run = [&](std::uint64_t base, std::uint64_t length) VEXIL3_INLINED {
        dense_fixed_run<K, T, Kept>(p, base, length, m);
    };
    g.for_each_run_in(begin, end, run);
}

// The matrix m (row-major, 2^K x 2^K) split into parts, with the local
// offsets of its groups.
template <std::size_t K, typename T>
SplitMatrix<K, T> split_matrix(const std::vector<std::uint64_t>& offsets, const std::complex<T>* m) {
    SplitMatrix<K, T> split;
    std::copy_n(offsets.begin(), split.D, split.offsets.begin());
    for (std::size_t k = 0; k < split.D * split.D; ++k) {
        split.re[k] = m[k].real();
        split.im[k] = m[k].imag();
    }
    return split;
}

// The matrix split once, then every group of the pass.
template <std::size_t K, typename T, std::size_t Kept = 0>
void dense_fixed(std::complex<T>* p, const GroupLayout& g, const std::vector<std::uint64_t>& offsets,
                 const std::vector<std::complex<T>>& m) {
    const SplitMatrix<K, T> split = split_matrix<K>(offsets, m.data());
    parallel_groups(g, [&](std::uint64_t begin, std::uint64_t end) {
        dense_fixed_range<K, T, Kept>(p, g, begin, end, split);
    });
}

// A matrix with one non-zero entry in each row and column on k targets (a
// diagonal, or a permutation of the basis with phases): output r of each
// group is phases[r] times input sources[r], each amplitude read and written
// once.
template <std::size_t K, typename T>
struct PhasedPermutation {
    static constexpr std::size_t D = std::size_t{1} << K;
    alignas(64) std::array<T, D> re{}, im{};
    std::array<std::uint64_t, D> offsets{};         // of output r
    std::array<std::uint64_t, D> source_offsets{};  // of input sources[r]
};

// Flattened, so that the group walks and their loops are compiled for each
// clone. Runs of a few groups (a target on one of the lowest qubits) are
// walked group by group: the next base follows from the last by a masked
// increment, with no pointers to set up per run.
template <std::size_t K, typename T>
[[gnu::flatten]] VEXIL3_KERNEL_CLONES void phased_permutation_range(std::complex<T>* p, const GroupLayout& g,
                                                                   std::uint64_t begin, std::uint64_t end,
                                                                   const PhasedPermutation<K, T>& m) {
    constexpr std::size_t D = PhasedPermutation<K, T>::D;
    using Parts = PartsVector<T>;
    // Each amplitude on its two lanes as it lies in memory: (re, im) p_re +
    // (im, re) (-p_im, p_im), the products and sums of the complex product
    // in its own order, without splitting the parts apart.
    Parts phase_re[D], phase_im[D];
    for (std::size_t r = 0; r < D; ++r) {
        phase_re[r] = Parts{m.re[r], m.re[r]};
        phase_im[r] = Parts{-m.im[r], m.im[r]};
    }
    // W consecutive amplitudes of every local index from j: all D inputs
    // are read before any output is written, and each place is read and
    // written a cache line at a time. The D places of a group lie a power of
    // two apart, so with high targets they share one set of the first-level
    // cache; touching each line once keeps them from evicting one another
    // between amplitudes.
    auto permute = [&]<std::size_t W>(T* const* out, const T* const* in, std::uint64_t j,
                                       std::integral_constant<std::size_t, W>) {
        Parts x[D][W];
        for (std::size_t r = 0; r < D; ++r)
            for (std::size_t w = 0; w < W; ++w) std::memcpy(&x[r][w], in[r] + 2 * (j + w), sizeof(Parts));
        for (std::size_t r = 0; r < D; ++r)
            for (std::size_t w = 0; w < W; ++w) {
                const Parts y = x[r][w] * phase_re[r] + __builtin_shufflevector(x[r][w], x[r][w], 1, 0) * phase_im[r];
                std::memcpy(out[r] + 2 * (j + w), &y, sizeof(Parts));
            }
    };
    constexpr std::size_t kLine = 64 / sizeof(std::complex<T>);
    using One = std::integral_constant<std::size_t, 1>;
    using Line = std::integral_constant<std::size_t, kLine>;
    auto pointers = [&](std::uint64_t base, std::array<T*, D>& out, std::array<const T*, D>& in) {
        for (std::size_t r = 0; r < D; ++r) {
            out[r] = reinterpret_cast<T*>(p + base + m.offsets[r]);
            in[r] = reinterpret_cast<const T*>(p + base + m.source_offsets[r]);
        }
    };
    std::array<T*, D> out{};
    std::array<const T*, D> in{};
    if (g.run_length() < 4) {
        return g.for_each_group_in(begin, end, [&](std::uint64_t base) {
            pointers(base, out, in);
            permute(out.data(), in.data(), 0, One{});
        });
    }
    g.for_each_run_in(begin, end, [&](std::uint64_t base, std::uint64_t length) {
        pointers(base, out, in);
        std::uint64_t j = 0;
        for (; j + kLine <= length; j += kLine) permute(out.data(), in.data(), j, Line{});
        for (; j < length; ++j) permute(out.data(), in.data(), j, One{});
    });
}

template <std::size_t K, typename T>
void phased_permutation_fixed(std::complex<T>* p, const GroupLayout& g, const std::vector<std::uint64_t>& offsets,
                              const std::vector<std::uint32_t>& sources, const std::vector<std::complex<T>>& phases) {
    PhasedPermutation<K, T> m;
    for (std::size_t r = 0; r < m.D; ++r) {
        m.re[r] = phases[r].real();
        m.im[r] = phases[r].imag();
        m.offsets[r] = offsets[r];
        m.source_offsets[r] = offsets[sources[r]];
    }
    parallel_groups(g, [&](std::uint64_t begin, std::uint64_t end) { phased_permutation_range<K>(p, g, begin, end, m); });
}

// Dispatch on k (1 to 5) to the fixed-size kernel.
template <typename T>
void phased_permutation(std::complex<T>* p, const GroupLayout& g, const std::vector<std::uint64_t>& offsets,
                        const std::vector<std::uint32_t>& sources, const std::vector<std::complex<T>>& phases) {
    switch (offsets.size()) {
        case 2: return phased_permutation_fixed<1>(p, g, offsets, sources, phases);
        case 4: return phased_permutation_fixed<2>(p, g, offsets, sources, phases);
        case 8: return phased_permutation_fixed<3>(p, g, offsets, sources, phases);
        case 16: return phased_permutation_fixed<4>(p, g, offsets, sources, phases);
        default: return phased_permutation_fixed<5>(p, g, offsets, sources, phases);
    }
}

// Any k: one gather buffer per range of groups.
template <typename T>
void dense_any(std::complex<T>* p, const GroupLayout& g, const std::vector<std::uint64_t>& offsets,
               const std::vector<std::complex<T>>& m) {
    const std::size_t d = offsets.size();
    parallel_groups(g, [&](std::uint64_t begin, std::uint64_t end) {
        std::vector<std::complex<T>> b(d);
        g.for_each_run_in(begin, end, [&](std::uint64_t base, std::uint64_t length) {
            for (std::uint64_t e = base; e < base + length; ++e) {
                for (std::size_t c = 0; c < d; ++c) b[c] = p[e + offsets[c]];
                for (std::size_t r = 0; r < d; ++r) {
                    std::complex<T> sum{};
                    for (std::size_t c = 0; c < d; ++c) sum += cmul(m[r * d + c], b[c]);
                    p[e + offsets[r]] = sum;
                }
            }
        });
    });
}

// Dispatch on k to the fixed-size kernel where there is one.
template <typename T>
void dense(std::complex<T>* p, const GroupLayout& g, const std::vector<std::uint64_t>& offsets,
           const std::vector<std::complex<T>>& m) {
    switch (offsets.size()) {
        case 2: return dense_fixed<1>(p, g, offsets, m);
        case 4: return dense_fixed<2>(p, g, offsets, m);
        case 8: return dense_fixed<3>(p, g, offsets, m);
        case 16: return dense_fixed<4>(p, g, offsets, m);
        case 32: return dense_fixed<5>(p, g, offsets, m);
        default: return dense_any(p, g, offsets, m);
    }
}

}  // namespace Vexil3::Kernels
