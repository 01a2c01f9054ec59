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

// k known at compile time (1 to 5): the group and the matrix stay in registers
// and on the stack.
template <std::size_t K, typename T>
void dense_fixed(std::complex<T>* p, const GroupLayout& g, const std::vector<std::uint64_t>& offsets,
                 const std::vector<std::complex<T>>& m) {
    constexpr std::size_t D = std::size_t{1} << K;
    std::array<std::uint64_t, D> off{};
    std::array<std::complex<T>, D * D> mat{};
    std::copy_n(offsets.begin(), D, off.begin());
    std::copy_n(m.begin(), D * D, mat.begin());
    g.for_each([&](std::uint64_t e) {
        std::array<std::complex<T>, D> b;
        for (std::size_t c = 0; c < D; ++c) b[c] = p[e + off[c]];
        for (std::size_t r = 0; r < D; ++r) {
            std::complex<T> sum{};
            for (std::size_t c = 0; c < D; ++c) sum += cmul(mat[r * D + c], b[c]);
            p[e + off[r]] = sum;
        }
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
