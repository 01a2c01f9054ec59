// The one translation unit that instantiates QStateCPU<double> and
// QStateCPU<float>; the members live in the .inl files by family.

#include "QStateCPUState.inl"
#include "QStateCPUGates.inl"
#include "QStateCPUMultiTarget.inl"
#include "QStateCPUBlocks.inl"
#include "QStateCPUMeasure.inl"

namespace Vexil3 {

template class QStateCPU<double>;
template class QStateCPU<float>;

}  // namespace Vexil3
