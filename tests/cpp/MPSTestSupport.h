#pragma once
// Dense references for the MPS engine tests: the engine's register against
// the state vector it represents.

#include <complex>
#include <random>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"

namespace mps_test {

using Amplitudes = std::vector<std::complex<double>>;

inline double max_distance(const Amplitudes& a, const Amplitudes& b) {
    if (a.size() != b.size()) return INFINITY;
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

// m Kraus operators on k qubits, row-major, with sum K^H K = I and no symmetry:
// K_i = A_i S^(-1/2) for random A_i and S = sum A_i^H A_i.
inline std::vector<Amplitudes> random_kraus(std::mt19937& rng, size_t k, size_t m) {
    const Eigen::Index d = Eigen::Index{1} << k;
    std::normal_distribution<double> normal;
    std::vector<Eigen::MatrixXcd> a(m, Eigen::MatrixXcd(d, d));
    Eigen::MatrixXcd s = Eigen::MatrixXcd::Zero(d, d);
    for (auto& ai : a) {
        for (Eigen::Index r = 0; r < d; ++r)
            for (Eigen::Index c = 0; c < d; ++c) ai(r, c) = {normal(rng), normal(rng)};
        s += ai.adjoint() * ai;
    }
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXcd> eigen(s);
    const Eigen::MatrixXcd root_inverse = eigen.operatorInverseSqrt();
    std::vector<Amplitudes> ops;
    for (const auto& ai : a) {
        const Eigen::MatrixXcd k_i = ai * root_inverse;
        Amplitudes flat;
        for (Eigen::Index r = 0; r < d; ++r)
            for (Eigen::Index c = 0; c < d; ++c) flat.push_back(k_i(r, c));
        ops.push_back(flat);
    }
    return ops;
}

// The state as a matrix: row index from the `row_qubits` (the first listed
// most significant), column index from the other qubits (ascending, the
// lowest qubit least significant).
inline Eigen::MatrixXcd split_state(const Amplitudes& psi, const std::vector<size_t>& row_qubits, size_t n) {
    std::vector<size_t> column_qubits;
    for (size_t q = 0; q < n; ++q)
        if (std::find(row_qubits.begin(), row_qubits.end(), q) == row_qubits.end()) column_qubits.push_back(q);
    const size_t k = row_qubits.size();
    Eigen::MatrixXcd m(Eigen::Index{1} << k, Eigen::Index{1} << column_qubits.size());
    for (size_t i = 0; i < psi.size(); ++i) {
        size_t r = 0, c = 0;
        for (size_t j = 0; j < k; ++j) r |= ((i >> row_qubits[j]) & 1u) << (k - 1 - j);
        for (size_t j = 0; j < column_qubits.size(); ++j) c |= ((i >> column_qubits[j]) & 1u) << j;
        m(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(c)) = psi[i];
    }
    return m;
}

// The partial trace of |psi><psi| onto `qubits`, the first listed most significant.
inline Eigen::MatrixXcd partial_trace(const Amplitudes& psi, const std::vector<size_t>& qubits, size_t n) {
    const Eigen::MatrixXcd m = split_state(psi, qubits, n);
    return m * m.adjoint();
}

// Checks every bond of the register against the Schmidt coefficients of its
// state vector at that cut of the site order.
inline void expect_canonical_bonds(const Vexil3::QStateMPS& mps, double tolerance = 1e-8) {
    const Amplitudes psi = mps.get_state_vector();
    const size_t n = mps.qubit_count;
    for (size_t p = 0; p + 1 < n; ++p) {
        const std::vector<size_t> left(mps.site_qubit.begin(), mps.site_qubit.begin() + static_cast<long>(p) + 1);
        const Eigen::JacobiSVD<Eigen::MatrixXcd> svd(split_state(psi, left, n));
        const Eigen::VectorXd& s = svd.singularValues();
        const Eigen::VectorXd& bond = mps.bond_values[p];
        for (Eigen::Index i = 0; i < std::max<Eigen::Index>(s.size(), bond.size()); ++i) {
            const double expected = i < s.size() ? s[i] : 0.0, actual = i < bond.size() ? bond[i] : 0.0;
            EXPECT_NEAR(actual, expected, tolerance) << "bond " << p << " value " << i;
        }
    }
}

}  // namespace mps_test
