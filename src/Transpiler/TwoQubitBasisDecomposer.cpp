/*
 * Decomposes an arbitrary two-qubit unitary into single-qubit U4 gates placed around zero to three
 * CZ gates. The constructor takes the Weyl decomposition of CZ once and precomputes the fixed 2x2
 * factors that the two- and three-CZ circuits need; getInstance shares one such object. decompose
 * takes the target's Weyl coordinates, chooses the smallest CZ count whose residual is within
 * rounding, builds 2k+2 single-qubit factors, folds the global phase into the last factor, and
 * emits the factor pairs with a CZ after each of the first k pairs.
 */
#include "Transpiler/TwoQubitBasisDecomposer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include <Eigen/Dense>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/PauliMatrices.h"
#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Transpiler/FixedSynthesisSeed.h"

namespace Vexil3 {

namespace {

using Eigen::Matrix2cd;
using Eigen::Matrix4cd;
using cd = std::complex<double>;

constexpr double kPi = std::numbers::pi;
// 1/√2, the scale of the unitary g matrices built in computeMatrices.
constexpr double kInverseSqrt2 = 0.7071067811865475;
// A circuit with fewer than three CZ gates is taken only when it leaves out
// no more than rounding of the target's coordinates.
constexpr double kExactResidual = 1e-13;
const cd kI(0, 1);

// Eigen's comma initializer fills rows first, so the arguments read as (row 0: m00 m01, row 1: m10
// m11).
Matrix2cd matrix2(cd m00, cd m01, cd m10, cd m11) {
    Matrix2cd m;
    m << m00, m01, m10, m11;
    return m;
}

// Converts a dynamic-size matrix to a fixed 2x2 one; the source must be 2x2.
Matrix2cd fixed(const Eigen::MatrixXcd& m) { return m; }

// T_k for the best circuit with k CZ gates against coordinates (a, b, c);
// `basis_b` is the basis gate's second coordinate.
std::array<cd, 4> basis_traces(double a, double b, double c, double basis_b) {
    // T3 is fixed at 4. The others measure how far the 0-, 1- and 2-CZ circuits fall short of the
    // target's coordinates.
    return {weyl_trace(a, b, c), weyl_trace(kPi / 4 - a, basis_b - b, c), weyl_trace(0, 0, c), cd(4, 0)};
}

// The product of the phases e^(i t) of every factor but the last that is
// e^(i t) I and so is left out of the circuit; the last factor takes them on.
cd phase_of_left_out(const std::vector<Matrix2cd>& layers) {
    cd phase = 1;
    // j + 1 < size leaves out the last factor, which is the one that receives the product.
    for (size_t j = 0; j + 1 < layers.size(); ++j) {
        if (!is_identity_up_to_phase(layers[j])) continue;
        const cd trace = layers[j].trace();
        phase *= trace / std::abs(trace);
    }
    return phase;
}

QGate cz_gate(size_t q0, size_t q1) { return QGateImplementation::getInstance().implement(CZ, {q0, q1}, {}, {}); }

}  // namespace

TwoQubitBasisDecomposer::TwoQubitBasisDecomposer() {
    // basis_decomposition must be built before computeMatrices runs, because every precomputed
    // factor reads its coordinates and local factors.
    basis_decomposition.build(cz_gate(0, 1).matrix(true), 1e-15);
    // Records whether the basis is supercontrolled, meaning a ≈ π/4 and c ≈ 0 within 1e-9;
    // factors() always uses the supercontrolled constructions and does not read this flag.
    supercontrolled_basis = std::abs(basis_decomposition.weyl_a - kPi / 4) < 1e-9 &&
                            std::abs(basis_decomposition.weyl_c) < 1e-9;
    computeMatrices();
}

// Built under the fixed synthesis seed, so that the factors every caller
// shares are the same in every process, whatever was synthesised first.
const TwoQubitBasisDecomposer& TwoQubitBasisDecomposer::getInstance() {
    // A function-local static is initialised once and in a thread-safe way. The seed guard lives
    // until the lambda returns, and the returned object initialises instance directly, so the
    // whole construction runs under that seed.
    static const TwoQubitBasisDecomposer instance = [] {
        const FixedSynthesisSeed repeatable;
        return TwoQubitBasisDecomposer();
    }();
    return instance;
}

// Depends only on the basis's second coordinate and its four local factors, so it runs once per
// decomposer.
void TwoQubitBasisDecomposer::computeMatrices() {
    const double b = basis_decomposition.weyl_b;
    const cd em = std::exp(-kI * b), ep = std::exp(kI * b);
    const cd em2 = std::exp(-2.0 * kI * b), ep2 = std::exp(2.0 * kI * b);
    // 1/(1+i) = (1-i)/2 and 1/(1-i) = (1+i)/2, which scale g1, g3, g6 and g11.
    const cd over_1pi = 1.0 / (1.0 + kI), over_1mi = 1.0 / (1.0 - kI);

    const Matrix2cd g1 = over_1pi * matrix2(-kI * em, em, -kI * ep, -ep);
    const Matrix2cd g2 = kInverseSqrt2 * matrix2(kI * em, -em, ep, -kI * ep);
    const Matrix2cd g3 = over_1pi * matrix2(kI, kI, -1.0, 1.0);
    const Matrix2cd g4 = kInverseSqrt2 * matrix2(kI, 1.0, -1.0, -kI);
    const Matrix2cd g5 = kInverseSqrt2 * matrix2(1.0 + kI * std::cos(2 * b), kI * std::sin(2 * b),
                                                 kI * std::sin(2 * b), 1.0 - kI * std::cos(2 * b));
    const Matrix2cd g6 = over_1mi * matrix2(-kI * em2, em2, kI * ep2, ep2);
    const Matrix2cd g7 = kInverseSqrt2 * matrix2(1.0, -1.0, 1.0, 1.0);
    const Matrix2cd g8 = matrix2(0.0, 1.0, -1.0, 0.0);
    const Matrix2cd g9 = kInverseSqrt2 * matrix2(em, em, -ep, ep);
    const Matrix2cd g10 = matrix2(kI * ep, 0.0, 0.0, -kI * em);
    const Matrix2cd g11 = over_1mi * matrix2(ep, -em, -kI * ep, -kI * em);

    // Adjoints of the basis gate's local factors. The `before` adjoints always stand on the left
    // of a g matrix and the `after` adjoints on the right, stripping the basis locals so that only
    // its core remains between layers.
    const Matrix2cd ah = basis_decomposition.after_high.adjoint();
    const Matrix2cd al = basis_decomposition.after_low.adjoint();
    const Matrix2cd bh = basis_decomposition.before_high.adjoint();
    const Matrix2cd bl = basis_decomposition.before_low.adjoint();
    // The Pauli-Z term is used only in the two-CZ low factors.
    const Matrix2cd& iz = I_PAULI_Z;

    three_last_high = g9 * ah;
    three_last_low = g10 * al;
    three_third_high = bh * g5 * ah;
    three_third_low_left = bl * g11;
    three_third_low_right = g6 * al;
    three_second_high_left = bh * g7;
    three_second_high_right = g1 * ah;
    three_second_low_left = bl * g8;
    three_second_low_right = g2 * al;
    three_first_high = bh * g3;
    three_first_low = bl * g4;

    // two_first_high and two_first_low, and the two `second_*_right` factors, equal their three-CZ
    // counterparts. The two-CZ circuit differs only in its last factors and in the left factors of
    // its second layer.
    two_last_high = g3.adjoint() * ah;
    two_last_low = g4.adjoint() * iz * al;
    two_second_high_left = bh * g1.adjoint();
    two_second_high_right = g1 * ah;
    two_second_low_left = bl * iz * g2.adjoint();
    two_second_low_right = g2 * al;
    two_first_high = bh * g3;
    two_first_low = bl * g4;
}

std::vector<std::complex<double>> TwoQubitBasisDecomposer::traces(const TwoQubitWeylDecomposition& t) const {
    // The basis's own second coordinate enters T1 through basis_traces.
    const std::array<cd, 4> all = basis_traces(t.weyl_a, t.weyl_b, t.weyl_c, basis_decomposition.weyl_b);
    return {all.begin(), all.end()};
}

// Returns the first k from 0 to 2 whose three residuals all lie within 1e-13, and otherwise 3. For
// example, coordinates (π/4, basis b, 1e-14) fail row 0 because a is π/4, but pass row 1, so the
// result is 1.
int TwoQubitBasisDecomposer::best_basis_count(double a, double b, double c) const {
    // The coordinate differences behind T0..T2: what the circuits with 0, 1
    // and 2 CZ gates leave out. (Their fidelities reach 1 in floating point
    // for differences up to some 1e-8, too coarse to tell exact from close.)
    const double residual[3][3] = {{a, b, c}, {kPi / 4 - a, basis_decomposition.weyl_b - b, c}, {0, 0, c}};
    for (int k = 0; k < 3; ++k)
        if (std::max({std::abs(residual[k][0]), std::abs(residual[k][1]), std::abs(residual[k][2])}) <=
            kExactResidual)
            return k;
    return 3;
}

// The unnamed angle is ignored. With no CZ, the target is simply after·before on each qubit.
std::vector<Eigen::Matrix2cd> TwoQubitBasisDecomposer::decomp0(const TwoQubitWeylDecomposition& t, double) const {
    return {fixed(t.after_low) * fixed(t.before_low), fixed(t.after_high) * fixed(t.before_high)};
}

// Each target local factor is combined with the adjoint of the matching basis local factor, so the
// single CZ between the two pairs supplies the target's core.
std::vector<Eigen::Matrix2cd> TwoQubitBasisDecomposer::decomp1(const TwoQubitWeylDecomposition& t) const {
    const TwoQubitWeylDecomposition& basis = basis_decomposition;
    return {fixed(basis.before_low).adjoint() * fixed(t.before_low),
            fixed(basis.before_high).adjoint() * fixed(t.before_high),
            fixed(t.after_low) * fixed(basis.after_low).adjoint(),
            fixed(t.after_high) * fixed(basis.after_high).adjoint()};
}

// The target's c coordinate is not used, because a count of 2 is chosen only when c lies within
// rounding of 0. Layer 2 carries RZ(2b) on the low qubit and RZ(-2a) on the high qubit.
std::vector<Eigen::Matrix2cd> TwoQubitBasisDecomposer::decomp2_supercontrolled(
    const TwoQubitWeylDecomposition& t) const {
    return {fixed(two_first_low) * fixed(t.before_low),
            fixed(two_first_high) * fixed(t.before_high),
            fixed(two_second_low_left) * GateUnitaryMatrix::RZ(2 * t.weyl_b) * fixed(two_second_low_right),
            fixed(two_second_high_left) * GateUnitaryMatrix::RZ(-2 * t.weyl_a) * fixed(two_second_high_right),
            fixed(t.after_low) * fixed(two_last_low),
            fixed(t.after_high) * fixed(two_last_high)};
}

// Uses all three coordinates, with c entering the third low factor; three_third_high has no
// target-dependent part.
std::vector<Eigen::Matrix2cd> TwoQubitBasisDecomposer::decomp3_supercontrolled(
    const TwoQubitWeylDecomposition& t) const {
    return {fixed(three_first_low) * fixed(t.before_low),
            fixed(three_first_high) * fixed(t.before_high),
            fixed(three_second_low_left) * GateUnitaryMatrix::RZ(2 * t.weyl_b) * fixed(three_second_low_right),
            fixed(three_second_high_left) * GateUnitaryMatrix::RZ(-2 * t.weyl_a) * fixed(three_second_high_right),
            fixed(three_third_low_left) * GateUnitaryMatrix::RZ(-2 * t.weyl_c) * fixed(three_third_low_right),
            fixed(three_third_high),
            fixed(t.after_low) * fixed(three_last_low),
            fixed(t.after_high) * fixed(three_last_high)};
}

// Any count outside 0 to 2 falls to the three-CZ construction; best_basis_count only returns
// values from 0 to 3.
std::vector<Eigen::Matrix2cd> TwoQubitBasisDecomposer::factors(int basis_count,
                                                               const TwoQubitWeylDecomposition& t) const {
    switch (basis_count) {
        case 0: return decomp0(t);
        case 1: return decomp1(t);
        case 2: return decomp2_supercontrolled(t);
        default: return decomp3_supercontrolled(t);
    }
}

QCircuit TwoQubitBasisDecomposer::decompose(const Eigen::MatrixXcd& U, const std::vector<size_t>& qubits) const {
    if (U.rows() != 4 || U.cols() != 4) throw std::invalid_argument("Expected a 4x4 matrix for target.");
    if (qubits.size() != 2 || qubits[0] == qubits[1])
        throw std::invalid_argument(
            fmt::format("Expected two distinct qubits for a two-qubit target, got [{}].", fmt::join(qubits, ", ")));

    // Fails with the checks above for a non-4x4 matrix or a bad qubit pair, before any Weyl work
    // is done.
    const TwoQubitWeylDecomposition t(U, 1e-15);
    const int k = best_basis_count(t.weyl_a, t.weyl_b, t.weyl_c);
    std::vector<Matrix2cd> layers = factors(k, t);
    // Each CZ brings its own global phase, so k copies of it are taken off the target's phase.
    double phase = t.global_phase - k * basis_decomposition.global_phase;
    // The two-CZ construction needs an extra e^(iπ) = -1 on its last factor.
    if (k == 2) phase += kPi;
    // The last factor is the high one of the final pair. It also takes on the phases of factors
    // left out in append_layer, so the emitted circuit keeps the target's global phase.
    layers.back() *= std::exp(kI * phase) * phase_of_left_out(layers);

    QCircuit circuit;
    // A factor that is the identity up to phase is left out; the final high
    // factor carries the phases of the others, and its own goes with it.
    auto append_layer = [&](const Matrix2cd& low, const Matrix2cd& high) {
        // Low factors go on qubits[0] and high factors on qubits[1].
        if (!is_identity_up_to_phase(low)) circuit.append_gate(make_u4_gate(qubits[0], low));
        if (!is_identity_up_to_phase(high)) circuit.append_gate(make_u4_gate(qubits[1], high));
    };
    // The CZ is built once and then appended k times.
    const QGate cz = cz_gate(qubits[0], qubits[1]);
    // Pair j is placed before the j-th CZ. For k = 2 the circuit reads pair (0,1), CZ, pair (2,3),
    // CZ, pair (4,5).
    for (int j = 0; j < k; ++j) {
        append_layer(layers[2 * j], layers[2 * j + 1]);
        circuit.append_gate(cz);
    }
    // For k = 0 this is the only pair, and it comes from decomp0.
    append_layer(layers[2 * k], layers[2 * k + 1]);
    return circuit;
}

std::array<double, 3> TwoQubitBasisDecomposer::weyl_coordinates(const Eigen::Matrix4cd& U) const {
    // Both steps are needed: the unitary is first made special, then squared in the magic basis.
    const Matrix4cd m2 = magic_square(to_special_unitary(U));
    // Only eigenvalues are computed, and only the first three are passed on to
    // weyl_chamber_coordinates.
    const Eigen::ComplexEigenSolver<Matrix4cd> solver(m2, /*computeEigenvectors=*/false);
    return weyl_chamber_coordinates(solver.eigenvalues().head<3>());
}

// Applies the same thresholds as decompose, but to coordinates taken from eigenvalues alone,
// without building the local factors.
int TwoQubitBasisDecomposer::num_basis_gates(const Eigen::Matrix4cd& U) const {
    const auto [a, b, c] = weyl_coordinates(U);
    return best_basis_count(a, b, c);
}

}  // namespace Vexil3
