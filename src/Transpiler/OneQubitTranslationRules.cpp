// The translation rules of one-qubit kinds.

#include <cmath>
#include <complex>

#include "TranslationGates.h"
#include "Transpiler/TranslationRules.h"

namespace Vexil3 {

using emit::kHalfPi;
using emit::kPi;
using emit::kQuarterPi;
using emit::parameter;
using emit::plain;
using emit::qubit_at;

// Reduces an angle to the range [0, 2pi). std::fmod keeps the sign of x, so a negative remainder
// is shifted up once. For example, -pi/2 gives fmod -pi/2 and then 3pi/2, and 5pi gives pi.
double normalize_angle(double x) {
    const double r = std::fmod(x, 2 * kPi);
    return r < 0 ? r + 2 * kPi : r;
}

namespace {

// Angles within rounding of 0, pi/2, pi or 3 pi/2 take the short forms; one
// further off would move the gate by more than rounding.
constexpr double kAngleTolerance = 1e-13;

// Absolute test against kAngleTolerance, used to pick the short Euler forms at quarter turns.
bool near(double value, double target) { return std::abs(value - target) < kAngleTolerance; }

size_t qubit(const QGate& gate) { return qubit_at(gate, 0); }

// The quarter and half turns about X that one Euler form uses.
struct XTurns {
    // Plain function pointers, so the captureless lambdas below and emit::X1 and emit::X can all
    // fill them; each takes only the qubit.
    QGate (*quarter)(size_t);
    QGate (*half)(size_t);
};

std::vector<QGate> euler_u3(size_t q, double theta, double phi, double lambda, const XTurns& turns) {
    theta = normalize_angle(theta);
    phi = normalize_angle(phi);
    lambda = normalize_angle(lambda);
    // At theta 0 only the z rotations are left, and they add into one RZ of phi + lambda.
    if (std::abs(theta) < kAngleTolerance) return {emit::RZ(q, phi + lambda)};
    if (near(theta, kHalfPi)) return {emit::RZ(q, lambda - kHalfPi), turns.quarter(q), emit::RZ(q, phi + kHalfPi)};
    if (near(theta, kPi)) return {emit::RZ(q, lambda), turns.half(q), emit::RZ(q, phi + kPi)};
    if (near(theta, 3 * kHalfPi)) return {emit::RZ(q, lambda + kHalfPi), turns.quarter(q), emit::RZ(q, phi - kHalfPi)};
    // General case: RZ(lambda), a quarter turn, RZ(theta + pi), a quarter turn, then RZ(phi + pi).
    return {emit::RZ(q, lambda), turns.quarter(q), emit::RZ(q, theta + kPi), turns.quarter(q), emit::RZ(q, phi + kPi)};
}

// The same Euler forms over three bases: RX rotations, RPHI with phase 0, and the X1 and X gates.
const XTurns kRxTurns{[](size_t q) { return emit::RX(q, kHalfPi); }, [](size_t q) { return emit::RX(q, kPi); }};
const XTurns kRphiTurns{[](size_t q) { return emit::RPHI(q, kHalfPi, 0); }, [](size_t q) { return emit::RPHI(q, kPi, 0); }};
const XTurns kX1Turns{emit::X1, emit::X};

std::vector<QGate> euler_u3_of(const QGate& gate, size_t q, const XTurns& turns) {
    return euler_u3(q, parameter(gate, 0), parameter(gate, 1), parameter(gate, 2), turns);
}

double arg(std::complex<double> z) { return std::atan2(z.imag(), z.real()); }

}  // namespace

// Reorders U3 (theta, phi, lambda) into the U4 parameter list (0, phi, theta, lambda).
// translate_u4_to_u3 and translate_u4_to_x1_rz read U4 indices 2, 1 and 3 back in the same order
// and ignore index 0.
std::vector<QGate> translate_u3_to_u4(const QGate& gate) {
    return {plain(U4, {qubit(gate)}, {0, parameter(gate, 1), parameter(gate, 0), parameter(gate, 2)})};
}
std::vector<QGate> translate_u4_to_u3(const QGate& gate) {
    return {emit::U3(qubit(gate), parameter(gate, 2), parameter(gate, 1), parameter(gate, 3))};
}
std::vector<QGate> translate_h_to_RZ_X1(const QGate& gate) {
    const size_t a = qubit(gate);
    return {emit::RZ(a, kHalfPi), emit::X1(a), emit::RZ(a, kHalfPi)};
}
std::vector<QGate> translate_s_to_RZ(const QGate& gate) { return {emit::RZ(qubit(gate), kHalfPi)}; }
std::vector<QGate> translate_t_to_RZ(const QGate& gate) { return {emit::RZ(qubit(gate), kQuarterPi)}; }
std::vector<QGate> translate_p_to_RZ(const QGate& gate) { return {emit::RZ(qubit(gate), parameter(gate, 0))}; }
// Two X1 gates stand for one X.
std::vector<QGate> translate_x_to_x1(const QGate& gate) { return {emit::X1(qubit(gate)), emit::X1(qubit(gate))}; }
std::vector<QGate> translate_y_to_x1_rz(const QGate& gate) {
    const size_t a = qubit(gate);
    return {emit::RZ(a, -kPi), emit::X1(a), emit::X1(a)};
}
std::vector<QGate> translate_z_to_rz(const QGate& gate) { return {emit::RZ(qubit(gate), -kPi)}; }
std::vector<QGate> translate_i_to_u1(const QGate& gate) { return {emit::U1(qubit(gate), 0)}; }
std::vector<QGate> translate_y1_to_rz_x1(const QGate& gate) {
    const size_t a = qubit(gate);
    return {emit::RZ(a, -kHalfPi), emit::X1(a), emit::RZ(a, kHalfPi)};
}
std::vector<QGate> translate_z1_to_rz(const QGate& gate) { return {emit::RZ(qubit(gate), kHalfPi)}; }
// Reads the qubit straight from m_targets instead of through qubit().
std::vector<QGate> translate_x1_to_rphi(const QGate& gate) { return {emit::RPHI(gate.m_targets.at(0), kHalfPi, 0)}; }
std::vector<QGate> translate_rz_to_u1(const QGate& gate) { return {emit::U1(qubit(gate), parameter(gate, 0))}; }
std::vector<QGate> translate_z_to_u1(const QGate& gate) { return {emit::U1(qubit(gate), kPi)}; }
std::vector<QGate> translate_t_to_u1(const QGate& gate) { return {emit::U1(qubit(gate), kQuarterPi)}; }
std::vector<QGate> translate_p_to_u1(const QGate& gate) { return {emit::U1(qubit(gate), parameter(gate, 0))}; }
std::vector<QGate> translate_s_to_u1(const QGate& gate) { return {emit::U1(qubit(gate), kHalfPi)}; }
std::vector<QGate> translate_u1_to_u3(const QGate& gate) { return {emit::U3(qubit(gate), 0, 0, parameter(gate, 0))}; }
std::vector<QGate> translate_u2_to_u3(const QGate& gate) {
    return {emit::U3(qubit(gate), kHalfPi, parameter(gate, 0), parameter(gate, 1))};
}
std::vector<QGate> translate_y_to_u3(const QGate& gate) { return {emit::U3(qubit(gate), kPi, kHalfPi, kHalfPi)}; }
std::vector<QGate> translate_ry_to_u3(const QGate& gate) { return {emit::U3(qubit(gate), parameter(gate, 0), 0, 0)}; }
std::vector<QGate> translate_x_to_u3(const QGate& gate) { return {emit::U3(qubit(gate), kPi, 0, kPi)}; }
std::vector<QGate> translate_rx_to_u3(const QGate& gate) {
    return {emit::U3(qubit(gate), parameter(gate, 0), -kHalfPi, kHalfPi)};
}
std::vector<QGate> translate_h_to_u2(const QGate& gate) { return {plain(U2, {qubit(gate)}, {0, kPi})}; }
std::vector<QGate> translate_x1_to_rx(const QGate& gate) { return {emit::RX(qubit(gate), kHalfPi)}; }
std::vector<QGate> translate_x_to_rx(const QGate& gate) { return {emit::RX(qubit(gate), kPi)}; }
std::vector<QGate> translate_y_to_ry(const QGate& gate) { return {emit::RY(qubit(gate), kPi)}; }
std::vector<QGate> translate_h_to_rx_ry(const QGate& gate) {
    const size_t a = qubit(gate);
    return {emit::RY(a, kHalfPi), emit::RX(a, kPi)};
}

std::vector<QGate> translate_u3_to_rx_rz(const QGate& gate) {
    // Any kind other than U3 yields an empty list.
    if (gate.gate_type() != U3) return {};
    return euler_u3_of(gate, gate.m_targets.at(0), kRxTurns);
}
std::vector<QGate> translate_u3_to_rphi_rz(const QGate& gate) { return euler_u3_of(gate, qubit(gate), kRphiTurns); }
std::vector<QGate> translate_u3_to_x1_rz(const QGate& gate) { return euler_u3_of(gate, qubit(gate), kX1Turns); }
std::vector<QGate> translate_u4_to_x1_rz(const QGate& gate) {
    // U4 parameters are passed in U3 order (theta = index 2, phi = index 1, lambda = index 3) into
    // the X1 form.
    return euler_u3(qubit(gate), parameter(gate, 2), parameter(gate, 1), parameter(gate, 3), kX1Turns);
}

// RX in the RZ/X1 basis. A zero angle after normalising gives no gates, and quarter turns give one
// to three gates. Any other angle gives RZ(pi/2), X1, RZ(theta + pi), X1, RZ(5pi/2).
std::vector<QGate> translate_rx_to_rz_x1(const QGate& gate) {
    const size_t a = qubit(gate);
    const double theta = normalize_angle(parameter(gate, 0));
    if (std::abs(theta) < kAngleTolerance) return {};
    if (near(theta, kHalfPi)) return {emit::X1(a)};
    if (near(theta, kPi)) return {emit::X1(a), emit::X1(a)};
    if (near(theta, 3 * kHalfPi)) return {emit::RZ(a, -kPi), emit::X1(a), emit::RZ(a, -kPi)};
    return {emit::RZ(a, kHalfPi), emit::X1(a), emit::RZ(a, theta + kPi), emit::X1(a), emit::RZ(a, 5 * kHalfPi)};
}

// RY in the RZ/X1 basis, with the same case split on the normalised angle as the RX rule. The
// general case ends on an X1 with no trailing RZ.
std::vector<QGate> translate_ry_to_rz_x1(const QGate& gate) {
    const size_t a = qubit(gate);
    const double theta = normalize_angle(parameter(gate, 0));
    if (std::abs(theta) < kAngleTolerance) return {};
    if (near(theta, kHalfPi)) return {emit::RZ(a, -kHalfPi), emit::X1(a), emit::RZ(a, kHalfPi)};
    if (near(theta, kPi)) return {emit::RZ(a, -kPi), emit::X1(a), emit::X1(a)};
    if (near(theta, 3 * kHalfPi)) return {emit::RZ(a, kHalfPi), emit::X1(a), emit::RZ(a, -kHalfPi)};
    return {emit::RZ(a, -kPi), emit::X1(a), emit::RZ(a, kPi - theta), emit::X1(a)};
}

std::vector<QGate> translate_rphi_to_u3(const QGate& gate) {
    // Scales the gate's 2x2 matrix by det^(-1/2) so that n has determinant 1. The U3 angles are
    // then read from it: theta from the ratio of the magnitudes of column 0, and phi and lambda
    // from the phases of n(1,1) and n(1,0).
    const Eigen::MatrixXcd m = gate.matrix(false);
    const std::complex<double> det = m(0, 0) * m(1, 1) - m(1, 0) * m(0, 1);
    const Eigen::MatrixXcd n = std::exp(-0.5 * std::log(det)) * m;
    const double theta = 2 * std::atan2(std::abs(n(1, 0)), std::abs(n(0, 0)));
    const double twice_sum = 2 * arg(n(1, 1)) + 2 * arg(n(1, 0));
    const double twice_difference = 2 * arg(n(1, 1)) - 2 * arg(n(1, 0));
    return {plain(U3, {qubit(gate)}, {theta, twice_sum / 2, twice_difference / 2})};
}

}  // namespace Vexil3
