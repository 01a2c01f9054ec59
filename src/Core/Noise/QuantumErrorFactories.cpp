// The usual one-qubit noise channels.

#include <cmath>

#include "Core/Noise/QuantumError.h"

namespace Vexil3 {

using NoiseUtils::FlatMatrix;
using NoiseUtils::operator*;

namespace {

// Pauli matrices, stored row-major.
const FlatMatrix pauli_i{1.0, 0.0, 0.0, 1.0};
const FlatMatrix pauli_x{0.0, 1.0, 1.0, 0.0};
const FlatMatrix pauli_y{0.0, {0.0, -1.0}, {0.0, 1.0}, 0.0};
const FlatMatrix pauli_z{1.0, 0.0, 0.0, -1.0};

FlatMatrix scaled(const FlatMatrix& m, double factor) {
    FlatMatrix result = m;
    for (std::complex<double>& z : result) z *= factor;
    return result;
}

// The flip `letter` (matrix `flip`) with probability p, else nothing.
QuantumError pauli_flip_error(const std::string& letter, const FlatMatrix& flip, double p) {
    QuantumError error(QuantumError::PauliMap{{letter, p}, {"I", 1.0 - p}});
    error.set_karus_matrices({scaled(pauli_i, std::sqrt(1.0 - p)), scaled(flip, std::sqrt(p))});
    return error;
}

// Gives K0 = diag(1, sqrt(1 − γ)) and K1 with sqrt(γ) in row 0, column 1, mapping |1⟩ to |0⟩.
NoiseUtils::KarusList amplitude_damping_matrices(double gamma) {
    return {{1.0, 0.0, 0.0, std::sqrt(1.0 - gamma)}, {0.0, std::sqrt(gamma), 0.0, 0.0}};
}

}  // namespace

QuantumError pauli_x_error(double p) { return pauli_flip_error("X", pauli_x, p); }
QuantumError pauli_y_error(double p) { return pauli_flip_error("Y", pauli_y, p); }
QuantumError pauli_z_error(double p) { return pauli_flip_error("Z", pauli_z, p); }

QuantumError depolarizing_error(double p) {
    const double q = p / 4.0;
    QuantumError error(QuantumError::PauliMap{{"X", q}, {"Y", q}, {"Z", q}, {"I", 1.0 - 3.0 * q}});
    const double flip = std::sqrt(q);
    error.set_karus_matrices({scaled(pauli_i, std::sqrt(1.0 - 3.0 * q)), scaled(pauli_x, flip),
                              scaled(pauli_y, flip), scaled(pauli_z, flip)});
    return error;
}

QuantumError amplitude_damping_error(double gamma) { return QuantumError(amplitude_damping_matrices(gamma)); }

// For example, λ = 0.36 gives sqrt(0.64) = 0.8, so a Z flip with probability 0.1.
QuantumError phase_damping_error(double lambda) { return pauli_z_error((1.0 - std::sqrt(1.0 - lambda)) / 2.0); }

QuantumError decoherence_error(double T1, double T2, double t) {
    // g is the damping probability after time t with relaxation time T1, and p is the Z-flip
    // probability that accounts for the T2 decay left over once the T1 part is removed.
    const double g = 1.0 - std::exp(-t / T1);
    const double e = std::exp(-(t / T2 - t / (2.0 * T1)));
    const double p = (1.0 - e) / 2.0;
    const NoiseUtils::KarusList damping = amplitude_damping_matrices(g);
    const FlatMatrix b0 = scaled(pauli_i, std::sqrt(1.0 - p));
    const FlatMatrix b1 = scaled(pauli_z, std::sqrt(p));
    // Dephasing first, then damping; proportional operators are kept apart.
    return QuantumError({damping[0] * b0, damping[0] * b1, damping[1] * b0, damping[1] * b1});
}

}  // namespace Vexil3
