/*
 * Helpers that take the adjoint of a flat row-major matrix in place, either the whole matrix or
 * one 2 x 2 block named by four indices, and that check its entry count.
 */
#include "Core/QuantumMachine/CPUQVM/MatrixAdjust.h"

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "Utils/ErrorReport.h"

namespace Vexil3::Kernels {

void conjugate_entries(FlatMatrix& m, std::initializer_list<std::size_t> indices) {
    for (const std::size_t k : indices) m[k] = std::conj(m[k]);
}

void adjoint_block(FlatMatrix& m, std::size_t i00, std::size_t i01, std::size_t i10, std::size_t i11) {
    // Swapping the off-diagonal pair and then conjugating all four entries gives the block's
    // conjugate transpose.
    std::swap(m[i01], m[i10]);
    conjugate_entries(m, {i00, i01, i10, i11});
}

void adjoint_in_place(FlatMatrix& m, std::size_t d) {
    for (std::size_t r = 0; r < d; ++r) {
        // Only pairs above the diagonal are swapped, so that each pair moves once.
        for (std::size_t c = r + 1; c < d; ++c) std::swap(m[r * d + c], m[c * d + r]);
    }
    for (std::size_t k = 0; k < d * d; ++k) m[k] = std::conj(m[k]);
}

std::size_t matrix_side(std::size_t entries) {
    // The root is truncated: 16 entries give 4, and a count that is not a square gives its floor.
    return static_cast<std::size_t>(std::sqrt(static_cast<double>(entries)));
}

void require_matrix_entries(const FlatMatrix& m, std::size_t entries, bool exact, const char* function) {
    // When exact is false, a matrix with more entries than expected is accepted.
    if (m.size() == entries || (!exact && m.size() > entries)) return;
    VEXIL3_REPORT_ERROR(function, fmt::format("matrix has {} entries, {} expected.", m.size(), entries));
}

}  // namespace Vexil3::Kernels
