#pragma once
// Translation of every gate of a DAG into the 26 kinds that the unrolling
// and synthesis steps accept.

#include "Transpiler/DAGQCircuit.h"

namespace Vexil3 {

// Replaces the DAG's nodes by their translations into CU, CZ, CP, ORACLE,
// CNOT, TOFFOLI, H, I, RX, RY, RZ, U1, U2, U3, U4, X, X1, Y, Y1, Z, Z1, S, P,
// T, Measure and BARRIER, in circuit order, indices from 0 and no edges. A
// translated gate keeps its source's controls (with a phase gate on the
// controls wherever the chain is exact only up to a phase) and dagger.
// Ten worker threads from 2001 gates on. A failure leaves the DAG unchanged.
void pre_handle(DAGQCircuit& dag);

}  // namespace Vexil3
