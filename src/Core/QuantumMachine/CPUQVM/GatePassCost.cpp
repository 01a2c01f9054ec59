#include "GatePassCost.h"

#include <algorithm>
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
    1.25,  // Reject
    0.65,  // CNOT
    0.4,   // CZ
    0.65,  // SWAP
    0.8,   // CU
    0.45,  // CP
    0.7,   // ISWAP
    0.7,   // SQISWAP
    1.25,  // General
};

// Indexed by the qubit count of a general matrix gate.
constexpr std::array<double, 6> kDensePasses = {0.0, 1.15, 1.25, 1.9, 3.55, 7.3};

// Blocks run as sweeps (SelectedKernels.h): a diagonal, with and without
// qubits inside a cache line, and a 2 x 2 or 4 x 4 matrix on one or two
// qubits chosen by the others, every qubit above the cache lines.
constexpr double kSweptDiagonalPasses = 0.8;
constexpr double kSweptDiagonalInLinesPasses = 1.4;
constexpr std::array<double, 3> kSweptChangedPasses = {0.0, 1.2, 2.0};  // by the qubits changed

// Whether the gate's matrix is diagonal, under any controls.
bool is_diagonal_gate(const QGate& gate) {
    switch (gate.target_qubits().size()) {
        case 1:
            switch (kernel_for(one_qubit_kernels, gate.gate_type())) {
                case OneQubitKernel::Nothing: case OneQubitKernel::Z: case OneQubitKernel::RZ:
                case OneQubitKernel::U1: case OneQubitKernel::S: case OneQubitKernel::P: return true;
                default: return false;
            }
        case 2:
            switch (kernel_for(two_qubit_kernels, gate.gate_type())) {
                case TwoQubitKernel::CZ: case TwoQubitKernel::CP: return true;
                default: return false;
            }
        default: return false;
    }
}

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

double block_passes(const std::vector<QGate>& gates, const std::vector<std::size_t>& qubits,
                    std::size_t first_selecting_qubit) {
    const double dense = dense_gate_passes(qubits.size());
    const bool above_lines =
        std::all_of(qubits.begin(), qubits.end(), [&](std::size_t q) { return q >= first_selecting_qubit; });
    std::vector<std::size_t> changed;
    for (const QGate& gate : gates) {
        if (is_diagonal_gate(gate)) continue;
        for (std::size_t q : gate.target_qubits())
            if (std::find(changed.begin(), changed.end(), q) == changed.end()) changed.push_back(q);
    }
    if (changed.empty()) return std::min(dense, above_lines ? kSweptDiagonalPasses : kSweptDiagonalInLinesPasses);
    if (changed.size() < kSweptChangedPasses.size() && above_lines)
        return std::min(dense, kSweptChangedPasses[changed.size()]);
    return dense;
}

}  // namespace Vexil3::Kernels
