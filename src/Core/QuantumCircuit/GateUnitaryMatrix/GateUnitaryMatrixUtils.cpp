/*
 * Builds dense unitaries for controlled gates: fixed 4x4 controlled forms, a general
 * multi-controlled expansion, and a reordering of a matrix's basis bits into ascending qubit
 * order. The expansion first validates its inputs through check_expansion. It then ranks each
 * qubit among all the sorted qubits with positions_in, and uses deposit_bits to scatter
 * basis-state bits onto those ranks. U's entries are copied into an identity matrix at the
 * scattered indices. to_ascending_qubit_order uses the same two helpers to permute rows and
 * columns, and a separate pair of functions enumerates binary strings by filling each '0' of a
 * pattern with both digits.
 */
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "Utils/ErrorReport.h"
#include "Utils/MemoryLimit.h"

namespace Vexil3::GateUnitaryMatrixUtils {

// Basis index bit 1 acts as the control and bit 0 as the target. U fills rows and columns 2 and 3,
// the states with bit 1 set, so U = X gives a CNOT controlled by bit 1.
Eigen::Matrix4cd get_controlled_unitary(const Eigen::Matrix2cd& U) {
    Eigen::Matrix4cd m = Eigen::Matrix4cd::Identity();
    m.bottomRightCorner<2, 2>() = U;
    return m;
}

// Roles are swapped from get_controlled_unitary. U acts on states 1 and 3, where bit 0 (the
// control) is set, and U's own row and column index selects bit 1.
Eigen::Matrix4cd get_inverse_controlled_unitary(const Eigen::Matrix2cd& U) {
    Eigen::Matrix4cd m = Eigen::Matrix4cd::Identity();
    m(1, 1) = U(0, 0);
    m(1, 3) = U(0, 1);
    m(3, 1) = U(1, 0);
    m(3, 3) = U(1, 1);
    return m;
}

// The combined qubit count is size-checked before 1 << targets.size() forms the expected side; two
// targets, for example, need a 4x4 U.
void check_expansion(const Eigen::MatrixXcd& U, const std::vector<size_t>& controls,
                     const std::vector<size_t>& targets, const char* function) {
    if (U.rows() != U.cols()) VEXIL3_REPORT_ERROR(function, "matrix U not square");

    check_dense_qubits(function, controls.size() + targets.size(), 2, sizeof(std::complex<double>));
    if (U.rows() != (Eigen::Index{1} << targets.size()))
        VEXIL3_REPORT_ERROR(function, fmt::format("matrix U of side {} does not act on {} target qubit(s)", U.rows(),
                                                  targets.size()));

    check_distinct_qubits(controls, targets, function);
}

void check_distinct_qubits(const std::vector<size_t>& controls, const std::vector<size_t>& targets,
                           const char* function) {
    std::vector<size_t> all = controls;
    all.insert(all.end(), targets.begin(), targets.end());
    std::sort(all.begin(), all.end());
    // After sorting, adjacent_find returns the smallest repeated qubit, and only that one is
    // reported. It counts as shared when it appears in both lists, even if it is also repeated
    // inside one of them. Empty lists never report.
    const auto repeated = std::adjacent_find(all.begin(), all.end());
    if (repeated == all.end()) return;
    const bool shared = std::count(controls.begin(), controls.end(), *repeated) &&
                        std::count(targets.begin(), targets.end(), *repeated);
    VEXIL3_REPORT_ERROR(function, shared ? fmt::format("qubit {} is both a control and a target", *repeated)
                                         : fmt::format("qubit {} is listed twice", *repeated));
}

namespace {

// Position of each qubit of `qubits` within `sorted` (which holds them all).
std::vector<unsigned> positions_in(const std::vector<size_t>& qubits, const std::vector<size_t>& sorted) {
    std::vector<unsigned> positions;
    positions.reserve(qubits.size());
    // lower_bound yields the rank because sorted is ascending and holds q. For example, qubits {5,
    // 2} within {2, 5, 7} give {1, 0}.
    for (size_t q : qubits)
        positions.push_back(static_cast<unsigned>(std::lower_bound(sorted.begin(), sorted.end(), q) - sorted.begin()));
    return positions;
}

// Spreads bit j of `value` onto bit positions[j].
std::uint64_t deposit_bits(std::uint64_t value, const std::vector<unsigned>& positions) {
    std::uint64_t out = 0;
    // Bits of value above positions.size() are dropped. For example, 0b11 with positions {0, 2}
    // gives 0b101, and an all-ones value gives a mask with exactly the listed positions set.
    for (size_t j = 0; j < positions.size(); ++j) out |= ((value >> j) & 1u) << positions[j];
    return out;
}

}  // namespace

Eigen::MatrixXcd get_multi_controlled_unitary(const Eigen::MatrixXcd& U, const std::vector<size_t>& controls,
                                              const std::vector<size_t>& targets) {
    check_expansion(U, controls, targets, "get_multi_controlled_unitary");
    // Without controls, U is returned exactly as given, with no reordering of its targets.
    if (controls.empty()) return U;

    std::vector<size_t> all = controls;
    all.insert(all.end(), targets.begin(), targets.end());
    std::sort(all.begin(), all.end());
    std::vector<size_t> sorted_targets = targets;
    std::sort(sorted_targets.begin(), sorted_targets.end());

    // The basis states where every control is 1, in ascending order; U's
    // bit j is the j-th lowest target.
    const std::uint64_t control_mask = deposit_bits(~std::uint64_t{0}, positions_in(controls, all));
    const std::vector<unsigned> target_positions = positions_in(sorted_targets, all);
    const Eigen::Index block = U.rows();
    std::vector<Eigen::Index> index(static_cast<size_t>(block));
    for (Eigen::Index k = 0; k < block; ++k)
        index[k] = static_cast<Eigen::Index>(control_mask | deposit_bits(static_cast<std::uint64_t>(k), target_positions));

    const Eigen::Index dimension = Eigen::Index{1} << all.size();
    // Starting from the identity leaves every state with some control at 0 unchanged. In the
    // example above, U fills rows and columns 2, 3, 6 and 7 of an 8x8 matrix.
    Eigen::MatrixXcd R = Eigen::MatrixXcd::Identity(dimension, dimension);
    for (Eigen::Index col = 0; col < block; ++col)
        for (Eigen::Index row = 0; row < block; ++row) R(index[row], index[col]) = U(row, col);
    return R;
}

// Bit j of U's basis index belongs to qubits_by_bit[j] and moves to the bit at that qubit's rank.
// For example, {4, 1} gives destination {1, 0}, so states 1 and 2 swap while 0 and 3 stay. R
// starts uninitialized, so every entry is written only when index is a permutation, which needs
// distinct qubits and a side of 2 to the number of qubits.
Eigen::MatrixXcd to_ascending_qubit_order(const Eigen::MatrixXcd& U, const std::vector<size_t>& qubits_by_bit) {
    std::vector<size_t> sorted = qubits_by_bit;
    std::sort(sorted.begin(), sorted.end());
    const std::vector<unsigned> destination = positions_in(qubits_by_bit, sorted);

    const Eigen::Index side = U.rows();
    std::vector<Eigen::Index> index(static_cast<size_t>(side));
    for (Eigen::Index k = 0; k < side; ++k)
        index[k] = static_cast<Eigen::Index>(deposit_bits(static_cast<std::uint64_t>(k), destination));

    Eigen::MatrixXcd R(side, side);
    for (Eigen::Index col = 0; col < side; ++col)
        for (Eigen::Index row = 0; row < side; ++row) R(index[row], index[col]) = U(row, col);
    return R;
}

}  // namespace Vexil3::GateUnitaryMatrixUtils

// Each '0' in pattern is an open slot, and the result holds 2^n strings for n slots, with other
// characters kept. For example, "010" gives "010", "011", "110", "111". With no '0', the pattern
// alone is returned.
std::vector<std::string> generateBinarySeries(const std::string& pattern) {
    std::vector<int> positions;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] == '0') positions.push_back(static_cast<int>(i));
    std::vector<std::string> out;
    generateCombinations(pattern, positions, 0, out);
    return out;
}

void generateCombinations(const std::string& text, const std::vector<int>& positions, int depth,
                          std::vector<std::string>& out) {
    // Once depth passes the last slot, text is complete. The '0' branch runs before the '1'
    // branch, so the earliest slot varies slowest.
    if (depth == static_cast<int>(positions.size())) {
        out.push_back(text);
        return;
    }
    std::string filled = text;
    filled[positions[depth]] = '0';
    generateCombinations(filled, positions, depth + 1, out);
    filled[positions[depth]] = '1';
    generateCombinations(filled, positions, depth + 1, out);
}
