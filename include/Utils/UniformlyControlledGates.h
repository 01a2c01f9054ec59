#pragma once
// Uniformly controlled rotations, diagonal gates and uniformly controlled
// single-qubit gates as circuits of one-qubit gates and CNOTs.
//
// Conventions: with k controls, entry x of an angle or gate list applies when
// the controls, read with controls[0] as the least significant bit, hold x.
// Entry j of a diagonal on qubits q[0..n-1] belongs to the basis state whose
// bit b is the value of q[b].

#include <complex>
#include <vector>

#include <Eigen/Core>

#include "Core/QuantumCircuit/QCircuit.h"

namespace Vexil3 {

// The Gray code g(i) = i ^ (i >> 1) for i = 0 .. 2^n - 1; std::length_error
// for n >= 31 or n < 0.
std::vector<int> _gray_code(int n);

// (-1)^popcount(a & g(b)).
int _matrix_M_entry(int a, int b);

// theta_i = sum_j alpha_j (-1)^popcount(g(i) & j) / 2^p, m = 2^p entries.
std::vector<double> _compute_theta(std::vector<double> alpha);

// RZ(angles[x]) (resp. RY) on `target` for control value x: rotations
// interleaved with exactly 2^k CNOTs, rotations of |theta| <= 1e-13 left out.
// The angle list must hold 2^k entries.
QCircuit ucrz_decomposition(std::vector<size_t> controls, size_t target, std::vector<double> angles);
QCircuit ucry_decomposition(std::vector<size_t> controls, size_t target, std::vector<double> angles);

// The same rotation as X layers around a multi-controlled RY, one per angle;
// angle i applies when the controls, lowest qubit least significant, hold i.
QCircuit ucry_circuit(std::vector<size_t> controls, size_t target, std::vector<double> angles);

// The diagonal unitary, up to a global phase, as nested uniformly controlled
// RZ circuits. Throws "diag size must be 2^k" unless the size is a power of
// two (an empty diagonal included), refuses a qubit list shorter than log2 of
// the size, and reports "val error" for an entry off the unit circle.
QCircuit diagonal_decomposition(std::vector<size_t> qubits, std::vector<std::complex<double>> diagonal);

// The uniformly controlled gate `gates` on `target`: 2^k U4 gates separated
// by CNOTs, then (unless up_to_diagonal) the diagonal on [target, controls...].
QCircuit uc_decomposition(std::vector<size_t> controls, size_t target, const std::vector<Eigen::MatrixXcd>& gates,
                          bool up_to_diagonal);

// Demultiplexes the uniformly controlled gate into one-qubit gates and the
// diagonal over [target, controls...] that restores it.
void _dec_uc_sqg(const std::vector<Eigen::MatrixXcd>& gates, std::vector<Eigen::MatrixXcd>& single_qubit_gates,
                 Eigen::VectorXcd& diagonal);

}  // namespace Vexil3
