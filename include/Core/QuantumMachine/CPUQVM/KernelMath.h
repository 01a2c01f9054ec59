#pragma once
// Complex arithmetic for the kernels, written out on the real and imaginary
// parts: the library's operator* carries a NaN-recovery branch and call that
// would stop the loops from vectorising.

#include <complex>
#include <vector>

// The loops of the kernels are compiled twice, for the baseline x86-64 and
// for x86-64-v3 (AVX2 with FMA), and the loader picks the version the
// processor runs. The compiler contracts products and sums into fused
// multiply-adds where the instruction set has them (the x86-64-v3 clones
// hold many, the baseline none), so results may differ in the last bits
// between instruction sets.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define VEXIL3_KERNEL_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define VEXIL3_KERNEL_CLONES
#endif

// For the lambdas a cloned kernel hands to its group walks: inlined into
// the clone, they are compiled for its processor, not for the baseline.
#define VEXIL3_INLINED __attribute__((always_inline))

namespace Vexil3::Kernels {

template <typename T>
inline std::complex<T> cmul(const std::complex<T>& a, const std::complex<T>& b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// i z, or -i z for a negative sign, on the parts (exact: only signs change).
template <typename T>
inline std::complex<T> times_i(const std::complex<T>& z, T sign) {
    return {-sign * z.imag(), sign * z.real()};
}

// An amplitude as a two-lane vector (real, imaginary), for the kernels that
// swap the parts: written on the parts, those loops vectorise into chains of
// lane shuffles; on the vector they take one shuffle and one product each.
template <typename T>
struct PartsVectorOf;
template <>
struct PartsVectorOf<double> {
    typedef double type __attribute__((vector_size(16)));
};
template <>
struct PartsVectorOf<float> {
    typedef float type __attribute__((vector_size(8)));
};
template <typename T>
using PartsVector = typename PartsVectorOf<T>::type;

template <typename T>
inline PartsVector<T> load_parts(const std::complex<T>& a) {
    return PartsVector<T>{a.real(), a.imag()};
}

template <typename T>
inline void store_parts(std::complex<T>& a, typename PartsVectorOf<T>::type v) {
    a = {v[0], v[1]};
}

// i a = (-im, re) and -i a = (im, -re), exact (only signs change).
template <typename T>
inline PartsVector<T> times_i(PartsVector<T> v) {
    return __builtin_shufflevector(v, v, 1, 0) * PartsVector<T>{T(-1), T(1)};
}
template <typename T>
inline PartsVector<T> times_minus_i(PartsVector<T> v) {
    return __builtin_shufflevector(v, v, 1, 0) * PartsVector<T>{T(1), T(-1)};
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
