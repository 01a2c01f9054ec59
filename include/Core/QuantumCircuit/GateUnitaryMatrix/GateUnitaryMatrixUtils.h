#pragma once
// Controlled layouts and the multi-controlled expansion of gate matrices.

#include <string>
#include <vector>

#include <Eigen/Core>

namespace Vexil3::GateUnitaryMatrixUtils {

// U in rows and columns 2 and 3 of a 4 x 4 identity (control on the high bit).
Eigen::Matrix4cd get_controlled_unitary(const Eigen::Matrix2cd& U);
// The same with the two qubits exchanged (control on the low bit).
Eigen::Matrix4cd get_inverse_controlled_unitary(const Eigen::Matrix2cd& U);

// The unitary over controls and targets (sorted ascending, highest qubit the
// most significant bit) acting as U on the targets where every control is 1.
// Bit j of U's index is the j-th lowest target. Refuses a U that is not
// square or not of side 2^targets, repeated or shared qubits, and a result
// too large for memory.
Eigen::MatrixXcd get_multi_controlled_unitary(const Eigen::MatrixXcd& U, const std::vector<size_t>& controls,
                                              const std::vector<size_t>& targets);

// Checks that `targets` and `controls` are distinct and disjoint, few enough
// that the expanded matrix fits memory, and that U is square of side 2^targets; reports under `function`.
void check_expansion(const Eigen::MatrixXcd& U, const std::vector<size_t>& controls,
                     const std::vector<size_t>& targets, const char* function);

// Refuses a qubit listed twice among `controls` and `targets`, naming it.
void check_distinct_qubits(const std::vector<size_t>& controls, const std::vector<size_t>& targets,
                           const char* function);

// U, whose bit j stands for qubits_by_bit[j], rewritten so that bit j stands
// for the j-th lowest of those qubits.
Eigen::MatrixXcd to_ascending_qubit_order(const Eigen::MatrixXcd& U, const std::vector<size_t>& qubits_by_bit);

}  // namespace Vexil3::GateUnitaryMatrixUtils

// Every filling of the '0' positions of `pattern` with '0' or '1', in
// ascending binary order; '1' positions stay fixed.
std::vector<std::string> generateBinarySeries(const std::string& pattern);
void generateCombinations(const std::string& text, const std::vector<int>& positions, int depth,
                          std::vector<std::string>& out);
