// Real powers of one-qubit gates, returned as U4 gates.

#include <complex>

#include <Eigen/Eigenvalues>
#include <fmt/format.h>

#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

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
    return make_u4_gate(m_targets.front(), V * powered.asDiagonal() * V.adjoint());
}

}  // namespace Vexil3
