/*
 * Exercises the name-based factory create_gate and the QGate operations built on it: power,
 * ir_str, make_u4_gate and is_identity_up_to_phase. create_gate maps a spelling and a flat qubit
 * list to one gate kind, splitting the list into targets and controls and trimming surplus qubits
 * and parameters. power rebuilds a one-target unitary gate as a U4 gate and keeps its controls.
 * ir_str prints a gate as text and raises a caller-held highest-qubit counter. Failures are
 * checked by exact message text through expect_throw_with.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "TestSupport.h"

using namespace Vexil3;
using Qubits = std::vector<size_t>;
using Params = std::vector<double>;

// Each case gives a key, the qubits and parameters passed in, and the kind, targets, controls and
// parameters the built gate must report.
TEST(CreateGate, NameTableCases) {
    struct Case {
        const char* name;
        Qubits qubits;
        Params params;
        GateType type;
        Qubits targets;
        Qubits controls;
        Params parameters;
    };
    const Case cases[] = {
        {"TOFFOLI", {0, 1, 2}, {}, X, {2}, {0, 1}, {}},
        {"CRZ", {3, 5}, {0.25}, RZ, {5}, {3}, {0.25}},
        {"CRY", {0, 1}, {2.0}, RY, {1}, {0}, {2.0}},
        {"IDLE", {1}, {2.9}, IDLE, {1}, {}, {2.0}},
        {"IDLE", {1}, {-3.0}, IDLE, {1}, {}, {0.0}},
        {"IDLE", {1}, {std::nan("")}, IDLE, {1}, {}, {0.0}},
        {"IDLE", {1}, {1e30}, IDLE, {1}, {}, {18446744073709551615.0}},
        {"U4", {0}, {0.1, 0.2, 0.3, 0.4}, U4, {0}, {}, {0.1, 0.2, 0.3, 0.4}},
        {"U3", {0}, {0.1, 0.2, 0.3, 0.4}, U3, {0}, {}, {0.1, 0.2, 0.3}},
        {"H", {1, 2}, {7.0}, H, {1}, {}, {}},
        {"CU", {2, 0}, {1, 2, 3, 4}, CU, {2, 0}, {}, {1, 2, 3, 4}},
        {"RPHI", {0}, {0.5, 0.6}, RPHI, {0}, {}, {0.5, 0.6}},
        {"ECHO", {2}, {}, ECHO, {2}, {}, {}},
        {"rx", {6}, {0.5}, I, {6}, {}, {}},
        {"RPhi", {6}, {0.5}, I, {6}, {}, {}},
        {"CCX", {6, 7, 8}, {}, I, {6}, {}, {}},
    };
    // name() is checked against the type table entry for the expected kind, so it follows the kind
    // that was built rather than the spelling passed in.
    for (const Case& c : cases) {
        const QGate gate = create_gate(c.name, c.qubits, c.params);
        EXPECT_EQ(gate.gate_type(), c.type) << c.name;
        EXPECT_EQ(gate.name(), gate_type_to_name.at(c.type)) << c.name;
        EXPECT_EQ(gate.target_qubits(), c.targets) << c.name;
        EXPECT_EQ(gate.control_qubits(), c.controls) << c.name;
        EXPECT_EQ(gate.parameters(), c.parameters) << c.name;
    }
}

TEST(CreateGate, RepeatedQubitsAreRefused) {
    const struct {
        const char* name;
        Qubits qubits;
        const char* message;
    } cases[] = {
        {"CNOT", {0, 0}, "qubit 0 is listed twice"},
        {"TOFFOLI", {0, 0, 1}, "qubit 0 is listed twice"},
        {"TOFFOLI", {0, 1, 1}, "You have set same control and target qubit 1"},
        {"CRX", {4, 4}, "qubit 4 is both a control and a target"},
    };
    // Which check fires decides the text: a repeat inside the control list reads "listed twice",
    // while TOFFOLI {0, 1, 1} and CRX {4, 4} hit two different control-versus-target messages.
    // Every case passes {1.0}, which kinds without parameters ignore.
    for (const auto& c : cases)
        expect_throw_with<std::runtime_error>([&] { create_gate(c.name, c.qubits, {1.0}); }, c.message);
    // Qubits beyond those a kind takes are still ignored, repeated or not.
    EXPECT_EQ(create_gate("H", {1, 1}, {}).target_qubits(), Qubits{1});
}

// is_known_gate_name follows create_gate's table, so rx, which create_gate turns into I, is not a
// known name.
TEST(CreateGate, KnownNames) {
    EXPECT_TRUE(is_known_gate_name("SQISWAP"));
    EXPECT_TRUE(is_known_gate_name("TOFFOLI"));
    EXPECT_FALSE(is_known_gate_name("rx"));
    EXPECT_FALSE(is_known_gate_name("MS"));
}

TEST(CreateGate, Failures) {
    // The returned line must also contain " implement " next to the message itself.
    const std::string line = expect_throw_with<std::runtime_error>(
        [] { create_gate("TOFFOLI", {0, 1, 1}, {}); }, "You have set same control and target qubit 1");
    EXPECT_NE(line.find(" implement "), std::string::npos);
    // The arity message gives the qubit and parameter counts the kind needs, then the counts that
    // were given.
    expect_throw_with<std::runtime_error>([] { create_gate("CNOT", {0}, {}); },
                                          "gate CNOT takes 2 qubit(s) and 0 parameter(s), 1 and 0 given");
    expect_throw_with<std::runtime_error>([] { create_gate("RX", {0}, {}); },
                                          "gate RX takes 1 qubit(s) and 1 parameter(s), 1 and 0 given");
    expect_throw_with<std::runtime_error>([] { create_gate("nothing", {}, {}); },
                                          "gate nothing takes 1 qubit(s) and 0 parameter(s), 0 and 0 given");
}

namespace {

// Compares the dagger-applied matrices exactly, not up to phase, so power must keep the global
// phase. isApprox is relative to the matrices' norms, and the second clause also accepts any pair
// whose entries all differ by less than tol in absolute value.
bool same_unitary(const QGate& a, const QGate& b, double tol = 1e-12) {
    return a.matrix(true).isApprox(b.matrix(true), tol) ||
           (a.matrix(true) - b.matrix(true)).cwiseAbs().maxCoeff() < tol;
}

}  // namespace

TEST(GatePower, OneTargetGatesBecomeU4) {
    const double theta = 0.9;
    const QGate ry(RY, {0}, {theta});
    // Even an exponent of 1 rebuilds the gate as U4, and the result must still match RY including
    // its phase.
    const QGate one = ry.power(1.0);
    EXPECT_EQ(one.gate_type(), U4);
    EXPECT_TRUE(same_unitary(one, ry));

    // For each fixed one-qubit kind: power 1 reproduces the gate, power 0 gives the identity
    // exactly rather than up to phase, and squaring power 0.5 gives the gate back.
    for (GateType type : {X, Y, Z, H, T, S, X1, Y1, Z1, I}) {
        const QGate gate(type, {0}, {});
        EXPECT_TRUE(same_unitary(gate.power(1.0), gate)) << gate.name();
        EXPECT_TRUE(gate.power(0.0).matrix(true).isApprox(Eigen::MatrixXcd::Identity(2, 2), 1e-12)) << gate.name();
        const Eigen::MatrixXcd root = gate.power(0.5).matrix(true);
        EXPECT_TRUE((root * root).isApprox(gate.matrix(true), 1e-12)) << gate.name();
    }
    // A negative exponent inverts the gate: RX(theta) to the power -1 equals RX(-theta).
    EXPECT_TRUE(same_unitary(QGate(RX, {0}, {theta}).power(-1.0), QGate(RX, {0}, {-theta})));
    EXPECT_TRUE(same_unitary(QGate(U3, {0}, {0.3, 1.1, -0.4}).power(1.0), QGate(U3, {0}, {0.3, 1.1, -0.4})));
}

TEST(GatePower, ControlsAndDaggerAreKept) {
    // This constructor takes targets, then controls, then parameters: RX on target 0 with control
    // 1.
    const QGate rx(RX, {0}, {1}, {0.4});
    const QGate controlled = rx.power(0.5);
    EXPECT_EQ(controlled.gate_type(), U4);
    EXPECT_EQ(controlled.target_qubits(), Qubits{0});
    EXPECT_EQ(controlled.control_qubits(), Qubits{1});
    EXPECT_FALSE(controlled.is_dagger());
    const Eigen::MatrixXcd root = controlled.matrix(true);
    // Squaring the controlled root reproduces the controlled RX, so the power acts only on the
    // target block.
    EXPECT_TRUE((root * root).isApprox(rx.matrix(true), 1e-12));

    // Two controls on X: the Toffoli of the factory.
    const QGate toffoli(X, {2}, {0, 1}, {});
    const Eigen::MatrixXcd toffoli_root = toffoli.power(0.5).matrix(true);
    EXPECT_TRUE((toffoli_root * toffoli_root).isApprox(toffoli.matrix(true), 1e-12));

    // The dagger is folded into the result: S-dagger raised to 1 still gives S-dagger.
    const QGate s_dagger = QGate(S, {0}, {}).dagger();
    EXPECT_TRUE(same_unitary(s_dagger.power(1.0), s_dagger));
}

TEST(GatePower, GatesThatCannotBeRaisedAreRefused) {
    // Only a unitary gate with exactly one target can be raised; CNOT and TOFFOLI fail on their
    // target count and P0 fails as non-unitary.
    expect_throw_with<std::runtime_error>([] { QGate(CNOT, {0, 1}, {}).power(0.5); },
                                          "gate CNOT acts on 2 targets; only a gate on one target can be raised to "
                                          "a power.");
    expect_throw_with<std::runtime_error>([] { QGate(TOFFOLI, {0, 1, 2}, {}).power(0.5); },
                                          "gate TOFFOLI acts on 3 targets; only a gate on one target can be raised "
                                          "to a power.");
    expect_throw_with<std::runtime_error>([] { QGate(P0, {0}, {}).power(0.5); },
                                          "gate P0 is not unitary; only a unitary gate can be raised to a power.");
}

TEST(GatePower, GatesWithoutATwoByTwoMatrixAreRefused) {
    // The 2 x 2 check comes after the target count: ORACLE built without a matrix has a 0 x 0 one,
    // and CNOT given one target still carries its 4 x 4 matrix.
    expect_throw_with<std::runtime_error>([] { QGate(ORACLE, {0}, {}).power(0.5); },
                                          "gate ORACLE on one target has a 0 x 0 matrix; only a 2 x 2 matrix can be "
                                          "raised to a power.");
    expect_throw_with<std::runtime_error>([] { QGate(CNOT, {0}, {}).power(0.5); },
                                          "gate CNOT on one target has a 4 x 4 matrix; only a 2 x 2 matrix can be "
                                          "raised to a power.");
}

TEST(GateText, IrLines) {
    size_t max_qubit = 0;
    // ir_str takes the running highest qubit and the number of digits after the decimal point; it
    // raises the running value to the largest qubit the gate touches.
    EXPECT_EQ(QGate(H, {0}, {}).ir_str(max_qubit, 8), "H q[0]\n");
    EXPECT_EQ(max_qubit, 0u);
    EXPECT_EQ(QGate(RX, {1}, {1.5707963267948966}).ir_str(max_qubit, 8), "RX q[1],(1.57079633)\n");
    EXPECT_EQ(max_qubit, 1u);
    // CP is written as CR and RPHI as RPhi. With zero digits U2 prints 2.6 as 3 and -0.4 as -0,
    // keeping the sign.
    EXPECT_EQ(QGate(CP, {0, 1}, {0.5}).ir_str(max_qubit, 3), "CR q[0],q[1],(0.500)\n");
    EXPECT_EQ(QGate(RPHI, {0}, {0.5, 1.25}).ir_str(max_qubit, 2), "RPhi q[0],(0.50,1.25)\n");
    EXPECT_EQ(QGate(U2, {0}, {2.6, -0.4}).ir_str(max_qubit, 0), "U2 q[0],(3,-0)\n");

    max_qubit = 0;
    // CONTROL wraps DAGGER, which wraps the gate line, and control qubits count toward the highest
    // qubit, here 4.
    EXPECT_EQ(QGate(H, {2}, {4}, {}).dagger().ir_str(max_qubit, 8),
              "CONTROL q[4]\nDAGGER\nH q[2]\nENDDAGGER\nENDCONTROL\n");
    EXPECT_EQ(max_qubit, 4u);
    EXPECT_EQ(QGate(X, {0}, {3, 5}, {}).ir_str(max_qubit, 8), "CONTROL q[3],q[5]\nX q[0]\nENDCONTROL\n");
    EXPECT_EQ(max_qubit, 5u);

    // The running value is never lowered, so 100 survives gates that touch no qubit; such gates
    // keep the trailing space, and IDLE's parameter list then starts with a comma.
    max_qubit = 100;
    EXPECT_EQ(QGate(BARRIER, {}, {}).ir_str(max_qubit, 8), "BARRIER \n");
    EXPECT_EQ(QGate(IDLE, {}, {3}).ir_str(max_qubit, 1), "IDLE ,(3.0)\n");
    EXPECT_EQ(max_qubit, 100u);
}

TEST(MakeU4Gate, ReproducesItsMatrix) {
    const Eigen::Matrix2cd identity = Eigen::Matrix2cd::Identity();
    // make_u4_gate builds a U4 on the given qubit whose parameters reproduce the matrix including
    // its phase; the identity gives all four parameters 0.
    EXPECT_EQ(make_u4_gate(3, identity).parameters(), (Params{0, 0, 0, 0}));
    EXPECT_EQ(make_u4_gate(3, identity).target_qubits(), Qubits{3});

    Eigen::Matrix2cd x;
    x << 0, 1, 1, 0;
    const Params xs = make_u4_gate(0, x).parameters();
    // For X the decomposition is alpha pi/2, beta -pi, gamma pi, delta 0. Taking U4 as e^{i alpha}
    // RZ(beta) RY(gamma) RZ(delta) with RZ(beta) = diag(e^{-i beta/2}, e^{i beta/2}): i * diag(i,
    // -i) * [[0, -1], [1, 0]] = [[0, 1], [1, 0]].
    const Params expected{M_PI / 2, -M_PI, M_PI, 0};
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(xs[k], expected[k], 1e-15) << k;

    const std::complex<double> i(0, 1);
    Eigen::Matrix2cd diagonal, anti, generic;
    diagonal << std::exp(0.3 * i), 0, 0, std::exp(-1.1 * i);
    anti << 0, std::exp(0.7 * i), std::exp(0.2 * i), 0;
    generic = QGate(U3, {0}, {0.4, -1.2, 2.5}).matrix(true);
    // The round trip must hold for a diagonal matrix, where the RY angle must be a multiple of 2
    // pi, for an anti-diagonal one, and for a generic U3 matrix.
    for (const Eigen::Matrix2cd& u : {x, diagonal, anti, generic})
        EXPECT_TRUE(make_u4_gate(0, u).matrix(true).isApprox(u, 1e-14)) << u;
}

TEST(MakeU4Gate, IdentityUpToPhase) {
    const std::complex<double> phase = std::exp(std::complex<double>(0, 0.8));
    EXPECT_TRUE(is_identity_up_to_phase(phase * Eigen::Matrix2cd::Identity()));
    // A 1e-3 rotation with no phase is not the identity.
    EXPECT_FALSE(is_identity_up_to_phase(QGate(RZ, {0}, {1e-3}).matrix(true)));
    // The test is linear in the angle: leaving out a rotation costs at most
    // about 1e-12, so one of 1e-6 (trace 1 - 1.25e-13) is kept.
    for (const GateType kind : {RX, RY, RZ}) {
        EXPECT_FALSE(is_identity_up_to_phase(phase * QGate(kind, {0}, {1e-6}).matrix(true))) << kind;
        // For each axis a 4e-12 angle still counts as a rotation while 1e-13 counts as the
        // identity, so the cutoff lies between them.
        EXPECT_FALSE(is_identity_up_to_phase(phase * QGate(kind, {0}, {4e-12}).matrix(true))) << kind;
        EXPECT_TRUE(is_identity_up_to_phase(phase * QGate(kind, {0}, {1e-13}).matrix(true))) << kind;
    }
}
