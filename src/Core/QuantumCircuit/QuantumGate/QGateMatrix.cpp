// The raw and expanded unitaries of a gate.

#include <cstdint>

#include <fmt/format.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

// The unexpanded form is the raw matrix with no dagger applied. The expanded form builds the full
// controlled unitary over the controls and targets, then takes its adjoint if the gate is
// daggered.
Eigen::MatrixXcd QGate::matrix(bool expanded) const {
    if (!expanded) return matrix_not_expanded();
    Eigen::MatrixXcd full = GateUnitaryMatrixUtils::get_multi_controlled_unitary(matrix_expanded(), m_controls, m_targets);
    if (m_is_dagger) full.adjointInPlace();
    return full;
}

Eigen::MatrixXcd QGate::matrix_not_expanded() const {
    // An oracle carries its own matrix; every other gate is looked up by type and parameters.
    if (m_gate_type == ORACLE) return m_matrix;
    if (!has_kind_matrix(m_gate_type))
        VEXIL3_REPORT_ERROR("matrix_not_expanded",
                            fmt::format("QGate::matrix() error gate identifier : {}", static_cast<int>(m_gate_type)));
    return get_unitary_matrix(m_gate_type, m_parameters);
}

Eigen::MatrixXcd QGate::matrix_expanded() const {
    // Uses the same type check as matrix_not_expanded, but the matrix comes from
    // get_unitary_matrix_order, which receives the whole gate.
    if (m_gate_type != ORACLE && !has_kind_matrix(m_gate_type))
        VEXIL3_REPORT_ERROR("matrix_expanded", "QGate::matrix() error gate identifier.");
    return get_unitary_matrix_order(*this, m_parameters);
}

}  // namespace Vexil3
