#include "GatePassCost.h"

#include <array>
#include <cmath>

#include "GateKernelTables.h"

namespace Vexil3::Kernels {

namespace {

// Indexed by OneQubitKernel; a refused kind is counted as a general gate.
constexpr std::array<double, 11> kOneQubitPasses = {
    1.1,   // Reject
    0.0,   // Nothing
    0.9,   // X
    1.1,   // Y
    0.5,   // Z
    1.0,   // RZ
    1.0,   // H
    0.55,  // U1
    0.5,   // S
    0.55,  // P
    1.1,   // General
};

// Indexed by TwoQubitKernel; a refused kind is counted as a general gate.
constexpr std::array<double, 9> kTwoQubitPasses = {
    2.8,   // Reject
    0.6,   // CNOT
    0.3,   // CZ
    0.55,  // SWAP
    0.65,  // CU
    0.3,   // CP
    0.7,   // ISWAP
    0.7,   // SQISWAP
    2.8,   // General
};

// Indexed by the qubit count of a general matrix gate.
constexpr std::array<double, 6> kDensePasses = {0.0, 1.1, 2.8, 3.0, 5.9, 12.0};

// Every control halves the amplitudes a kernel touches, less what the
// skipping costs.
constexpr double kPerControl = 0.55;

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
