#include "GatePassCost.h"

#include <array>
#include <cmath>

#include "GateKernelTables.h"

namespace Vexil3::Kernels {

namespace {

// Indexed by OneQubitKernel; a refused kind is counted as a general gate.
constexpr std::array<double, 11> kOneQubitPasses = {
    1.15,  // Reject
    0.0,   // Nothing
    0.9,   // X
    1.05,  // Y
    0.6,   // Z
    1.0,   // RZ
    1.0,   // H
    0.6,   // U1
    0.6,   // S
    0.65,  // P
    1.15,  // General
};

// Indexed by TwoQubitKernel; a refused kind is counted as a general gate.
constexpr std::array<double, 9> kTwoQubitPasses = {
    2.5,   // Reject
    0.65,  // CNOT
    0.4,   // CZ
    0.65,  // SWAP
    0.8,   // CU
    0.45,  // CP
    0.7,   // ISWAP
    0.7,   // SQISWAP
    2.5,   // General
};

// Indexed by the qubit count of a general matrix gate.
constexpr std::array<double, 6> kDensePasses = {0.0, 1.15, 2.5, 2.6, 5.0, 10.0};

// Every control halves the amplitudes a kernel touches, less what the
// skipping costs.
constexpr double kPerControl = 0.6;

}  // namespace

double dense_gate_passes(std::size_t qubits) {
    if (qubits < kDensePasses.size()) return kDensePasses[qubits];
    // Beyond the table the work grows with the matrix rows per amplitude.
    return kDensePasses.back() * double(std::size_t{1} << (qubits - kDensePasses.size() + 1));
}

double gate_passes(const QGate& gate) {
    const std::size_t targets = gate.target_qubits().size();
    double passes = dense_gate_passes(targets);
    if (targets == 1)
        passes = kOneQubitPasses[std::size_t(kernel_for(one_qubit_kernels, gate.gate_type()))];
    else if (targets == 2)
        passes = kTwoQubitPasses[std::size_t(kernel_for(two_qubit_kernels, gate.gate_type()))];
    return passes * std::pow(kPerControl, double(gate.control_qubits().size()));
}

}  // namespace Vexil3::Kernels
