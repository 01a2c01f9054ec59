#pragma once
// i times the Pauli matrices, used by the two-qubit synthesis.

#include <complex>

#include <Eigen/Core>

namespace Vexil3 {

namespace detail {
inline Eigen::Matrix2cd make_2x2(std::complex<double> a, std::complex<double> b,
                                 std::complex<double> c, std::complex<double> d) {
    Eigen::Matrix2cd m;
    m << a, b, c, d;
    return m;
}
}  // namespace detail

inline const Eigen::Matrix2cd I_PAULI_X = detail::make_2x2(0.0, {0, 1}, {0, 1}, 0.0);
inline const Eigen::Matrix2cd I_PAULI_Y = detail::make_2x2(0.0, 1.0, -1.0, 0.0);
inline const Eigen::Matrix2cd I_PAULI_Z = detail::make_2x2({0, 1}, 0.0, 0.0, {0, -1});

}  // namespace Vexil3
