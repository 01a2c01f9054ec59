#pragma once
// Complex arithmetic for the kernels, written out on the real and imaginary
// parts: the library's operator* carries a NaN-recovery branch and call that
// would stop the loops from vectorising.

#include <complex>
#include <vector>

namespace Vexil3::Kernels {

template <typename T>
inline std::complex<T> cmul(const std::complex<T>& a, const std::complex<T>& b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// |a|^2 in the amplitude's own precision.
template <typename T>
inline T norm2(const std::complex<T>& a) {
    return a.real() * a.real() + a.imag() * a.imag();
}

// The caller's double-precision matrix in the engine's precision.
template <typename T>
std::vector<std::complex<T>> narrow_matrix(const std::vector<std::complex<double>>& m) {
    return std::vector<std::complex<T>>(m.begin(), m.end());
}

}  // namespace Vexil3::Kernels
