#pragma once
// Kernels that act on one or two amplitudes of every group: the named one- and
// two-qubit gates. In a group with base index e they touch p[e + u] and
// p[e + v], u and v being offsets inside the group (for a one-target gate on
// qubit q: u = 0 and v = 2^q). Each is one pass over the groups of `g`.

#include <complex>
#include <cstdint>
#include <utility>

#include "Core/QuantumMachine/CPUQVM/GroupIteration.h"
#include "Core/QuantumMachine/CPUQVM/KernelMath.h"

namespace Vexil3::Kernels {

// X, CNOT and SWAP: the two amplitudes exchanged.
template <typename T>
void exchange(std::complex<T>* p, const GroupLayout& g, std::uint64_t u, std::uint64_t v) {
    g.for_each([=](std::uint64_t e) { std::swap(p[e + u], p[e + v]); });
}

// Z and CZ: both parts negated (a zero part becomes -0).
template <typename T>
void negate(std::complex<T>* p, const GroupLayout& g, std::uint64_t u) {
    g.for_each([=](std::uint64_t e) { p[e + u] = {-p[e + u].real(), -p[e + u].imag()}; });
}

// Y: a0 := -i a1, a1 := i a0.
template <typename T>
void pauli_y(std::complex<T>* p, const GroupLayout& g, std::uint64_t u, std::uint64_t v) {
    g.for_each([=](std::uint64_t e) {
        const std::complex<T> a0 = p[e + u], a1 = p[e + v];
        p[e + u] = {a1.imag(), -a1.real()};
        p[e + v] = {-a0.imag(), a0.real()};
    });
}

// S: a := i a, or -i a for the inverse, by exchanging and negating parts.
template <typename T>
void phase_s(std::complex<T>* p, const GroupLayout& g, std::uint64_t u, bool inverse) {
    const T sign = inverse ? T(-1) : T(1);
    g.for_each([=](std::uint64_t e) {
        const std::complex<T> a = p[e + u];
        p[e + u] = {-sign * a.imag(), sign * a.real()};
    });
}

template <typename T>
void hadamard(std::complex<T>* p, const GroupLayout& g, std::uint64_t u, std::uint64_t v) {
    const T h = static_cast<T>(0.7071067811865476);
    g.for_each([=](std::uint64_t e) {
        const std::complex<T> a0 = p[e + u], a1 = p[e + v];
        p[e + u] = {(a0.real() + a1.real()) * h, (a0.imag() + a1.imag()) * h};
        p[e + v] = {(a0.real() - a1.real()) * h, (a0.imag() - a1.imag()) * h};
    });
}

// U1, P, T and CP: a := m a.
template <typename T>
void phase(std::complex<T>* p, const GroupLayout& g, std::uint64_t u, std::complex<T> m) {
    g.for_each([=](std::uint64_t e) { p[e + u] = cmul(m, p[e + u]); });
}

// RZ: a0 := m0 a0, a1 := m1 a1.
template <typename T>
void diagonal(std::complex<T>* p, const GroupLayout& g, std::uint64_t u, std::uint64_t v,
              std::complex<T> m0, std::complex<T> m1) {
    g.for_each([=](std::uint64_t e) {
        p[e + u] = cmul(m0, p[e + u]);
        p[e + v] = cmul(m1, p[e + v]);
    });
}

// iSWAP: a0 := m01 a1, a1 := m10 a0.
template <typename T>
void cross(std::complex<T>* p, const GroupLayout& g, std::uint64_t u, std::uint64_t v,
           std::complex<T> m01, std::complex<T> m10) {
    g.for_each([=](std::uint64_t e) {
        const std::complex<T> a0 = p[e + u], a1 = p[e + v];
        p[e + u] = cmul(m01, a1);
        p[e + v] = cmul(m10, a0);
    });
}

// The general 2 x 2 product: (a0, a1) := (m00 a0 + m01 a1, m10 a0 + m11 a1).
// Serves every one-target matrix and the 2 x 2 blocks of CU and SQISWAP.
template <typename T>
void block_2x2(std::complex<T>* p, const GroupLayout& g, std::uint64_t u, std::uint64_t v,
               std::complex<T> m00, std::complex<T> m01, std::complex<T> m10, std::complex<T> m11) {
    g.for_each([=](std::uint64_t e) {
        const std::complex<T> a0 = p[e + u], a1 = p[e + v];
        p[e + u] = cmul(m00, a0) + cmul(m01, a1);
        p[e + v] = cmul(m10, a0) + cmul(m11, a1);
    });
}

}  // namespace Vexil3::Kernels
