#include "Core/QuantumCircuit/QMeasure.h"

namespace Vexil3 {

QMeasure::QMeasure(Qubit qubit, CBit cbit) : m_qubit(qubit.index), m_cbit(cbit) { m_kind = kMeasureTag; }

}  // namespace Vexil3
