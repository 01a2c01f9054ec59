// Multi-controlled one-qubit gates as ladders of controlled roots and
// controlled RX gates; two-target gates as a few multi-controlled steps;
// everything else through the Shannon decomposition of its full matrix.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <Eigen/Eigenvalues>

#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "Transpiler/Decomposition.h"
#include "Transpiler/TwoQubitBasisDecomposer.h"

namespace Vexil3 {
namespace {

using Qubits = std::vector<size_t>;
constexpr double kPi = std::numbers::pi;

QGate implement(GateType type, Qubits targets, Qubits controls, std::vector<double> parameters) {
    return QGateImplementation::getInstance().implement(type, targets, controls, parameters);
}

// The 2x2 matrix of a one-qubit gate kind.
Eigen::Matrix2cd kind_matrix(GateType type, const std::vector<double>& parameters = {}) {
    // Built on qubit 0 with no controls, so the matrix is just the 2x2 form of the kind.
    return implement(type, {0}, {}, parameters).matrix(true);
}

// Uses the principal complex logarithm, so the cut lies on the negative reals: z = -1 and k = 2
// give i.
std::complex<double> principal_root(std::complex<double> z, int k) { return std::exp(std::log(z) * (1.0 / k)); }

// The principal k-th root of an upper triangular 2x2 matrix: roots on the
// diagonal, the divided difference (or the derivative) above it.
Eigen::Matrix2cd triangular_root(const Eigen::Matrix2cd& t, int k) {
    const std::complex<double> r0 = principal_root(t(0, 0), k);
    const std::complex<double> r1 = principal_root(t(1, 1), k);
    const std::complex<double> gap = t(1, 1) - t(0, 0);
    // Equal diagonal entries use the derivative r0/(k t00) in place of the divided difference: for
    // t = [[1,1],[0,1]] and k = 2 the slope is 1/2, giving [[1,0.5],[0,1]], whose square is t.
    const std::complex<double> slope = std::abs(gap) > 1e-12 ? (r1 - r0) / gap : r0 / (t(0, 0) * double(k));
    Eigen::Matrix2cd root;
    root << r0, t(0, 1) * slope, 0, r1;
    return root;
}

// One step of a two-target gate: a U4 matrix used as its adjoint, on q or on
// the list with the targets swapped.
struct SwapStep {
    // The parameters of a U4 gate whose adjoint matrix becomes the step's controlled one-qubit
    // gate.
    std::array<double, 4> u4;
    // Selects the list with the targets in reverse order in place of the gate's own qubit list.
    bool on_swapped_targets;
};

using SwapSteps = std::array<SwapStep, 4>;

// Applied in order by two_target_steps; the SQISWAP table differs from this one only in its third
// step.
constexpr SwapSteps kIswapSteps{{{{kPi / 2, kPi, 0, 0}, false},
                                 {{-kPi / 2, 2 * kPi, kPi, 0}, false},
                                 {{-kPi / 2, kPi, kPi, 0}, true},
                                 {{kPi / 2, 2 * kPi, kPi, 0}, false}}};

constexpr SwapSteps kSqiswapSteps{{{{kPi / 2, kPi, 0, 0}, false},
                                   {{-kPi / 2, 2 * kPi, kPi, 0}, false},
                                   {{kPi / 2, 0, kPi / 2, kPi}, true},
                                   {{kPi / 2, 2 * kPi, kPi, 0}, false}}};

// Relies on the kinds X..S and RX..U4 forming contiguous ranges in GateType.
bool is_one_qubit_kind(GateType type) { return (type >= X && type <= S) || (type >= RX && type <= U4); }

}  // namespace

QGate root_matrix(size_t target, size_t control, const Eigen::Matrix2cd& U, int k) {
    const Eigen::ComplexSchur<Eigen::Matrix2cd> schur(U, true);
    const Eigen::Matrix2cd& q = schur.matrixU();
    // With the Schur form U = Q T Q^H and Q unitary, the root of T conjugated back is a k-th root
    // of U.
    const Eigen::Matrix2cd root = q * triangular_root(schur.matrixT(), k) * q.adjoint();
    return make_u4_gate(target, root).control(control);
}

QCircuit LinearDepthDecomposition::PnRx(const std::vector<size_t>& q, const Eigen::Matrix2cd&, bool dagger) const {
    QCircuit circuit;
    const size_t m = q.size();
    for (size_t i = 1; i + 1 < m; ++i)
        circuit.append_gate(implement(RX, {q[m - 1]}, {q[i]}, {kPi / std::ldexp(1.0, static_cast<int>(m - 1 - i))}));
    if (dagger) circuit.dagger_in_place();
    return circuit;
}

QCircuit LinearDepthDecomposition::PnU(const std::vector<size_t>& q, const Eigen::Matrix2cd& U, bool dagger) const {
    QCircuit circuit;
    const size_t m = q.size();
    // The root order halves along the list: with m = 4, q[1] controls a fourth root and q[2] a
    // square root.
    for (size_t i = 1; i + 1 < m; ++i) circuit.append_gate(root_matrix(q[m - 1], q[i], U, 1 << (m - 1 - i)));
    if (dagger) circuit.dagger_in_place();
    return circuit;
}

QCircuit LinearDepthDecomposition::Qn(const std::vector<size_t>& q, const Eigen::Matrix2cd& U, bool dagger) const {
    QCircuit circuit;
    // Each CnRx on a prefix of length j calls Qn on prefixes shorter than j, so the recursion
    // ends; a list of two or fewer qubits gives an empty circuit.
    for (size_t j = 2; j < q.size(); ++j) circuit.append_circuit(CnRx(Qubits(q.begin(), q.begin() + j), U));
    if (dagger) circuit.dagger_in_place();
    return circuit;
}

QCircuit LinearDepthDecomposition::CnRx(const std::vector<size_t>& q, const Eigen::Matrix2cd& U) const {
    const size_t m = q.size();
    QCircuit circuit;
    circuit.append_circuit(Qn(q, U, true));
    circuit.append_circuit(PnRx(q, U, true));
    circuit.append_circuit(Qn(q, U, false));
    // The angle is pi / 2^(m-2): pi for m = 2 and pi/2 for m = 3.
    circuit.append_gate(implement(RX, {q[m - 1]}, {q[0]}, {kPi / std::ldexp(1.0, static_cast<int>(m) - 2)}));
    circuit.append_circuit(PnRx(q, U, false));
    return circuit;
}

QCircuit LinearDepthDecomposition::CnU(const std::vector<size_t>& q, const Eigen::Matrix2cd& U, bool dagger) const {
    const size_t m = q.size();
    QCircuit circuit;
    // A single qubit means no controls, so U is placed directly as a U4 gate.
    if (m == 1) {
        circuit.append_gate(make_u4_gate(q[0], U));
    } else {
        circuit.append_circuit(Qn(q, U, true));
        circuit.append_circuit(PnU(q, U, true));
        circuit.append_circuit(Qn(q, U, false));
        // With m = 2, Qn and PnU are empty and the root order is 1, so the result is U controlled
        // by q[0]; m = 3 uses a square root.
        circuit.append_gate(root_matrix(q[m - 1], q[0], U, 1 << (m - 2)));
        circuit.append_circuit(PnU(q, U, false));
    }
    if (dagger) circuit.dagger_in_place();
    return circuit;
}

std::vector<QGate> LinearDepthDecomposition::decompose(const QGate& gate) const {
    const GateType type = gate.gate_type();
    const Qubits q = gate.qubits();
    Qubits all = gate.control_qubits();
    const Qubits targets = gate.target_qubits();
    // all holds the controls, then the targets in reverse order.
    all.insert(all.end(), targets.rbegin(), targets.rend());

    auto two_target_steps = [&](const SwapSteps& steps) {
        QCircuit circuit;
        for (const SwapStep& step : steps) {
            const Eigen::Matrix2cd a = implement(U4, {0}, {}, {step.u4.begin(), step.u4.end()}).dagger().matrix(true);
            // Each step is a controlled one-qubit gate on the last qubit of the chosen list.
            circuit.append_circuit(CnU(step.on_swapped_targets ? all : q, a, false));
        }
        return circuit;
    };

    if (is_one_qubit_kind(type)) {
        Eigen::Matrix2cd m = gate.matrix(false);
        // The dagger flag is folded into the matrix here, so this branch returns before the final
        // dagger step.
        if (gate.is_dagger()) m.adjointInPlace();
        QCircuit result;
        result.append_circuit(CnU(q, m, false));
        return result.gate_operations(false);
    }
    QCircuit result;
    switch (type) {
    case I:
    case BARRIER:
        return {};
    case CNOT:  // self-inverse: the dagger flag changes nothing
        return CnU(q, kind_matrix(X), false).gate_operations(false);
    // Z is also self-inverse, so leaving the dagger flag out changes nothing.
    case CZ:
        return CnU(q, kind_matrix(Z), false).gate_operations(false);
    case CU:
        result = CnU(q, kind_matrix(U4, gate.parameters()), false);
        break;
    case CP:
        // CP becomes controlled diag(1, e^(i lambda)); at(0) throws if the gate has no parameter.
        result = CnU(q, Eigen::Vector2cd(1, std::polar(1.0, gate.parameters().at(0))).asDiagonal().toDenseMatrix(), false);
        break;
    case SWAP: {
        const Eigen::Matrix2cd x = kind_matrix(X);
        result.append_circuit(CnU(q, x, false));
        // The middle CNOT uses the reversed targets, so the three alternate direction as a swap
        // requires.
        result.append_circuit(CnU(all, x, false));
        result.append_circuit(CnU(q, x, false));
        break;
    }
    case ISWAP:
        result = two_target_steps(kIswapSteps);
        break;
    case SQISWAP:
        result = two_target_steps(kSqiswapSteps);
        break;
    default: {
        Qubits sorted = q;
        std::sort(sorted.begin(), sorted.end());
        QSDecomposition qsd;
        qsd.two_qubit_decomposer = &TwoQubitBasisDecomposer::getInstance();
        // Any other kind is synthesized from its full matrix on the sorted qubit list.
        return qsd.synthesize_qcircuit(gate.matrix(true), sorted, QSD, true).gate_operations(false);
    }
    }
    // Only the cases that break out of the switch reach this point and have the dagger applied to
    // the whole result.
    if (gate.is_dagger()) result.dagger_in_place();
    return result.gate_operations(false);
}

}  // namespace Vexil3
