#pragma once
// Synthesis of wide operations into one- and two-qubit gates: any unitary by
// the quantum Shannon (or cosine-sine) decomposition, multi-controlled gates
// by ladders of controlled roots, and isometries.
//
// Matrices on a qubit list q[0..k-1] carry q[j] on bit j of the row and column
// index (q[0] least significant). Results are circuits of nested circuits.

#include <cstdint>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "Core/QuantumCircuit/QCircuit.h"

namespace Vexil3 {

class TwoQubitBasisDecomposer;

enum DecompositionMode : std::int32_t {
    QSD = 2,  // quantum Shannon decomposition
    CSD = 3,  // cosine-sine splits down to one uniformly controlled gate
};

class QSDecomposition {
public:
    // Checks, in order: the mode, repeated qubits, the qubit count against
    // log2 of the rows, the rows a power of two, a square unitary (1e-6).
    // keep_order false reverses the qubit list first.
    QCircuit synthesize_qcircuit(const Eigen::MatrixXcd& matrix, const std::vector<size_t>& qubits,
                                 DecompositionMode mode, bool keep_order);

    DecompositionMode mode = QSD;
    bool keep_qubit_order = true;
    // Serves every 4x4 block; not owned, set before synthesize_qcircuit.
    const TwoQubitBasisDecomposer* two_qubit_decomposer = nullptr;

private:
    QCircuit _decompose(const Eigen::MatrixXcd& u, const std::vector<size_t>& qubits) const;
    QCircuit _two_qubit_leaf(const Eigen::MatrixXcd& u, const std::vector<size_t>& qubits) const;
    // u = diag(l0, l1) [[C, -S], [S, C]] diag(r0, r1); appends the angles.
    void _cosine_sine_decomposition(const Eigen::MatrixXcd& u, Eigen::MatrixXcd& l0, Eigen::MatrixXcd& l1,
                                    std::vector<double>& angles, Eigen::MatrixXcd& r0, Eigen::MatrixXcd& r1) const;
    QCircuit _demultiplex(const std::vector<Eigen::MatrixXcd>& blocks, const std::vector<size_t>& qubits) const;
    QCircuit _qs_demultiplex(const std::vector<Eigen::MatrixXcd>& blocks, const std::vector<size_t>& qubits) const;
    QCircuit _cs_demultiplex(const std::vector<Eigen::MatrixXcd>& blocks, const std::vector<size_t>& qubits) const;
};

// Same shape, every entry finite, and every |a_ij - b_ij| within tolerance.
bool matrices_close(const Eigen::MatrixXcd& a, const Eigen::MatrixXcd& b, double tolerance);

// A U4 gate on `target` carrying the principal k-th root of U, controlled by `control`.
QGate root_matrix(size_t target, size_t control, const Eigen::Matrix2cd& U, int k);

class LinearDepthDecomposition {
public:
    // The gate (on three or more qubits, controls included) as a flat list of
    // one- and two-qubit gates.
    std::vector<QGate> decompose(const QGate& gate) const;

    // U on q.back() controlled by every other qubit of q.
    QCircuit CnU(const std::vector<size_t>& q, const Eigen::Matrix2cd& U, bool dagger) const;
    QCircuit PnU(const std::vector<size_t>& q, const Eigen::Matrix2cd& U, bool dagger) const;
    QCircuit Qn(const std::vector<size_t>& q, const Eigen::Matrix2cd& U, bool dagger) const;
    // RX(pi) on q.back() controlled by every other qubit of q.
    QCircuit CnRx(const std::vector<size_t>& q, const Eigen::Matrix2cd& U) const;
    QCircuit PnRx(const std::vector<size_t>& q, const Eigen::Matrix2cd& U, bool dagger) const;
};

enum IsoScheme : std::int32_t {
    CCD = 0,    // column by column
    KNILL = 1,  // completion to a unitary, then the Shannon decomposition
};

class IsometryDecomposition {
public:
    QCircuit decompose(const Eigen::MatrixXcd& iso, const std::vector<size_t>& qubits, IsoScheme scheme) const;

    QCircuit _knill(const Eigen::MatrixXcd& iso, const std::vector<size_t>& qubits, size_t rows, size_t cols) const;
    // The isometry with orthonormal columns added that span the null space of its adjoint.
    Eigen::MatrixXcd _extend_to_unitary(const Eigen::MatrixXcd& iso, size_t rows, size_t cols) const;
    QCircuit _ccd(const Eigen::MatrixXcd& iso, const std::vector<size_t>& qubits, size_t n, size_t m) const;
    QCircuit _decompose_column(const std::vector<size_t>& q, size_t n, size_t k, Eigen::MatrixXcd& V) const;
    std::vector<Eigen::MatrixXcd> _uc_unitaries(const Eigen::MatrixXcd& V, size_t n, size_t k, size_t s) const;
    Eigen::MatrixXcd _mc_unitary(const Eigen::MatrixXcd& V, size_t k, size_t s) const;
    QCircuit _mc_gate(const Eigen::MatrixXcd& M, const std::vector<size_t>& q, const std::vector<size_t>& candidates,
                      size_t target, const std::string& bits) const;
    // The 2x2 unitary whose row `basis` maps v to |v| |basis>; identity for |v| < 1e-13.
    Eigen::MatrixXcd _unitary(const Eigen::MatrixXcd& v, int basis) const;
    void _update_isometry(const QCircuit& step, const std::vector<size_t>& qubits, Eigen::MatrixXcd& V) const;
};

// The circuit that maps |j> (other qubits in |0>) to column j of `iso`.
QCircuit isometry_decomposition(const Eigen::MatrixXcd& iso, const std::vector<size_t>& qubits, IsoScheme scheme);

}  // namespace Vexil3
