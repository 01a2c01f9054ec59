#pragma once
// Dense references for the noise tests: flat matrices as Eigen matrices and
// channels applied to density matrices.

#include <cmath>
#include <complex>
#include <vector>

#include <Eigen/Dense>

#include "Core/Noise/QuantumError.h"

namespace noise_test {

using Vexil3::NoiseUtils::FlatMatrix;
using Vexil3::NoiseUtils::KarusList;
using Vexil3::NoiseUtils::PauliMap;

inline Eigen::MatrixXcd dense(const FlatMatrix& m) {
    const auto d = static_cast<Eigen::Index>(std::llround(std::sqrt(static_cast<double>(m.size()))));
    Eigen::MatrixXcd result(d, d);
    for (Eigen::Index r = 0; r < d; ++r)
        for (Eigen::Index c = 0; c < d; ++c) result(r, c) = m[static_cast<size_t>(r * d + c)];
    return result;
}

// sum K^dagger K, which is the identity for a trace-preserving channel.
inline Eigen::MatrixXcd completeness(const KarusList& list) {
    Eigen::MatrixXcd sum = Eigen::MatrixXcd::Zero(dense(list.front()).rows(), dense(list.front()).cols());
    for (const FlatMatrix& k : list) sum += dense(k).adjoint() * dense(k);
    return sum;
}

inline Eigen::MatrixXcd apply_karus(const KarusList& list, const Eigen::MatrixXcd& rho) {
    Eigen::MatrixXcd out = Eigen::MatrixXcd::Zero(rho.rows(), rho.cols());
    for (const FlatMatrix& k : list) out += dense(k) * rho * dense(k).adjoint();
    return out;
}

inline Eigen::Matrix2cd pauli(char letter) {
    using C = std::complex<double>;
    Eigen::Matrix2cd m;
    switch (letter) {
        case 'X': m << 0, 1, 1, 0; break;
        case 'Y': m << 0, C(0, -1), C(0, 1), 0; break;
        case 'Z': m << 1, 0, 0, -1; break;
        default: m << 1, 0, 0, 1;
    }
    return m;
}

// sum_s p_s P_s rho P_s over one-qubit Pauli strings.
inline Eigen::MatrixXcd apply_pauli_map(const PauliMap& map, const Eigen::MatrixXcd& rho) {
    Eigen::MatrixXcd out = Eigen::MatrixXcd::Zero(rho.rows(), rho.cols());
    for (const auto& [key, p] : map) out += p * pauli(key.at(0)) * rho * pauli(key.at(0)).adjoint();
    return out;
}

// A few one-qubit density matrices: |0>, |1>, |+>, |+i> and a mixed state.
inline std::vector<Eigen::MatrixXcd> sample_states() {
    using C = std::complex<double>;
    std::vector<Eigen::MatrixXcd> states;
    for (const Eigen::Vector2cd psi : {Eigen::Vector2cd(1, 0), Eigen::Vector2cd(0, 1),
                                       Eigen::Vector2cd(C(M_SQRT1_2), C(M_SQRT1_2)),
                                       Eigen::Vector2cd(C(M_SQRT1_2), C(0, M_SQRT1_2))})
        states.push_back(psi * psi.adjoint());
    Eigen::MatrixXcd mixed(2, 2);
    mixed << 0.7, C(0.1, -0.2), C(0.1, 0.2), 0.3;
    states.push_back(mixed);
    return states;
}

}  // namespace noise_test
