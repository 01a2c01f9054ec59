#pragma once
// Kernels of a full 2^k x 2^k matrix on k targets: every group's 2^k
// amplitudes are gathered, multiplied by the matrix and written back. Local
// amplitude j of a group lies at base + offsets[j] (see `local_offsets`).

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Core/QuantumMachine/CPUQVM/GroupIteration.h"
#include "Core/QuantumMachine/CPUQVM/KernelMath.h"

namespace Vexil3::Kernels {

// k known at compile time (1 to 5). The matrix is held as separate real and
// imaginary parts, column by column, so that the products of one column with a
// gathered amplitude are plain vector operations over the rows.
template <std::size_t K, typename T>
VEXIL3_KERNEL_CLONES void dense_fixed(std::complex<T>* p, const GroupLayout& g, const std::vector<std::uint64_t>& offsets,
                 const std::vector<std::complex<T>>& m) {
    constexpr std::size_t D = std::size_t{1} << K;
    std::array<std::uint64_t, D> off{};
    std::copy_n(offsets.begin(), D, off.begin());
    alignas(64) std::array<T, D * D> col_re{}, col_im{};  // [c * D + r] = m(r, c)
    for (std::size_t r = 0; r < D; ++r) {
        for (std::size_t c = 0; c < D; ++c) {
            col_re[c * D + r] = m[r * D + c].real();
            col_im[c * D + r] = m[r * D + c].imag();
        }
    }
    g.for_each([&](std::uint64_t e) {
        alignas(64) std::array<T, D> out_re{}, out_im{};
        for (std::size_t c = 0; c < D; ++c) {
            const T re = p[e + off[c]].real(), im = p[e + off[c]].imag();
            for (std::size_t r = 0; r < D; ++r) {
                out_re[r] += col_re[c * D + r] * re - col_im[c * D + r] * im;
                out_im[r] += col_re[c * D + r] * im + col_im[c * D + r] * re;
            }
        }
        for (std::size_t r = 0; r < D; ++r) p[e + off[r]] = {out_re[r], out_im[r]};
    });
}

// Any k: one gather buffer for the whole call.
template <typename T>
void dense_any(std::complex<T>* p, const GroupLayout& g, const std::vector<std::uint64_t>& offsets,
               const std::vector<std::complex<T>>& m) {
    const std::size_t d = offsets.size();
    std::vector<std::complex<T>> b(d);
    g.for_each([&](std::uint64_t e) {
        for (std::size_t c = 0; c < d; ++c) b[c] = p[e + offsets[c]];
        for (std::size_t r = 0; r < d; ++r) {
            std::complex<T> sum{};
            for (std::size_t c = 0; c < d; ++c) sum += cmul(m[r * d + c], b[c]);
            p[e + offsets[r]] = sum;
        }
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
