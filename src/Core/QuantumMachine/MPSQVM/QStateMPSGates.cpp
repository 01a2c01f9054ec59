// QStateMPS: gate application. One-qubit gates act on one site; two-qubit
// gates bring their sites together, contract, apply and split; larger gates
// gather a run of sites and rebuild it by successive splits. Matrices read
// the first listed qubit as the most significant bit; the gate type is not used.

#include <algorithm>
#include <numeric>

#include <fmt/format.h>

#include "MPSSupport.h"
#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

// The matrix counts as unitary when M^H M passes is_identity_matrix's 1e-12 tolerance.
bool is_unitary(const Eigen::MatrixXcd& m) { return is_identity_matrix(m.adjoint() * m); }

// The identity on `qubits` qubits with the gate in its last d rows and
// columns, so that it acts where every leading (control) qubit is 1.
Eigen::MatrixXcd controlled_matrix(const Eigen::MatrixXcd& gate, std::size_t qubits, bool dagger) {
    // With one control and a 2 x 2 gate, qubits is 2 and dim is 4, and the gate fills rows and
    // columns 2..3, where the leading bit is 1.
    const Eigen::Index dim = Eigen::Index{1} << qubits;
    Eigen::MatrixXcd expanded = Eigen::MatrixXcd::Identity(dim, dim);
    expanded.bottomRightCorner(gate.rows(), gate.cols()) = gate;
    // Taking the adjoint of the whole matrix keeps the identity part and takes the adjoint of the
    // gate.
    if (dagger) expanded.adjointInPlace();
    return expanded;
}

Eigen::MatrixXcd gate_matrix(const QStateMPS::FlatMatrix& flat, std::size_t qubits, bool dagger, const char* function) {
    Eigen::MatrixXcd m = square_matrix(flat, qubits, function);
    if (dagger) m.adjointInPlace();
    return m;
}

void check_matrix(const Eigen::MatrixXcd& m, std::size_t qubits, const char* function) {
    const Eigen::Index dim = qubits < 16 ? Eigen::Index{1} << qubits : 0;
    // Sixteen or more qubits give dim 0, which no matrix matches.
    if (m.rows() != dim || m.cols() != dim)
        VEXIL3_REPORT_ERROR(function, fmt::format("a {} x {} matrix cannot act on {} qubits.", m.rows(), m.cols(), qubits));
}

bool is_consecutive_run(const std::vector<std::size_t>& positions) {
    // A run must rise by one in listed order, so {2, 1} does not count and goes through
    // move_qubits_to_right_end.
    for (std::size_t i = 1; i < positions.size(); ++i)
        if (positions[i] != positions[i - 1] + 1) return false;
    return true;
}

}  // namespace

void QStateMPS::after_matrix(const Eigen::MatrixXcd& m, std::size_t first, std::size_t last) {
    // A non-unitary matrix, such as a projector, leaves the bonds outside the touched sites out of
    // canonical form, so they are re-split.
    if (!is_unitary(m)) resplit_outward(first, last);
}

void QStateMPS::execute_one_qubit_gate(std::size_t qubit, const Eigen::MatrixXcd& m) {
    check_qubits({qubit}, "execute_one_qubit_gate");
    check_matrix(m, 1, "execute_one_qubit_gate");
    const std::size_t position = qubit_site[qubit];
    site_tensors[position].apply_physical_matrix(m, false);
    after_matrix(m, position, position);
}

void QStateMPS::execute_two_qubit_gate(std::size_t q0, std::size_t q1, const Eigen::MatrixXcd& m) {
    check_qubits({q0, q1}, "execute_two_qubit_gate");
    check_matrix(m, 2, "execute_two_qubit_gate");
    const std::size_t i = qubit_site[q0], j = qubit_site[q1];
    // Only q1 moves: from above it bubbles down to i + 1, and from below up to i - 1. Site i is
    // never touched, so i and j need no re-read.
    for (std::size_t p = j; p > i + 1; --p) exchange_neighbours(p, p - 1);
    for (std::size_t p = j; p + 1 < i; ++p) exchange_neighbours(p, p + 1);
    // a is the lower of the two sites. When q1 ends below q0, swap_middle makes q0 the high bit,
    // as the matrix expects.
    const std::size_t a = j > i ? i : i - 1;
    update_neighbours(a, m, j < i);
    after_matrix(m, a, a + 1);
}

