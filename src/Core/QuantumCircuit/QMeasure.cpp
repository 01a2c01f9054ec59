#include "Core/QuantumCircuit/QMeasure.h"

#include <algorithm>

#include <fmt/format.h>

namespace Vexil3 {

QMeasure::QMeasure(Qubit qubit, CBit cbit) : m_qubit(qubit.index), m_cbit(cbit) { m_kind = kMeasureTag; }

std::string QMeasure::ir_str(size_t& max_qubit, size_t& max_cbit) const {
    max_qubit = std::max(max_qubit, m_qubit);
    max_cbit = std::max(max_cbit, m_cbit.index);
    return fmt::format("MEASURE q[{}],c[{}]\n", m_qubit, m_cbit.index);
}

}  // namespace Vexil3
