// Isometries as circuits: completed to a unitary for the Shannon
// decomposition (Knill), or reduced column by column to the identity with
// multi-controlled and uniformly controlled one-qubit gates, then inverted.

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>
#include <stdexcept>

#include <Eigen/Dense>

#include "QuantumInformation/Unitary.h"
#include "Transpiler/Decomposition.h"
#include "Transpiler/TwoQubitBasisDecomposer.h"
#include "Utils/ErrorReport.h"
#include "Utils/UniformlyControlledGates.h"
#include "Utils/Utils.h"

namespace Vexil3 {
namespace {

using Qubits = std::vector<size_t>;

// Valid only for e below the bit width of size_t, since a larger shift is undefined.
size_t pow2(size_t e) { return size_t{1} << e; }

// The column scheme's input: distinct qubits, 2^n rows for n qubits, 2^m <= 2^n
// orthonormal columns.
void check_column_scheme_input(const Eigen::MatrixXcd& iso, const Qubits& qubits) {
    const auto rows = static_cast<size_t>(iso.rows());
    const auto cols = static_cast<size_t>(iso.cols());
    if (std::set<size_t>(qubits.begin(), qubits.end()).size() != qubits.size())
        throw std::runtime_error("input repeated qubits, need check");
    // Zero rows are rejected before has_single_bit, so a row count such as 6 fails while 8 passes.
    if (rows == 0 || !std::has_single_bit(rows)) throw std::runtime_error("matrix dim need 2**qnum");
    // For a power of two, countr_zero is its exponent: 8 rows give 3, so exactly three qubits must
    // be listed.
    if (static_cast<size_t>(std::countr_zero(rows)) != qubits.size())
        throw std::runtime_error("matrix dim not matching qubits size");
    // Columns must also be a power of two no larger than rows: an 8x2 input passes, an 8x3 or 4x8
    // input throws.
    if (cols == 0 || !std::has_single_bit(cols) || cols > rows)
        throw std::runtime_error("isometry columns need 2**m with m <= qnum");
    // The Gram matrix equals the identity, within 1e-6 per entry, exactly when the columns are
    // orthonormal; allFinite first rejects NaN or infinite entries.
    const Eigen::MatrixXcd gram = iso.adjoint() * iso;
    if (!gram.allFinite() || (gram - Eigen::MatrixXcd::Identity(iso.cols(), iso.cols())).cwiseAbs().maxCoeff() > 1e-6)
        throw std::runtime_error("is not an isometry");
}

Qubits reversed(const Qubits& qubits) { return Qubits(qubits.rbegin(), qubits.rend()); }

}  // namespace

// Builds a fresh decomposer for each call, so no state carries over between calls.
QCircuit isometry_decomposition(const Eigen::MatrixXcd& iso, const std::vector<size_t>& qubits, IsoScheme scheme) {
    return IsometryDecomposition().decompose(iso, qubits, scheme);
}

QCircuit IsometryDecomposition::decompose(const Eigen::MatrixXcd& iso, const std::vector<size_t>& qubits,
                                          IsoScheme scheme) const {
    const auto rows = static_cast<size_t>(iso.rows());
    const auto cols = static_cast<size_t>(iso.cols());
    switch (scheme) {
    // KNILL skips check_column_scheme_input; only more columns than rows is rejected, in
    // _extend_to_unitary.
    case KNILL:
        return _knill(iso, qubits, rows, cols);
    case CCD: {
        check_column_scheme_input(iso, qubits);
        // Built on 0..n-1, where the bookkeeping unitaries live, then renamed.
        const size_t n = qubits.size();
        QCircuit circuit = _ccd(iso, [n] {
            Qubits local(n);
            for (size_t j = 0; j < n; ++j) local[j] = j;
            return local;
        }(), n, static_cast<size_t>(std::countr_zero(cols)));
        circuit.apply_qubit_map(qubits);
        return circuit;
    }
    }
    // Reached only for a scheme value that is neither KNILL nor CCD.
    write_error_line(__FILE__, __LINE__, "decompose", "type error!");
    throw std::runtime_error("\"type error!\"");
}

QCircuit IsometryDecomposition::_knill(const Eigen::MatrixXcd& iso, const std::vector<size_t>& qubits, size_t rows,
                                       size_t cols) const {
    // The first cols columns of u are the columns of iso, so u acts like iso on the first cols
    // basis states.
    const Eigen::MatrixXcd u = _extend_to_unitary(iso, rows, cols);
    QSDecomposition qsd;
    qsd.two_qubit_decomposer = &TwoQubitBasisDecomposer::getInstance();
    return qsd.synthesize_qcircuit(u, qubits, QSD, true);
}

Eigen::MatrixXcd IsometryDecomposition::_extend_to_unitary(const Eigen::MatrixXcd& iso, size_t rows,
                                                           size_t cols) const {
    // A square input is returned as it is, with no check that it is unitary.
    if (rows == cols) return iso;
    if (cols > rows) throw std::runtime_error("isometry has more columns than rows");
    // iso^T P = Q T Z: the trailing columns of P Z^T span the null space of iso^H.
    const Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXcd> cod(iso.transpose());
    // For a full-rank isometry r equals cols, so n - r null-space columns are available, e.g. 6
    // for an 8x2 input.
    const auto r = static_cast<Eigen::Index>(cod.rank());
    const auto n = static_cast<Eigen::Index>(rows);
    // The permutation is made a complex dense matrix so that it can multiply the complex Z factor.
    const Eigen::MatrixXcd p = cod.colsPermutation().toDenseMatrix().cast<std::complex<double>>();
    const Eigen::MatrixXcd null_space = p * Eigen::MatrixXcd(cod.matrixZ().transpose()).rightCols(n - r);
    Eigen::MatrixXcd u(n, n);
    // leftCols(n - cols) takes every null column when r equals cols, giving an 8x8 result for an
    // 8x2 input.
    u << iso, null_space.leftCols(n - static_cast<Eigen::Index>(cols));
    return u;
}

QCircuit IsometryDecomposition::_ccd(const Eigen::MatrixXcd& iso, const std::vector<size_t>& qubits, size_t n,
                                     size_t m) const {
    // A working copy, since each column step multiplies it on the left in place.
    Eigen::MatrixXcd v = iso;
    const Qubits q = reversed(qubits);
    QCircuit circuit;
    // Columns are handled in order k = 0..2^m-1, so each later column is read after all earlier
    // steps have been applied to V.
    for (size_t k = 0; k < pow2(m); ++k) circuit.append_circuit(_decompose_column(q, n, k, v));
    if (m >= 1) {
        std::vector<std::complex<double>> phases;
        for (Eigen::Index j = 0; j < static_cast<Eigen::Index>(pow2(m)); ++j)
            phases.push_back(std::polar(1.0, -std::atan2(v(j, j).imag(), v(j, j).real())));
        // The diagonal uses the unreversed qubit list; with a single column (m = 0) no diagonal
        // step is added.
        circuit.append_circuit(diagonal_decomposition(qubits, phases));
    }
    // The steps take V to the first 2^m identity columns, so their adjoint maps those basis states
    // back onto the isometry.
    return circuit.dagger();
}

QCircuit IsometryDecomposition::_decompose_column(const std::vector<size_t>& q, size_t n, size_t k,
                                                  Eigen::MatrixXcd& V) const {
    const std::string bits = Utils::convert_uinteger_to_binary(k, n);
    QCircuit circuit;
    // V is updated before the step is appended, so the next step's matrices are computed from the
    // already transformed isometry.
    auto apply = [&](const QCircuit& step) {
        _update_isometry(step, q, V);
        circuit.append_circuit(step);
    };
    for (size_t s = 0; s < n; ++s) {
        // q is reversed, so bit s of k corresponds to the list index t = n-1-s.
        const size_t t = n - 1 - s;
        // A multi-controlled gate is needed when bit s of k is 0 but a lower bit is set: for k = 5
        // (101) only s = 1 qualifies, since 5 % 4 = 1.
        if (((k >> s) & 1) == 0 && k % pow2(s + 1) != 0) {
            Qubits candidates;
            for (size_t j = 0; j < n; ++j)
                if (j != t) candidates.push_back(j);
            apply(_mc_gate(_mc_unitary(V, k, s), q, candidates, t, bits));
        }
        // The controls are the entries of q before index t, reversed; when t is 0 the gate has no
        // controls.
        const Qubits controls = reversed(Qubits(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(t)));
        apply(uc_decomposition(controls, q[t], _uc_unitaries(V, n, k, s), true));
    }
    return circuit;
}

std::vector<Eigen::MatrixXcd> IsometryDecomposition::_uc_unitaries(const Eigen::MatrixXcd& V, size_t n, size_t k,
                                                                   size_t s) const {
    // start is k / 2^(s+1) rounded up, and pairs below start stay identity: k = 5, s = 0 gives
    // start 3.
    const size_t start = k / pow2(s + 1) + (k % pow2(s + 1) != 0 ? 1 : 0);
    // g is k's offset within its block of 2^s rows, and basis is bit s of k, the row of each pair
    // that receives the pair's norm.
    const size_t g = k % pow2(s);
    const int basis = static_cast<int>((k >> s) & 1);
    const auto col = static_cast<Eigen::Index>(k);
    std::vector<Eigen::MatrixXcd> gates(pow2(n - s - 1), Eigen::MatrixXcd::Identity(2, 2));
    for (size_t i = start; i < gates.size(); ++i) {
        Eigen::MatrixXcd pair(2, 1);
        // The two rows differ only in bit s: s = 1, g = 1, i = 2 gives rows 9 and 11.
        pair << V(static_cast<Eigen::Index>(2 * i * pow2(s) + g), col),
            V(static_cast<Eigen::Index>((2 * i + 1) * pow2(s) + g), col);
        gates[i] = _unitary(pair, basis);
    }
    return gates;
}

Eigen::MatrixXcd IsometryDecomposition::_mc_unitary(const Eigen::MatrixXcd& V, size_t k, size_t s) const {
    const auto col = static_cast<Eigen::Index>(k);
    Eigen::MatrixXcd pair(2, 1);
    // Rows k and k + 2^s of column k, with basis 0 moving their combined weight into row k.
    pair << V(col, col), V(static_cast<Eigen::Index>(k + pow2(s)), col);
    return _unitary(pair, 0);
}

QCircuit IsometryDecomposition::_mc_gate(const Eigen::MatrixXcd& M, const std::vector<size_t>& q,
                                         const std::vector<size_t>& candidates, size_t target,
                                         const std::string& bits) const {
    Qubits controls;
    for (size_t j : candidates)
        if (bits[j] == '1') controls.push_back(q[j]);
    std::reverse(controls.begin(), controls.end());
    // Only the last of the 2^c entries differs from the identity.
    std::vector<Eigen::MatrixXcd> gates(pow2(controls.size()), Eigen::MatrixXcd::Identity(2, 2));
    gates.back() = M;
    return uc_decomposition(controls, q[target], gates, true);
}

// Rows are built so that u v is r in row basis and 0 in the other row: v = (0,1) with basis 0
// gives rows (0,1) and (-1,0), and u v = (1,0).
Eigen::MatrixXcd IsometryDecomposition::_unitary(const Eigen::MatrixXcd& v, int basis) const {
    const std::complex<double> p = v(0), q = v(1);
    const double r = std::sqrt(std::norm(p) + std::norm(q));
    // Only a vector of rounding noise is left where it is.
    if (r < 1e-13) return Eigen::MatrixXcd::Identity(2, 2);
    Eigen::MatrixXcd u(2, 2);
    u.row(basis) << std::conj(p) / r, std::conj(q) / r;
    u.row(1 - basis) << -q / r, p / r;
    return u;
}

void IsometryDecomposition::_update_isometry(const QCircuit& step, const std::vector<size_t>& qubits,
                                             Eigen::MatrixXcd& V) const {
    QCircuit circuit;
    // Identities on every qubit make the built unitary span all listed qubits, so its size matches
    // the rows of V even when the step touches fewer qubits.
    for (size_t qubit : qubits) circuit.append_gate(QGateImplementation::getInstance().implement(I, {qubit}, {}, {}));
    circuit.append_circuit(step);
    // Multiplying on the left applies the step to every column of V at once.
    V = QuantumInformation::Unitary(circuit, QuantumInformation::State::Q2Q1Q0).to_eigen() * V;
}

}  // namespace Vexil3
