/*
 * Records a measurement of one qubit into one classical bit, written as one IR line, and checks
 * whether a table can serve as a two-outcome readout matrix.
 */
#include "Core/QuantumCircuit/QMeasure.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace Vexil3 {

QMeasure::QMeasure(Qubit qubit, CBit cbit) : m_qubit(qubit.index), m_cbit(cbit) { m_kind = kMeasureTag; }

std::string QMeasure::ir_str(size_t& max_qubit, size_t& max_cbit) const {
    // Raises the caller's running maxima and never lowers them.
    max_qubit = std::max(max_qubit, m_qubit);
    max_cbit = std::max(max_cbit, m_cbit.index);
    return fmt::format("MEASURE q[{}],c[{}]\n", m_qubit, m_cbit.index);
}

bool is_read_out_matrix(const std::vector<std::vector<double>>& probs, double tolerance) {
    const auto is_probability = [](double p) { return std::isfinite(p) && p >= 0.0 && p <= 1.0; };
    const auto is_row = [&](const std::vector<double>& row) {
        return row.size() == 2 && std::all_of(row.begin(), row.end(), is_probability) &&
               std::abs(row[0] + row[1] - 1.0) < tolerance;
    };
    // Example: {{0.9, 0.1}, {0.2, 0.8}} passes; each row must hold two entries in [0, 1] that sum
    // to 1 within tolerance.
    return probs.size() == 2 && std::all_of(probs.begin(), probs.end(), is_row);
}

}  // namespace Vexil3
