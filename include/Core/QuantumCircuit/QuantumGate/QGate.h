#pragma once
// A gate application: kind, qubits, parameters, dagger flag and, for an
// ORACLE gate, its own unitary.

#include <cstdint>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "Core/QuantumCircuit/GateType.h"
#include "Core/QuantumCircuit/QOperationBase.h"

namespace Vexil3 {

class QGate : public QOperationBase {
public:
    // Each constructor takes the gate's name from the gate-name table and fails
    // with std::out_of_range for a type without a name.
    QGate(GateType type, std::vector<size_t> targets, const std::vector<double>& parameters);
    QGate(GateType type, std::vector<size_t> targets, std::vector<size_t> controls,
          const std::vector<double>& parameters);
    // An ORACLE gate; the matrix side must be 2^qubits ("Oracle gate arg error.").
    // Bit j of the matrix index is the j-th listed qubit.
    QGate(const Eigen::MatrixXcd& matrix, std::vector<size_t> qubits);

    std::string name() const { return m_name; }
    GateType gate_type() const { return m_gate_type; }
    bool is_dagger() const { return m_is_dagger; }
    std::vector<size_t> target_qubits() const { return m_targets; }
    std::vector<size_t> control_qubits() const { return m_controls; }
    std::vector<size_t> qubits() const;  // controls, then targets
    size_t qubits_num() const { return m_controls.size() + m_targets.size(); }
    std::vector<double> parameters() const { return m_parameters; }

    QGate dagger() const;
    void dagger_in_place() { m_is_dagger = !m_is_dagger; }
    QGate& set_dagger(bool is_dagger) {
        m_is_dagger = is_dagger;
        return *this;
    }

    // Control operations. The checked forms refuse BARRIER and later kinds.
    QGate control(const std::vector<size_t>& controls) const;  // replaces the controls
    QGate control(size_t qubit) const;                          // replaces with [qubit]
    QGate& control_in_place(const std::vector<size_t>& controls);
    QGate add_control(size_t qubit) const;  // appended unless already present
    QGate& add_control_in_place(size_t qubit);
    QGate& add_control_in_place(const std::vector<size_t>& qubits);
    void clear_control() { m_controls.clear(); }

    // expanded == false: the raw matrix of the kind (or the stored ORACLE
    // matrix), without controls or dagger. expanded == true: the unitary over
    // all qubits, sorted ascending with the highest as the most significant
    // bit, controls and dagger applied.
    Eigen::MatrixXcd matrix(bool expanded) const;
    Eigen::MatrixXcd matrix_not_expanded() const;
    Eigen::MatrixXcd matrix_expanded() const;  // targets in qubit order, no controls or dagger

    // A one-target unitary gate (dagger applied) raised to a real power, as a
    // single U4 gate on the same target and controls; a gate on several
    // targets or with a non-unitary matrix is refused.
    QGate power(double exponent) const;

    // The gate as TessarIR text; raises max_qubit to the largest index written.
    std::string ir_str(size_t& max_qubit, std::uint32_t precision) const;

    bool m_is_dagger = false;
    GateType m_gate_type = GATE_UNDEFINED;
    std::vector<double> m_parameters;
    Eigen::MatrixXcd m_matrix;  // ORACLE gates only

private:
    void check_controllable() const;
};

// The checked builder through which gates are made: refuses a control that is
// also a target, reporting every failure with the error-report line.
class QGateImplementation {
public:
    static QGateImplementation& getInstance();
    QGate implement(const GateType& type, const std::vector<size_t>& targets,
                    const std::vector<size_t>& controls, const std::vector<double>& parameters) const;

private:
    QGateImplementation() = default;
};

QGate QOracle(const std::vector<size_t>& qubits, const Eigen::MatrixXcd& matrix);

}  // namespace Vexil3
