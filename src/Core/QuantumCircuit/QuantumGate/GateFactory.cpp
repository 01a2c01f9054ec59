#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

QGate implement(GateType type, std::vector<size_t> targets, std::vector<size_t> controls,
                std::vector<double> parameters) {
    return QGateImplementation::getInstance().implement(type, targets, controls, parameters);
}

// How a named gate is laid out on the call's qubits q0, q1, q2.
enum class Shape {
    Plain,               // targets q0..q(n-1)
    ControlledRotation,  // target q1, control q0 (added through add_control)
    Toffoli,             // X on q2 controlled by q0 and q1
    Idle,                // the parameter is a whole number of time steps
};

struct GateRecipe {
    GateType type;
    size_t qubits;
    size_t parameters;
    Shape shape = Shape::Plain;
};

const std::unordered_map<std::string_view, GateRecipe>& recipes() {
    static const std::unordered_map<std::string_view, GateRecipe> table{
        {"ECHO", {ECHO, 1, 0}},       {"IDLE", {IDLE, 1, 1, Shape::Idle}},
        {"H", {H, 1, 0}},             {"T", {T, 1, 0}},
        {"S", {S, 1, 0}},             {"X", {X, 1, 0}},
        {"Y", {Y, 1, 0}},             {"Z", {Z, 1, 0}},
        {"I", {I, 1, 0}},             {"X1", {X1, 1, 0}},
        {"Y1", {Y1, 1, 0}},           {"Z1", {Z1, 1, 0}},
        {"P", {P, 1, 1}},             {"RX", {RX, 1, 1}},
        {"RY", {RY, 1, 1}},           {"RZ", {RZ, 1, 1}},
        {"CRX", {RX, 2, 1, Shape::ControlledRotation}},
        {"CRY", {RY, 2, 1, Shape::ControlledRotation}},
        {"CRZ", {RZ, 2, 1, Shape::ControlledRotation}},
        {"U1", {U1, 1, 1}},           {"U2", {U2, 1, 2}},
        {"RPHI", {RPHI, 1, 2}},       {"U3", {U3, 1, 3}},
        {"U4", {U4, 1, 4}},           {"CZ", {CZ, 2, 0}},
        {"CNOT", {CNOT, 2, 0}},       {"SWAP", {SWAP, 2, 0}},
        {"ISWAP", {ISWAP, 2, 0}},     {"SQISWAP", {SQISWAP, 2, 0}},
        {"CP", {CP, 2, 1}},           {"CU", {CU, 2, 4}},
        {"RXX", {RXX, 2, 1}},         {"RYY", {RYY, 2, 1}},
        {"RZZ", {RZZ, 2, 1}},         {"RZX", {RZX, 2, 1}},
        {"TOFFOLI", {X, 3, 0, Shape::Toffoli}},
    };
    return table;
}

// A duration in whole time steps: the fraction cut off, negatives and NaN
// to 0, values beyond the 64-bit range to its largest value.
double whole_steps(double value) {
    constexpr double kLimit = 18446744073709551616.0;  // 2^64
    if (!(value > 0)) return 0.0;
    if (value >= kLimit) return static_cast<double>(std::numeric_limits<std::uint64_t>::max());
    return static_cast<double>(static_cast<std::uint64_t>(value));
}

QGate build(const GateRecipe& recipe, const std::vector<size_t>& q, const std::vector<double>& p) {
    switch (recipe.shape) {
        case Shape::ControlledRotation:
            return implement(recipe.type, {q[1]}, {}, {p[0]}).add_control(q[0]);
        case Shape::Toffoli:
            return implement(X, {q[2]}, {q[0], q[1]}, {});
        case Shape::Idle:
            return implement(IDLE, {q[0]}, {}, {whole_steps(p[0])});
        case Shape::Plain:
            break;
    }
    return implement(recipe.type, {q.begin(), q.begin() + static_cast<std::ptrdiff_t>(recipe.qubits)}, {},
                     {p.begin(), p.begin() + static_cast<std::ptrdiff_t>(recipe.parameters)});
}

const GateRecipe kIdentity{I, 1, 0};

}  // namespace

QGate make_I(size_t qubit) { return implement(I, {qubit}, {}, {}); }
QGate make_RX(size_t qubit, double angle) { return implement(RX, {qubit}, {}, {angle}); }
QGate make_RY(size_t qubit, double angle) { return implement(RY, {qubit}, {}, {angle}); }
QGate make_RZ(size_t qubit, double angle) { return implement(RZ, {qubit}, {}, {angle}); }

bool is_known_gate_name(const std::string& name) { return recipes().count(name) != 0; }

QGate create_gate(const std::string& name, const std::vector<size_t>& qubits, std::vector<double> parameters) {
    const auto found = recipes().find(name);
    // An unknown name is the identity on the first qubit.
    const GateRecipe& recipe = found == recipes().end() ? kIdentity : found->second;
    if (qubits.size() < recipe.qubits || parameters.size() < recipe.parameters)
        VEXIL3_REPORT_ERROR("create_gate", fmt::format("gate {} takes {} qubit(s) and {} parameter(s), {} and {} given",
                                                       name, recipe.qubits, recipe.parameters, qubits.size(),
                                                       parameters.size()));
    return build(recipe, qubits, parameters);
}

namespace {

double arg(std::complex<double> z) { return std::atan2(z.imag(), z.real()); }
double magnitude(std::complex<double> z) { return std::hypot(z.real(), z.imag()); }

}  // namespace

ZyzAngles zyz_angles(const Eigen::Matrix2cd& u) {
    const std::complex<double> det = u(0, 0) * u(1, 1) - u(0, 1) * u(1, 0);
    return {.phase = arg(det) / 2,
            .phi = arg(u(1, 1)) + arg(u(1, 0)) - arg(det),
            .theta = 2 * std::atan2(magnitude(u(1, 0)), magnitude(u(0, 0))),
            .lambda = arg(u(1, 1)) - arg(u(1, 0))};
}

QGate make_u4_gate(size_t qubit, const Eigen::Matrix2cd& u) {
    const ZyzAngles angles = zyz_angles(u);
    return implement(U4, {qubit}, {}, {angles.phase, angles.phi, angles.theta, angles.lambda});
}

bool is_identity_up_to_phase(const Eigen::Matrix2cd& m) {
    // For m = e^(i a) (cos(t/2) I - i sin(t/2) n.sigma) each of these is at most
    // |sin(t/2)|, and the largest at least |sin(t/2)| / sqrt(2): a test linear in
    // the rotation angle. (The trace alone moves with t^2 and would let rotations
    // of some 1e-6 pass as the identity.)
    const double off_identity = std::max({std::abs(m(0, 1)), std::abs(m(1, 0)), std::abs(m(0, 0) - m(1, 1)) / 2});
    return off_identity < 1e-12;
}

}  // namespace Vexil3
