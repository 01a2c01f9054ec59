#pragma once
// The translation rules of basis translation: each replaces one gate by a list
// of gates, in circuit order (the first acts first), whose product equals the
// gate's unitary up to a global phase. Rules read the qubits as
// `QGate::qubits()` (controls first, so the control of the kinds 38..52 is
// the first qubit), never read the dagger flag, and emit plain gates without
// controls or dagger. Callers hand each rule only gates of its source kind.

#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Vexil3 {

// x reduced into [0, 2 pi).
double normalize_angle(double x);

// ---- one-qubit rules ---------------------------------------------------------
std::vector<QGate> translate_u3_to_u4(const QGate& gate);
std::vector<QGate> translate_u4_to_u3(const QGate& gate);
std::vector<QGate> translate_h_to_RZ_X1(const QGate& gate);
std::vector<QGate> translate_s_to_RZ(const QGate& gate);
std::vector<QGate> translate_t_to_RZ(const QGate& gate);
std::vector<QGate> translate_p_to_RZ(const QGate& gate);
std::vector<QGate> translate_x_to_x1(const QGate& gate);
std::vector<QGate> translate_y_to_x1_rz(const QGate& gate);
std::vector<QGate> translate_z_to_rz(const QGate& gate);
std::vector<QGate> translate_i_to_u1(const QGate& gate);
std::vector<QGate> translate_y1_to_rz_x1(const QGate& gate);
std::vector<QGate> translate_z1_to_rz(const QGate& gate);
std::vector<QGate> translate_x1_to_rphi(const QGate& gate);
std::vector<QGate> translate_rz_to_u1(const QGate& gate);
std::vector<QGate> translate_z_to_u1(const QGate& gate);
std::vector<QGate> translate_t_to_u1(const QGate& gate);
std::vector<QGate> translate_p_to_u1(const QGate& gate);
std::vector<QGate> translate_s_to_u1(const QGate& gate);
std::vector<QGate> translate_u1_to_u3(const QGate& gate);
std::vector<QGate> translate_u2_to_u3(const QGate& gate);
std::vector<QGate> translate_y_to_u3(const QGate& gate);
std::vector<QGate> translate_ry_to_u3(const QGate& gate);
std::vector<QGate> translate_x_to_u3(const QGate& gate);
std::vector<QGate> translate_rx_to_u3(const QGate& gate);
std::vector<QGate> translate_h_to_u2(const QGate& gate);
std::vector<QGate> translate_x1_to_rx(const QGate& gate);
std::vector<QGate> translate_x_to_rx(const QGate& gate);
std::vector<QGate> translate_y_to_ry(const QGate& gate);
std::vector<QGate> translate_h_to_rx_ry(const QGate& gate);
std::vector<QGate> translate_rx_to_rz_x1(const QGate& gate);
std::vector<QGate> translate_ry_to_rz_x1(const QGate& gate);
std::vector<QGate> translate_rphi_to_u3(const QGate& gate);

// Euler forms of U3(theta, phi, lambda): Z rotations around one or two
// quarter turns about X (a half turn when theta is pi). The angles are
// normalised first and the cases 0, pi/2, pi and 3 pi/2 are met within 1e-13.
// The first returns nothing for a gate that is not U3.
std::vector<QGate> translate_u3_to_rx_rz(const QGate& gate);    // RX quarter and half turns
std::vector<QGate> translate_u3_to_rphi_rz(const QGate& gate);  // RPHI(pi/2, 0) and RPHI(pi, 0)
std::vector<QGate> translate_u3_to_x1_rz(const QGate& gate);    // X1, and X for the half turn
// U4(alpha, beta, gamma, delta) through translate_u3_to_x1_rz of U3(gamma, beta, delta).
std::vector<QGate> translate_u4_to_x1_rz(const QGate& gate);

// ---- rules for two qubits a, b (a is the control where there is one) -------
std::vector<QGate> translate_ch_to_cx_h_p(const QGate& gate);
std::vector<QGate> translate_cu1_to_cx_u1(const QGate& gate);
std::vector<QGate> translate_cu2_to_cx_u1_u3(const QGate& gate);
std::vector<QGate> translate_cu3_to_cx_u1_u3(const QGate& gate);
std::vector<QGate> translate_cu4_to_cx_p_u3(const QGate& gate);
std::vector<QGate> translate_cp_to_cx_p(const QGate& gate);  // CP, controlled T (43), controlled S (44)
std::vector<QGate> translate_cy_to_cx_p(const QGate& gate);
std::vector<QGate> translate_cz_to_cx_h(const QGate& gate);
std::vector<QGate> translate_crx_to_cx_u1_u3(const QGate& gate);  // controlled RX (46) and X1 (39)
std::vector<QGate> translate_cry_to_cx_ry(const QGate& gate);     // controlled RY (47) and Y1 (40)
std::vector<QGate> translate_crz_to_cx_rz(const QGate& gate);     // controlled RZ (48) and Z1 (41)
// One ORACLE gate holding the 4x4 unitary of the controlled RPHI, on the two
// qubits in ascending order (target j of an ORACLE is bit j of its matrix).
std::vector<QGate> translate_crphi_to_oracle(const QGate& gate);
std::vector<QGate> translate_rxx_to_cx_rz_h(const QGate& gate);
std::vector<QGate> translate_ryy_to_cx_rx_rz(const QGate& gate);
std::vector<QGate> translate_rzx_to_cx_rz_h(const QGate& gate);
std::vector<QGate> translate_rzz_to_cx_rz(const QGate& gate);
std::vector<QGate> translate_iswap_to_cx_s_h(const QGate& gate);
// Two CZ gates between RZ and X1 layers.
std::vector<QGate> translate_sqiswap_to_cz_rz_x1(const QGate& gate);
std::vector<QGate> translate_swap_to_cx(const QGate& gate);
std::vector<QGate> translate_cx_to_cz_rz_x1(const QGate& gate);
std::vector<QGate> translate_cx_to_cp_u3(const QGate& gate);
std::vector<QGate> translate_cx_to_cz_h(const QGate& gate);
// The two-qubit synthesis of the gate's unitary: U4 gates and up to three CZ.
// An uncontrolled ORACLE uses its stored matrix over its targets; a
// controlled one-target ORACLE its full matrix over its qubits in ascending
// order. More than two qubits: "translate_oracle_to_cx_u4 only support two
// qubits oracle".
std::vector<QGate> translate_oracle_to_cz_u4(const QGate& gate);

}  // namespace Vexil3
