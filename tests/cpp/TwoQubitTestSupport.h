#pragma once
// References for the two-qubit synthesis tests: Haar-random unitaries, the
// canonical gate Ud(a, b, c) from Kronecker products, named gates written out
// by hand, and the local invariants of a two-qubit gate.

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <Eigen/Dense>
#include <unsupported/Eigen/KroneckerProduct>

namespace two_qubit_test {

using cd = std::complex<double>;
using Eigen::Matrix2cd;
using Eigen::Matrix4cd;

inline constexpr double kPi = std::numbers::pi;
inline const cd kI(0, 1);

// high (x) low: `high` acts on the more significant bit.
inline Matrix4cd kron(const Matrix2cd& high, const Matrix2cd& low) {
    return Eigen::kroneckerProduct(high, low).eval();
}

inline Matrix2cd pauli(char which) {
    Matrix2cd m;
    switch (which) {
        case 'X': m << 0, 1, 1, 0; break;
        case 'Y': m << 0, -kI, kI, 0; break;
        case 'Z': m << 1, 0, 0, -1; break;
        default: m.setIdentity();
    }
    return m;
}

// exp(i (a XX + b YY + c ZZ)) as a product of three commuting exponentials,
// each cos t + i sin t P(x)P.
inline Matrix4cd ud(double a, double b, double c) {
    auto rotation = [](double t, char p) {
        return Matrix4cd(std::cos(t) * Matrix4cd::Identity() + kI * std::sin(t) * kron(pauli(p), pauli(p)));
    };
    return rotation(a, 'X') * rotation(b, 'Y') * rotation(c, 'Z');
}

// A Haar-random unitary: QR of a complex Gaussian matrix with the phases of
// R's diagonal moved into Q.
template <int N>
Eigen::Matrix<cd, N, N> haar_unitary(std::mt19937_64& rng) {
    std::normal_distribution<double> normal;
    Eigen::Matrix<cd, N, N> z;
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) z(r, c) = cd(normal(rng), normal(rng));
    const Eigen::HouseholderQR<Eigen::Matrix<cd, N, N>> qr(z);
    Eigen::Matrix<cd, N, N> q = qr.householderQ();
    const Eigen::Matrix<cd, N, N> r = qr.matrixQR().template triangularView<Eigen::Upper>();
    for (int k = 0; k < N; ++k) q.col(k) *= r(k, k) / std::abs(r(k, k));
    return q;
}

// u = e^(i phi) v for some phi, entry by entry to `tolerance`.
inline bool equal_up_to_phase(const Matrix4cd& u, const Matrix4cd& v, double tolerance) {
    Eigen::Index row = 0, col = 0;
    v.cwiseAbs().maxCoeff(&row, &col);
    const cd phase = u(row, col) / v(row, col);
    return std::abs(std::abs(phase) - 1) < tolerance && (u - phase * v).cwiseAbs().maxCoeff() < tolerance;
}

// The average gate fidelity of v against u.
inline double gate_fidelity(const Matrix4cd& u, const Matrix4cd& v) {
    return (4 + std::norm((u.adjoint() * v).trace())) / 20;
}

// The two local invariants (G1 complex, G2 real) of Makhlin, from the gate
// in the normalised magic basis Q: m = (Q^H U Q)^T (Q^H U Q),
// G1 = tr(m)^2 / (16 det U), G2 = (tr(m)^2 - tr(m^2)) / (4 det U).
struct LocalInvariants {
    cd g1;
    double g2;
};

inline LocalInvariants local_invariants(const Matrix4cd& u) {
    Matrix4cd q;
    q << 1, 0, 0, kI,  //
        0, kI, 1, 0,   //
        0, kI, -1, 0,  //
        1, 0, 0, -kI;
    q /= std::sqrt(2.0);
    const Matrix4cd ub = q.adjoint() * u * q;
    const Matrix4cd m = ub.transpose() * ub;
    const cd det = u.determinant();
    const cd tr = m.trace();
    return {tr * tr / (16.0 * det), ((tr * tr - (m * m).trace()) / (4.0 * det)).real()};
}

// Named two-qubit gates, each written out in the basis |high low>.
struct NamedGate {
    std::string name;
    Matrix4cd matrix;
    double a, b, c;  // Weyl coordinates in the chamber
};

inline Matrix4cd controlled_phase(double lambda) {
    Matrix4cd m = Matrix4cd::Identity();
    m(3, 3) = std::exp(kI * lambda);
    return m;
}

inline std::vector<NamedGate> named_gates() {
    const double s = 1 / std::sqrt(2.0);
    Matrix4cd cnot, iswap, swap, sqiswap, sqrt_swap, berkeley;
    cnot << 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0;  // control on the low bit
    iswap << 1, 0, 0, 0, 0, 0, kI, 0, 0, kI, 0, 0, 0, 0, 0, 1;
    swap << 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1;
    sqiswap << 1, 0, 0, 0, 0, s, kI * s, 0, 0, kI * s, s, 0, 0, 0, 0, 1;
    const cd p = (1.0 + kI) / 2.0, m = (1.0 - kI) / 2.0;
    sqrt_swap << 1, 0, 0, 0, 0, p, m, 0, 0, m, p, 0, 0, 0, 0, 1;
    const double c1 = std::cos(kPi / 8), s1 = std::sin(kPi / 8), c3 = std::cos(3 * kPi / 8), s3 = std::sin(3 * kPi / 8);
    berkeley << c1, 0, 0, kI * s1, 0, c3, kI * s3, 0, 0, kI * s3, c3, 0, kI * s1, 0, 0, c1;

    std::vector<NamedGate> gates{
        {"CNOT", cnot, kPi / 4, 0, 0},
        {"CZ", controlled_phase(kPi), kPi / 4, 0, 0},
        {"ISWAP", iswap, kPi / 4, kPi / 4, 0},
        {"SWAP", swap, kPi / 4, kPi / 4, kPi / 4},
        {"SQISWAP", sqiswap, kPi / 8, kPi / 8, 0},
        {"SQRT_SWAP", sqrt_swap, kPi / 8, kPi / 8, -kPi / 8},
        {"SQRT_SWAP_DAGGER", sqrt_swap.adjoint(), kPi / 8, kPi / 8, kPi / 8},
        {"B", berkeley, kPi / 4, kPi / 8, 0},
    };
    for (double lambda : {0.0, 0.3, 1.0, kPi / 2, 2.5, kPi})
        gates.push_back({"CP(" + std::to_string(lambda) + ")", controlled_phase(lambda), lambda / 4, 0, 0});
    return gates;
}

}  // namespace two_qubit_test
