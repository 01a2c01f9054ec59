#pragma once
// Dense references for the MPS engine tests: the engine's register against
// the state vector it represents.

#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <vector>

#include <Eigen/Dense>

#include "CircuitTestSupport.h"
#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"

namespace mps_test {

using namespace Vexil3;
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

inline Amplitudes flat_of(const Eigen::MatrixXcd& m) {
    Amplitudes flat;
    for (Eigen::Index r = 0; r < m.rows(); ++r)
        for (Eigen::Index c = 0; c < m.cols(); ++c) flat.push_back(m(r, c));
    return flat;
}

inline Amplitudes basis(size_t n, size_t index) {
    Amplitudes v(size_t{1} << n, 0.0);
    v[index] = 1.0;
    return v;
}

// m applied to psi on `qubits`, the first listed the most significant bit of m's index.
inline Amplitudes apply_matrix(const Amplitudes& psi, const std::vector<size_t>& qubits, const Eigen::MatrixXcd& m) {
    const size_t k = qubits.size();
    size_t mask = 0;
    for (size_t q : qubits) mask |= size_t{1} << q;
    auto local = [&](size_t i) {
        size_t r = 0;
        for (size_t j = 0; j < k; ++j) r |= ((i >> qubits[j]) & 1u) << (k - 1 - j);
        return r;
    };
    auto spread = [&](size_t c) {
        size_t bits = 0;
        for (size_t j = 0; j < k; ++j) bits |= ((c >> (k - 1 - j)) & 1u) << qubits[j];
        return bits;
    };
    Amplitudes out(psi.size());
    for (size_t i = 0; i < psi.size(); ++i)
        for (Eigen::Index c = 0; c < m.cols(); ++c)
            out[i] += m(static_cast<Eigen::Index>(local(i)), c) * psi[(i & ~mask) | spread(static_cast<size_t>(c))];
    return out;
}

// The probability that listed qubit i reads bit i of N, for every N.
inline std::vector<double> marginal(const Amplitudes& psi, const std::vector<size_t>& qubits) {
    std::vector<double> probs(size_t{1} << qubits.size(), 0.0);
    for (size_t i = 0; i < psi.size(); ++i) {
        size_t outcome = 0;
        for (size_t j = 0; j < qubits.size(); ++j) outcome |= ((i >> qubits[j]) & 1u) << j;
        probs[outcome] += std::norm(psi[i]);
    }
    return probs;
}

// A register of n qubits spread by U3 rotations and entangled by a CNOT
// chain, a long-range CZ and a CNOT that leaves a site moved, with its dense
// state vector alongside.
struct Entangled {
    QStateMPS mps;
    Amplitudes dense;
};

inline Entangled entangled(size_t n) {
    Entangled e;
    e.mps.init_state(0, 0, n);
    e.dense.assign(size_t{1} << n, 0.0);
    e.dense[0] = 1.0;
    auto apply = [&](const QGate& gate) {
        circuit_test::apply_reference(e.dense, gate);
        std::vector<size_t> targets = gate.target_qubits(), controls = gate.control_qubits();
        Amplitudes flat = flat_of(gate.matrix(false));
        if (targets.size() == 1 && controls.empty()) e.mps.apply_single_gate(targets[0], flat, false, gate.gate_type());
        else if (targets.size() == 1) e.mps.apply_single_gate_with_control(targets[0], controls, flat, false, gate.gate_type());
        else e.mps.apply_double_gate(targets[0], targets[1], flat, false, gate.gate_type());
    };
    for (size_t q = 0; q < n; ++q) apply(QGate(U3, {q}, {0.4 + q, 0.9 * q, -0.3}));
    for (size_t q = 0; q + 1 < n; ++q) apply(QGate(CNOT, {q, q + 1}, {}));
    for (size_t q = 0; q < n; ++q) apply(QGate(RY, {q}, {0.7 + 0.2 * q}));
    apply(QGate(CZ, {0, n - 1}, {}));
    apply(QGate(CNOT, {n - 2, 1}, {}));
    return e;
}

}  // namespace mps_test
