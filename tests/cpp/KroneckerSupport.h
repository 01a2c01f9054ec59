#pragma once
// Gate unitaries built independently of the gate model: Kronecker products of
// 2x2 matrices over n qubits, qubit q on bit q of the index.

#include <cmath>
#include <complex>
#include <map>
#include <vector>

#include <Eigen/Dense>
#include <unsupported/Eigen/KroneckerProduct>

#include "CircuitTestSupport.h"

namespace kron {

using cd = std::complex<double>;
using M2 = Eigen::Matrix2cd;
using MX = Eigen::MatrixXcd;

inline const cd kI{0, 1};

inline M2 m2(cd a, cd b, cd c, cd d) {
    M2 m;
    m << a, b, c, d;
    return m;
}
inline M2 id() { return M2::Identity(); }
inline M2 px() { return m2(0, 1, 1, 0); }
inline M2 py() { return m2(0, -kI, kI, 0); }
inline M2 pz() { return m2(1, 0, 0, -1); }
inline M2 proj0() { return m2(1, 0, 0, 0); }
inline M2 proj1() { return m2(0, 0, 0, 1); }
inline M2 phase(double t) { return m2(1, 0, 0, std::exp(kI * t)); }
inline M2 hadamard() { return m2(1, 1, 1, -1) / std::sqrt(2.0); }
// exp(-i t/2 P) for a Pauli P
inline M2 rot(const M2& pauli, double t) { return std::cos(t / 2) * id() - kI * std::sin(t / 2) * pauli; }
inline M2 u3(double t, double p, double l) {
    return m2(std::cos(t / 2), -std::exp(kI * l) * std::sin(t / 2), std::exp(kI * p) * std::sin(t / 2),
              std::exp(kI * (p + l)) * std::cos(t / 2));
}
inline M2 sqrt_x() { return m2(cd(1, 1), cd(1, -1), cd(1, -1), cd(1, 1)) / 2.0; }

// The product of `ops` on their qubits, identity elsewhere, over n qubits.
inline MX on(size_t n, const std::map<size_t, M2>& ops) {
    MX full = MX::Identity(1, 1);
    for (size_t q = n; q-- > 0;) {
        const auto found = ops.find(q);
        const MX factor = found == ops.end() ? MX(id()) : MX(found->second);
        full = MX(Eigen::kroneckerProduct(full, factor));
    }
    return full;
}

inline MX identity(size_t n) { return MX::Identity(size_t{1} << n, size_t{1} << n); }

// `u` (an n-qubit operator) applied when every control is 1.
inline MX controlled(size_t n, const std::vector<size_t>& controls, const MX& u) {
    std::map<size_t, M2> ones;
    for (size_t c : controls) ones[c] = proj1();
    return identity(n) + on(n, ones) * (u - identity(n));
}

inline MX swap(size_t n, size_t a, size_t b) {
    return (identity(n) + on(n, {{a, px()}, {b, px()}}) + on(n, {{a, py()}, {b, py()}}) +
            on(n, {{a, pz()}, {b, pz()}})) / 2.0;
}

// exp(-i t/2 A) for a product A of Paulis (A^2 = 1).
inline MX pauli_rotation(size_t n, const MX& a, double t) {
    return std::cos(t / 2) * identity(n) - kI * std::sin(t / 2) * a;
}

// Whether a and b are equal up to a global phase.
inline bool equal_up_to_phase(const MX& a, const MX& b, double tolerance = 1e-10) {
    if (a.rows() != b.rows() || a.cols() != b.cols()) return false;
    Eigen::Index r = 0, c = 0;
    a.cwiseAbs().maxCoeff(&r, &c);
    if (std::abs(b(r, c)) < 1e-12) return false;
    const cd ratio = a(r, c) / b(r, c);
    return std::abs(std::abs(ratio) - 1) < tolerance && (a - ratio * b).cwiseAbs().maxCoeff() < tolerance;
}

// The unitary of gates applied in order over n qubits; gates without a matrix
// (timing gates and barriers) act as the identity.
inline MX unitary_of(const std::vector<Vexil3::QGate>& gates, size_t n) {
    MX u = identity(n);
    for (const Vexil3::QGate& gate : gates) {
        const auto type = gate.gate_type();
        if (type == Vexil3::ECHO || type == Vexil3::IDLE || type == Vexil3::BARRIER) continue;
        u = circuit_test::embed(gate, n) * u;
    }
    return u;
}

}  // namespace kron