void QStateMPS::execute_multi_qubit_gate(const std::vector<std::size_t>& qubits, const Eigen::MatrixXcd& m) {
    if (qubits.empty()) VEXIL3_REPORT_ERROR("execute_multi_qubit_gate", "the qubit list is empty.");
    check_qubits(qubits, "execute_multi_qubit_gate");
    check_matrix(m, qubits.size(), "execute_multi_qubit_gate");
    const std::size_t k = qubits.size();
    const std::vector<std::size_t> positions = positions_of(qubits);
    std::size_t first = positions.front();
    if (!is_consecutive_run(positions)) {
        // The items are the current positions, so actual starts as the identity. The run keeps the
        // listed order, with the first listed qubit leftmost.
        std::vector<std::size_t> target, actual(qubit_count);
        std::iota(actual.begin(), actual.end(), std::size_t{0});
        move_qubits_to_right_end(positions, target, actual);
        first = target.front();
    }
    const std::size_t last = first + k - 1;

    MPS_Tensor block = convert_qstate_to_mps_form(first, last);
    // The block's index puts the run's first site, the first listed qubit, as the most significant
    // bit, matching the matrix.
    block.apply_physical_matrix(m, false);
    // Matrix v fills columns v * cols through v * cols + cols - 1, so halving the columns in
    // init_matrix_state peels off the value bits from the most significant.
    Eigen::MatrixXcd side_by_side(block.rows(), static_cast<Eigen::Index>(block.size()) * block.cols());
    for (std::size_t v = 0; v < block.size(); ++v)
        side_by_side.middleCols(static_cast<Eigen::Index>(v) * block.cols(), block.cols()) = block[v];
    QStateMPS run;
    // A temporary register re-splits the block into k sites and k - 1 bonds. Its first and last
    // sites still carry the outer bonds.
    run.init_matrix_state(k, side_by_side);

    for (std::size_t s = 0; s < k; ++s) site_tensors[first + s] = std::move(run.site_tensors[s]);
    for (std::size_t s = 0; s + 1 < k; ++s) bond_values[first + s] = std::move(run.bond_values[s]);
    // Dividing the outer bonds out restores Gamma form at the ends of the run.
    site_tensors[first].handle_gamma_by_lambda(left_bond(first), false, false);
    site_tensors[last].handle_gamma_by_lambda(right_bond(last), true, false);
    after_matrix(m, first, last);
}

void QStateMPS::apply_single_gate(std::size_t qubit, FlatMatrix& flat, bool dagger, GateType) {
    execute_one_qubit_gate(qubit, gate_matrix(flat, 1, dagger, "apply_single_gate"));
}

void QStateMPS::apply_single_gate_with_control(std::size_t target, std::vector<std::size_t>& controls, FlatMatrix& flat,
                                               bool dagger, GateType) {
    std::vector<std::size_t> qubits = controls;
    qubits.push_back(target);
    check_qubits(qubits, "apply_single_gate_with_control");
    const Eigen::MatrixXcd m =
        controlled_matrix(square_matrix(flat, 1, "apply_single_gate_with_control"), qubits.size(), dagger);
    // The caller's controls vector is overwritten with the full list, controls first, then the
    // target.
    controls = qubits;
    // Two qubits take the neighbour path. Any other count, including a gate with no controls,
    // takes the run path.
    if (qubits.size() == 2) execute_two_qubit_gate(qubits[0], qubits[1], m);
    else execute_multi_qubit_gate(qubits, m);
}

void QStateMPS::apply_double_gate(std::size_t q0, std::size_t q1, FlatMatrix& flat, bool dagger, GateType) {
    execute_two_qubit_gate(q0, q1, gate_matrix(flat, 2, dagger, "apply_double_gate"));
}

void QStateMPS::apply_double_gate_with_control(std::size_t q0, std::size_t q1, std::vector<std::size_t>& controls,
                                               FlatMatrix& flat, bool dagger, GateType) {
    std::vector<std::size_t> qubits = controls;
    qubits.push_back(q0);
    qubits.push_back(q1);
    check_qubits(qubits, "apply_double_gate_with_control");
    const Eigen::MatrixXcd m =
        controlled_matrix(square_matrix(flat, 2, "apply_double_gate_with_control"), qubits.size(), dagger);
    controls = qubits;
    execute_multi_qubit_gate(qubits, m);
}

void QStateMPS::apply_gate(std::vector<std::size_t>& qubits, FlatMatrix& flat, bool dagger) {
    execute_multi_qubit_gate(qubits, gate_matrix(flat, qubits.size(), dagger, "apply_gate"));
}

void QStateMPS::apply_control_gate(std::vector<std::size_t>& targets, const std::vector<std::size_t>& controls,
                                   FlatMatrix& flat, bool dagger) {
    if (targets.empty()) VEXIL3_REPORT_ERROR("apply_control_gate", "the target list is empty.");
    std::vector<std::size_t> qubits = controls;
    // Controls come first and so become the most significant bits. The size of the flat matrix is
    // set by the target count.
    qubits.insert(qubits.end(), targets.begin(), targets.end());
    check_qubits(qubits, "apply_control_gate");
    const Eigen::MatrixXcd m =
        controlled_matrix(square_matrix(flat, targets.size(), "apply_control_gate"), qubits.size(), dagger);
    execute_multi_qubit_gate(qubits, m);
}

}  // namespace Vexil3
