#pragma once
// Building blocks of the noise code: probability checks, products of flat
// matrices, combination and clean-up of Kraus lists and of Pauli-string maps.
//
// A flat matrix holds a square d x d matrix row by row (element (r, c) at
// index r*d + c). Comparisons use the tolerance `eps`. Every failure is a
// std::runtime_error without a report line.

#include <complex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/QuantumCircuit/GateType.h"

namespace Vexil3::NoiseUtils {

using FlatMatrix = std::vector<std::complex<double>>;
using KarusList = std::vector<FlatMatrix>;
using PauliMap = std::unordered_map<std::string, double>;

inline constexpr double eps = 1.1920928955078125e-07;  // 2^-23

// Throws when the entries do not sum to 1 within eps (an empty list sums to 0).
void assert_probs_equal_to_one(const std::vector<double>& probs);

// Same size and every element equal within eps, real and imaginary parts apart.
bool matrix_equal(const FlatMatrix& a, const FlatMatrix& b);

// v becomes its distinct values in ascending order.
void unique_vector(std::vector<size_t>& v);

// Replaces the list by an equivalent one: zero operators dropped, operators
// that differ by a positive factor merged into one. Always returns true.
bool optimize_karus_matrices(KarusList& list);

// Every pair of strings concatenated (a's first) with the product of weights.
PauliMap tensor_map(const PauliMap& a, const PauliMap& b);

// The Kronecker product a (x) b; a takes the high half of the index.
FlatMatrix tensor(const FlatMatrix& a, const FlatMatrix& b);

// tensor(x, y) for x of a, y of b (2 x 2 operators only), cleaned up.
KarusList get_tensor_matrices(const KarusList& a, const KarusList& b);

// 2 for a list of 4 x 4 operators, 1 otherwise.
size_t get_karus_error_qubit_num(const KarusList& list);

// p[i] * q[j] for every i, j, both lists summing to 1 and of equal size.
std::vector<double> get_tensor_probs(const std::vector<double>& p, const std::vector<double>& q);

// The matrix product a * b (b read with a's side): b acts first.
FlatMatrix operator*(const FlatMatrix& a, const FlatMatrix& b);

// x * y for x of a, y of b, cleaned up; an empty side gives the other as is.
KarusList get_compose_karus_matrices(const KarusList& a, const KarusList& b);

// RX, RY, RZ and CP.
bool is_rotation_gate(GateType t);

}  // namespace Vexil3::NoiseUtils
