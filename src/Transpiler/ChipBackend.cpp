/*
 * Gives ChipBackend a defaulted destructor defined out of line.
 */
#include "Transpiler/ChipBackend.h"

namespace Vexil3 {

ChipBackend::~ChipBackend() = default;

}  // namespace Vexil3
