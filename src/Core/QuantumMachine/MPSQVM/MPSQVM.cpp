/*
 * Runs a program through run_program with the given shots and noise model.
 */
#include "Core/QuantumMachine/MPSQVM/MPSQVM.h"

namespace Vexil3 {

void MPSQVM::run(QProg prog, size_t shots, NoiseModel model) { run_program(prog, shots, model); }

}  // namespace Vexil3
