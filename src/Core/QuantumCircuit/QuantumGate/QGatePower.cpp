// Real powers of one-qubit gates, returned as U4 gates.

#include <cmath>
#include <complex>

#include <Eigen/Eigenvalues>
#include <fmt/format.h>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

double arg(std::complex<double> z) { return std::atan2(z.imag(), z.real()); }
double magnitude(std::complex<double> z) { return std::hypot(z.real(), z.imag()); }

}  // namespace

QGate QGate::power(double exponent) const {
    if (m_targets.size() != 1) return *this;

    const Eigen::MatrixXcd raw = matrix_not_expanded();
    if (raw.rows() != 2 || raw.cols() != 2)
        VEXIL3_REPORT_ERROR("power", fmt::format("gate {} on one target has a {} x {} matrix; only a 2 x 2 matrix "
                                                 "can be raised to a power.", m_name, raw.rows(), raw.cols()));
    const Eigen::Matrix2cd M = raw;
    const Eigen::ComplexEigenSolver<Eigen::Matrix2cd> solver(M, /*computeEigenvectors=*/true);
    Eigen::Vector2cd powered = solver.eigenvalues();
    for (auto& lambda : powered) lambda = std::pow(lambda, exponent);
    const Eigen::Matrix2cd& V = solver.eigenvectors();
    const Eigen::Matrix2cd Pm = V * powered.asDiagonal() * V.adjoint();

    const std::complex<double> det = Pm(0, 0) * Pm(1, 1) - Pm(0, 1) * Pm(1, 0);
    const double alpha = arg(det) / 2;
    const double beta = arg(Pm(1, 1)) + arg(Pm(1, 0)) - arg(det);
    const double gamma = 2 * std::atan2(magnitude(Pm(1, 0)), magnitude(Pm(0, 0)));
    const double delta = arg(Pm(1, 1)) - arg(Pm(1, 0));
    return QGateImplementation::getInstance().implement(U4, {m_targets.front()}, {}, {alpha, beta, gamma, delta});
}

}  // namespace Vexil3
