/*
 * Builds QGate values and edits their controls. Every constructor delegates to the (type, targets,
 * parameters) one, which sets the kind tag and name and checks that the targets are distinct; the
 * controlled and oracle constructors add their own checks on top. dagger, control and add_control
 * copy the gate and edit the copy, so the original is never changed. QGateImplementation is a
 * single shared instance, and its implement reports through VEXIL3_REPORT_ERROR any std::exception
 * raised while building a gate.
 */
#include "Core/QuantumCircuit/QuantumGate/QGate.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

bool contains(const std::vector<size_t>& list, size_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// True when `side` is 2^qubits (and representable).
bool is_side_of(Eigen::Index side, size_t qubits) {
    // The bound on qubits keeps the shift within range. For example, 3 qubits need a side of
    // exactly 8.
    return qubits < 63 && side == (Eigen::Index{1} << qubits);
}

}  // namespace

QGate::QGate(GateType type, std::vector<size_t> targets, const std::vector<double>& parameters)
    : m_gate_type(type), m_parameters(parameters) {
    m_kind = kGateTag;
    m_targets = std::move(targets);
    // at() throws std::out_of_range for a type that has no entry in gate_type_to_name.
    m_name = gate_type_to_name.at(type);
    // With an empty control list, this call only checks that the targets are distinct from one
    // another.
    GateUnitaryMatrixUtils::check_distinct_qubits({}, m_targets, "QGate");
}

QGate::QGate(GateType type, std::vector<size_t> targets, std::vector<size_t> controls,
             const std::vector<double>& parameters)
    : QGate(type, std::move(targets), parameters) {
    // Controls are checked against m_targets, which the delegated constructor has already set.
    GateUnitaryMatrixUtils::check_distinct_qubits(controls, m_targets, "QGate");
    m_controls = std::move(controls);
}

QGate::QGate(const Eigen::MatrixXcd& matrix, std::vector<size_t> qubits)
    : QGate(ORACLE, std::move(qubits), std::vector<double>{}) {
    // The matrix must act on exactly the listed qubits: square, of side 2^n.
    if (matrix.rows() != matrix.cols() || !is_side_of(matrix.rows(), m_targets.size()))
        VEXIL3_REPORT_ERROR("QGate", "Oracle gate arg error.");
    m_matrix = matrix;
}

std::vector<size_t> QGate::qubits() const {
    // Controls come first, then targets.
    std::vector<size_t> all = m_controls;
    all.insert(all.end(), m_targets.begin(), m_targets.end());
    return all;
}

QGate QGate::dagger() const {
    QGate copy = *this;
    copy.dagger_in_place();
    return copy;
}

void QGate::check_controllable() const {
    // This relies on the enum order: every type from BARRIER onward is refused as a control
    // target.
    if (m_gate_type >= BARRIER)
        throw std::runtime_error(fmt::format("Gate {} not support control.", gate_type_to_name.at(m_gate_type)));
}

QGate QGate::control(const std::vector<size_t>& controls) const {
    QGate copy = *this;
    copy.control_in_place(controls);
    return copy;
}

QGate QGate::control(size_t qubit) const {
    // Unlike the other control methods, this overload skips check_controllable and replaces any
    // existing controls with the single qubit instead of adding to them.
    if (!m_targets.empty() && m_targets.front() == qubit) throw std::runtime_error("Control error!!!!");
    GateUnitaryMatrixUtils::check_distinct_qubits({qubit}, m_targets, "control");
    QGate copy = *this;
    copy.m_controls = {qubit};
    return copy;
}

QGate& QGate::control_in_place(const std::vector<size_t>& controls) {
    check_controllable();
    GateUnitaryMatrixUtils::check_distinct_qubits(controls, m_targets, "control");
    // Replaces the existing controls rather than appending to them.
    m_controls = controls;
    return *this;
}

QGate QGate::add_control(size_t qubit) const {
    // Controllability is checked here, on the original, because add_control_in_place does not
    // check it.
    check_controllable();
    QGate copy = *this;
    copy.add_control_in_place(qubit);
    return copy;
}

QGate& QGate::add_control_in_place(size_t qubit) {
    if (contains(m_targets, qubit))
        VEXIL3_REPORT_ERROR("add_control", fmt::format("qubit {} is both a control and a target", qubit));
    // A repeated control is ignored, so adding the same qubit twice leaves a single entry.
    if (!contains(m_controls, qubit)) m_controls.push_back(qubit);
    return *this;
}

QGate& QGate::add_control_in_place(const std::vector<size_t>& qubits) {
    for (size_t qubit : qubits) add_control_in_place(qubit);
    return *this;
}

QGateImplementation& QGateImplementation::getInstance() {
    // A function-local static is built once, on first use, and C++11 makes its initialisation
    // thread-safe.
    static QGateImplementation m_gate_instance;
    return m_gate_instance;
}

QGate QGateImplementation::implement(const GateType& type, const std::vector<size_t>& targets,
                                     const std::vector<size_t>& controls,
                                     const std::vector<double>& parameters) const {
    try {
        // A qubit given as both target and control is rejected before the constructor runs its own
        // checks.
        for (size_t target : targets)
            if (contains(controls, target))
                throw std::runtime_error(fmt::format("You have set same control and target qubit {}", target));
        return QGate(type, targets, controls, parameters);
    } catch (const std::exception& error) {
        VEXIL3_REPORT_ERROR("implement", error.what());
    }
}

// Takes qubits first and the matrix second, the reverse of the QGate constructor's order.
QGate QOracle(const std::vector<size_t>& qubits, const Eigen::MatrixXcd& matrix) { return QGate(matrix, qubits); }

}  // namespace Vexil3
