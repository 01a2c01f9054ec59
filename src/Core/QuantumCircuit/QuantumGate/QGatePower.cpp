// Real powers of one-target gates, returned as U4 gates on the same target
// under the same controls.

#include <complex>

#include <Eigen/Eigenvalues>
#include <fmt/format.h>

#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

// Tolerance for the unitarity check on the raw 2 x 2 matrix.
constexpr double kUnitaryPrecision = 1e-10;

}  // namespace

QGate QGate::power(double exponent) const {
    if (m_targets.size() != 1)
        VEXIL3_REPORT_ERROR("power", fmt::format("gate {} acts on {} targets; only a gate on one target can be raised "
                                                 "to a power.", m_name, m_targets.size()));
    const Eigen::MatrixXcd raw = matrix_not_expanded();
    if (raw.rows() != 2 || raw.cols() != 2)
        VEXIL3_REPORT_ERROR("power", fmt::format("gate {} on one target has a {} x {} matrix; only a 2 x 2 matrix "
                                                 "can be raised to a power.", m_name, raw.rows(), raw.cols()));
    if (!raw.isUnitary(kUnitaryPrecision))
        VEXIL3_REPORT_ERROR("power", fmt::format("gate {} is not unitary; only a unitary gate can be raised to a "
                                                 "power.", m_name));
    // The dagger is folded in here because matrix_not_expanded ignores it.
    const Eigen::Matrix2cd M = m_is_dagger ? Eigen::Matrix2cd(raw.adjoint()) : Eigen::Matrix2cd(raw);
    // M^p is rebuilt as V diag(lambda^p) V†, using V† in place of the inverse of V, as for a
    // unitary V.
    const Eigen::ComplexEigenSolver<Eigen::Matrix2cd> solver(M, /*computeEigenvectors=*/true);
    Eigen::Vector2cd powered = solver.eigenvalues();
    // std::pow on complex numbers takes the principal branch, so an eigenvalue of -1 raised to 0.5
    // gives i, not -i.
    for (auto& lambda : powered) lambda = std::pow(lambda, exponent);
    const Eigen::Matrix2cd& V = solver.eigenvectors();
    // The result is a new U4 gate built from ZYZ angles, so the dagger that was folded into M is
    // not applied a second time.
    QGate result = make_u4_gate(m_targets.front(), V * powered.asDiagonal() * V.adjoint());
    // The controls are copied straight across, without going through the control checks.
    result.m_controls = m_controls;
    return result;
}

}  // namespace Vexil3
