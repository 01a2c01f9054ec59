/*
 * Builds circuits for uniformly controlled rotations, diagonal unitaries and uniformly controlled
 * single-qubit gates. A rotation by 2^k angles becomes a chain of single-target rotations by the
 * angles _compute_theta derives, each followed by a CNOT whose control is the one bit that changes
 * between neighbouring Gray codes. diagonal_decomposition peels a diagonal into such RZ chains one
 * qubit at a time. uc_decomposition splits the 2×2 gates through _dec_uc_sqg, and the leftover
 * phases form a diagonal that is appended unless up_to_diagonal is set.
 */
#include "Utils/UniformlyControlledGates.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>

#include <Eigen/Dense>
#include <fmt/format.h>

#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "Utils/ErrorReport.h"
#include "Utils/Utils.h"

namespace Vexil3 {
namespace {

// Rotations below this are rounding noise; leaving out a larger one would
// change the gate by more than rounding.
constexpr double kRotationCutoff = 1e-13;
// 2^30 entries is the largest Gray-code list an int index can hold.
constexpr size_t kMaxControls = 30;

// Gray code of i: neighbours g(i) and g(i+1) differ in exactly one bit, e.g. g(2)=3, g(3)=2.
unsigned gray(unsigned i) { return i ^ (i >> 1); }

double arg(std::complex<double> z) { return std::atan2(z.imag(), z.real()); }

QGate make_gate(GateType type, std::vector<size_t> targets, std::vector<double> parameters) {
    return QGateImplementation::getInstance().implement(type, targets, {}, parameters);
}

QGate make_cnot(size_t control, size_t target) { return make_gate(CNOT, {control, target}, {}); }

void check_control_count(size_t controls) {
    if (controls > kMaxControls) throw std::length_error(fmt::format("{} controls make the Gray code too long", controls));
}

void check_angle_count(size_t controls, size_t angles) {
    check_control_count(controls);
    const size_t expected = size_t{1} << controls;
    if (angles != expected)
        throw std::runtime_error(fmt::format("need {} angles for {} controls, got {}", expected, controls, angles));
}

// RY or RZ by angles[x] for control value x: rotation j sees the target frame
// flipped by g(j), so it carries the Walsh-Gray transform theta_j.
QCircuit uniformly_controlled_rotation(GateType rotation, const std::vector<size_t>& controls, size_t target,
                                       const std::vector<double>& angles) {
    check_angle_count(controls.size(), angles.size());
    QCircuit circuit;
    if (controls.empty()) {
        if (std::abs(angles[0]) > kRotationCutoff) circuit.append_gate(make_gate(rotation, {target}, {angles[0]}));
        return circuit;
    }
    const std::vector<double> theta = _compute_theta(angles);
    const unsigned count = static_cast<unsigned>(angles.size());
    for (unsigned j = 0; j < count; ++j) {
        // A negligible theta drops only the rotation. The CNOT after it still runs, so the target
        // frame stays in step.
        if (std::abs(theta[j]) > kRotationCutoff) circuit.append_gate(make_gate(rotation, {target}, {theta[j]}));
        // With four angles the CNOTs use controls 0, 1, 0, 1, since g(0..3) = 0, 1, 3, 2 and the
        // closing step back to g(0) flips bit 1. Each control thus acts twice.
        const unsigned changed = gray(j) ^ gray((j + 1) % count);
        circuit.append_gate(make_cnot(controls[std::countr_zero(changed)], target));
    }
    return circuit;
}

std::complex<double> unit_phase(double angle) { return std::polar(1.0, angle); }

// One demultiplexing step: (a, b) = (r^H w d v, r w d^H v) with d = diag(sqrt(i), sqrt(-i)).
struct Demultiplexed {
    Eigen::Matrix2cd v, w, r;
};

Demultiplexed demultiplex_pair(const Eigen::Matrix2cd& a, const Eigen::Matrix2cd& b) {
    const double pi = std::numbers::pi;
    // r is a diagonal of unit phases built from the arguments of det(x) and of x11 divided by
    // sqrt(det). The eigen-decomposition of r x r gives w and the eigenvalues whose square roots
    // form d.
    const Eigen::Matrix2cd x = a * b.adjoint();
    const std::complex<double> det = x.determinant();
    const std::complex<double> x11 = x(0, 0) / std::sqrt(det);
    const double phi = arg(det);
    Eigen::Matrix2cd r = Eigen::Matrix2cd::Zero();
    r(0, 0) = unit_phase((pi / 2 - phi / 2 - arg(x11)) / 2);
    r(1, 1) = unit_phase((pi / 2 - phi / 2 + arg(x11) + pi) / 2);

    Eigen::ComplexEigenSolver<Eigen::Matrix2cd> solver(r * x * r, true);
    Eigen::Vector2cd lambda = solver.eigenvalues();
    Eigen::Matrix2cd w = solver.eigenvectors();
    // An eigenvalue within 1e-9 of -i is moved to the second slot, and its eigenvector moves with
    // it. The first square root then belongs to the other eigenvalue.
    if (std::hypot(lambda(0).real(), lambda(0).imag() + 1) < 1e-9) {
        std::swap(lambda(0), lambda(1));
        w.col(0).swap(w.col(1));
    }
    const Eigen::Matrix2cd d = lambda.cwiseSqrt().asDiagonal();
    return {d * w.adjoint() * r.adjoint() * b, w, r};
}

}  // namespace

std::vector<int> _gray_code(int n) {
    if (n < 0) throw std::length_error("negative Gray code width");
    check_control_count(static_cast<size_t>(n));
    std::vector<int> code(size_t{1} << n);
    for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<int>(gray(static_cast<unsigned>(i)));
    return code;
}

int _matrix_M_entry(int a, int b) {
    // The entry is -1 raised to the number of bits shared by a and g(b), so a=1, b=1 gives -1.
    // _compute_theta's sign for theta i and alpha j equals this entry with a=j, b=i.
    return std::popcount(static_cast<unsigned>(a) & gray(static_cast<unsigned>(b))) % 2 == 0 ? 1 : -1;
}

std::vector<double> _compute_theta(std::vector<double> alpha) {
    const size_t m = alpha.size();
    std::vector<double> theta(m, 0.0);
    if (m == 0) return theta;
    const double scale = std::ldexp(1.0, static_cast<int>(std::log2(static_cast<double>(m))));
    for (size_t i = 0; i < m; ++i) {
        double sum = 0.0;
        for (size_t j = 0; j < m; ++j) {
            const double sign = std::popcount(gray(static_cast<unsigned>(i)) & static_cast<unsigned>(j)) % 2 ? -1.0 : 1.0;
            sum = std::fma(alpha[j], sign, sum);
        }
        theta[i] = sum / scale;
    }
    return theta;
}

QCircuit ucrz_decomposition(std::vector<size_t> controls, size_t target, std::vector<double> angles) {
    return uniformly_controlled_rotation(RZ, controls, target, angles);
}

QCircuit ucry_decomposition(std::vector<size_t> controls, size_t target, std::vector<double> angles) {
    return uniformly_controlled_rotation(RY, controls, target, angles);
}

QCircuit ucry_circuit(std::vector<size_t> controls, size_t target, std::vector<double> angles) {
    check_angle_count(controls.size(), angles.size());
    // Controls are sorted high to low, so digits[j] of the k-bit binary of i, written most
    // significant first, sets controls[j]. The largest qubit carries the top bit.
    std::sort(controls.begin(), controls.end(), std::greater<>());
    const size_t k = controls.size();
    QCircuit result;
    for (size_t i = 0; i < angles.size(); ++i) {
        const std::string digits = Utils::convert_uinteger_to_binary(i, k);
        QCircuit flips;
        for (size_t j = 0; j < k; ++j)
            if (digits[j] == '0') flips.append_gate(make_gate(X, {controls[j]}, {}));
        result.append_circuit(flips);
        result.append_gate(make_gate(RY, {target}, {angles[i]}).control(controls));
        result.append_circuit(flips);
    }
    return result;
}

QCircuit diagonal_decomposition(std::vector<size_t> qubits, std::vector<std::complex<double>> diagonal) {
    const size_t size = diagonal.size();
    if (size == 0 || !std::has_single_bit(size)) throw std::runtime_error("diag size must be 2^k");
    const int n = std::countr_zero(size);
    if (qubits.size() < static_cast<size_t>(n))
        throw std::runtime_error(fmt::format("diag of size {} needs {} qubits, got {}", size, n, qubits.size()));

    std::vector<double> phases;
    phases.reserve(size);
    for (const std::complex<double>& z : diagonal) {
        if (std::abs(std::hypot(z.real(), z.imag()) - 1.0) > 1e-10) VEXIL3_REPORT_ERROR("diagonal_decomposition", "val error");
        phases.push_back(arg(z));
    }

    QCircuit result;
    for (size_t m = size; m > 1; m /= 2) {
        std::vector<double> angles(m / 2);
        for (size_t i = 0; i < m / 2; ++i) {
            // Each pair gives a rotation angle (the phase difference) and a mean phase written
            // back at index i, which no later pair still reads. For (1, i): angle π/2, mean π/4.
            angles[i] = phases[2 * i + 1] - phases[2 * i];
            phases[i] = (phases[2 * i] + phases[2 * i + 1]) / 2;
        }
        // t = n - log2(m) walks qubits[0], qubits[1], ... as m halves. Each chain is controlled by
        // qubits[t+1] through qubits[n-1], so the last round, m = 2, has no controls.
        const size_t t = static_cast<size_t>(n - std::countr_zero(m));
        const std::vector<size_t> controls(qubits.begin() + t + 1, qubits.begin() + n);
        result.append_circuit(ucrz_decomposition(controls, qubits[t], angles));
    }
    return result;
}

void _dec_uc_sqg(const std::vector<Eigen::MatrixXcd>& gates, std::vector<Eigen::MatrixXcd>& single_qubit_gates,
                 Eigen::VectorXcd& diagonal) {
    const size_t k = static_cast<size_t>(std::log2(static_cast<double>(gates.size())));
    const std::complex<double> up = unit_phase(std::numbers::pi / 4);
    const std::complex<double> down = std::conj(up);
    std::vector<Eigen::MatrixXcd>& s = single_qubit_gates;
    s = gates;
    diagonal = Eigen::VectorXcd::Ones(Eigen::Index{2} << k);
    // Step s halves each of the 2^s blocks of length 2^(k-s), demultiplexing every gate in a
    // block's first half with its partner half a block later. For k=1 there is one step with one
    // block of two gates.
    for (size_t step = 0; step < k; ++step) {
        const size_t num = size_t{1} << step;
        const size_t len = size_t{1} << (k - step);
        const size_t half = len / 2;
        for (size_t u = 0; u < num; ++u) {
            const size_t shift = u * len;
            for (size_t i = 0; i < half; ++i) {
                const Demultiplexed split = demultiplex_pair(s[shift + i], s[shift + half + i]);
                const Eigen::Matrix2cd& r = split.r;
                s[shift + i] = split.v;
                s[shift + half + i] = split.w;
                // If a later block exists, r^H·e^(iπ/4) and r·e^(-iπ/4) go into the gates at the
                // same offsets in that block instead of into the diagonal.
                if (u + 1 < num) {
                    const size_t j = shift + len + i;
                    s[j] = s[j] * r.adjoint() * up;
                    s[j + half] = s[j + half] * r * down;
                    continue;
                }
                // In the last block, r is folded into the diagonal for every block u2.
                // conj(r)·e^(iπ/4) goes at entries 2(i+u2·len) and the next one, and r·e^(-iπ/4)
                // at the entries len further on. For k=1 that is entries 0, 1, then 2, 3.
                for (size_t u2 = 0; u2 < num; ++u2) {
                    const size_t j = 2 * (i + u2 * len);
                    diagonal(j) *= std::conj(r(0, 0)) * up;
                    diagonal(j + 1) *= std::conj(r(1, 1)) * up;
                    diagonal(len + j) *= r(0, 0) * down;
                    diagonal(len + j + 1) *= r(1, 1) * down;
                }
            }
        }
    }
}

QCircuit uc_decomposition(std::vector<size_t> controls, size_t target, const std::vector<Eigen::MatrixXcd>& gates,
                          bool up_to_diagonal) {
    const size_t n = gates.size();
    // The gate count must be 2^k, with k equal to the number of controls. A gate that is not 2×2
    // or not unitary is reported through VEXIL3_REPORT_ERROR.
    if (n == 0 || !std::has_single_bit(n)) throw std::runtime_error("need power of 2");
    if (static_cast<size_t>(std::countr_zero(n)) != controls.size())
        throw std::runtime_error("not correspond  ctrl qubits size");
    for (const Eigen::MatrixXcd& gate : gates)
        if (gate.rows() != 2 || gate.cols() != 2 || !gate.isUnitary(1e-6))
            VEXIL3_REPORT_ERROR("uc_decomposition", "uc_circuit not valid matrix!");

    QCircuit circuit;
    if (controls.empty()) {
        circuit.append_gate(make_u4_gate(target, gates[0]));
        return circuit;
    }
    std::vector<Eigen::MatrixXcd> s;
    Eigen::VectorXcd diagonal;
    _dec_uc_sqg(gates, s, diagonal);

    const double h = 0.7071067811865476;
    Eigen::Matrix2cd hadamard;
    hadamard << h, h, h, -h;
    Eigen::Matrix2cd d = Eigen::Matrix2cd::Zero();
    d(0, 0) = {0.7071067811865476, 0.7071067811865475};
    d(1, 1) = {0.7071067811865476, -0.7071067811865475};
    // The first gate gets only hadamard on its left, the last only d·hadamard on its right. CNOT i
    // uses controls[countr_zero(i+1)], e.g. 0, 1, 0 for four gates.
    for (size_t i = 0; i < n; ++i) {
        Eigen::Matrix2cd m;
        if (i == 0) m = hadamard * s[0];
        else if (i == n - 1) m = s[i] * d * hadamard;
        else m = hadamard * s[i] * d * hadamard;
        circuit.append_gate(make_u4_gate(target, m));
        if (i + 1 < n) circuit.append_gate(make_cnot(controls[std::countr_zero(i + 1)], target));
    }
    if (!up_to_diagonal) {
        std::vector<size_t> all{target};
        all.insert(all.end(), controls.begin(), controls.end());
        circuit.append_circuit(diagonal_decomposition(all, {diagonal.begin(), diagonal.end()}));
    }
    return circuit;
}

}  // namespace Vexil3
