// The translation rules: every rule's output multiplies out to its source
// gate up to a global phase, for random and special parameters, plus the
// hand-worked outputs of the special angles.

#include <gtest/gtest.h>

#include <string>

#include "TranslationTestSupport.h"
#include "Transpiler/TranslationRules.h"

namespace {

using namespace translation_test;

using Rule = std::vector<QGate> (*)(const QGate&);

// One rule under test: its name for failure messages, the function, and the source kind it is fed.
struct RuleCase {
    std::string name;
    Rule rule;
    GateType source;
};

// #function turns the function's name into the case name.
#define RULE(function, source) RuleCase{#function, function, source}

// Some rules appear under several source kinds; translate_cp_to_cx_p, for example, is fed CP,
// CONTROLLED_T and CONTROLLED_S.
const std::vector<RuleCase> kRuleCases{
    RULE(translate_u3_to_rx_rz, U3),        RULE(translate_u3_to_u4, U3),
    RULE(translate_h_to_RZ_X1, H),          RULE(translate_s_to_RZ, S),
    RULE(translate_t_to_RZ, T),             RULE(translate_p_to_RZ, P),
    RULE(translate_x_to_x1, X),             RULE(translate_y_to_x1_rz, Y),
    RULE(translate_z_to_rz, Z),             RULE(translate_i_to_u1, I),
    RULE(translate_u3_to_rphi_rz, U3),      RULE(translate_y1_to_rz_x1, Y1),
    RULE(translate_z1_to_rz, Z1),           RULE(translate_rx_to_rz_x1, RX),
    RULE(translate_ry_to_rz_x1, RY),        RULE(translate_rphi_to_u3, RPHI),
    RULE(translate_rz_to_u1, RZ),           RULE(translate_z_to_u1, Z),
    RULE(translate_t_to_u1, T),             RULE(translate_p_to_u1, P),
    RULE(translate_s_to_u1, S),             RULE(translate_u1_to_u3, U1),
    RULE(translate_u2_to_u3, U2),           RULE(translate_u4_to_u3, U4),
    RULE(translate_y_to_u3, Y),             RULE(translate_ry_to_u3, RY),
    RULE(translate_x_to_u3, X),             RULE(translate_rx_to_u3, RX),
    RULE(translate_h_to_u2, H),             RULE(translate_x_to_rx, X),
    RULE(translate_x1_to_rx, X1),           RULE(translate_y_to_ry, Y),
    RULE(translate_h_to_rx_ry, H),          RULE(translate_x1_to_rphi, X1),
    RULE(translate_u3_to_x1_rz, U3),        RULE(translate_u4_to_x1_rz, U4),
    RULE(translate_ch_to_cx_h_p, CONTROLLED_H),
    RULE(translate_cu1_to_cx_u1, CONTROLLED_U1),
    RULE(translate_cu2_to_cx_u1_u3, CONTROLLED_U2),
    RULE(translate_cu3_to_cx_u1_u3, CONTROLLED_U3),
    RULE(translate_cu4_to_cx_p_u3, CU),
    RULE(translate_cp_to_cx_p, CP),         RULE(translate_cp_to_cx_p, CONTROLLED_T),
    RULE(translate_cp_to_cx_p, CONTROLLED_S),
    RULE(translate_cy_to_cx_p, CONTROLLED_Y),
    RULE(translate_cz_to_cx_h, CZ),
    RULE(translate_crx_to_cx_u1_u3, CONTROLLED_RX),
    RULE(translate_crx_to_cx_u1_u3, CONTROLLED_X1),
    RULE(translate_cry_to_cx_ry, CONTROLLED_RY),
    RULE(translate_cry_to_cx_ry, CONTROLLED_Y1),
    RULE(translate_crz_to_cx_rz, CONTROLLED_RZ),
    RULE(translate_crz_to_cx_rz, CONTROLLED_Z1),
    RULE(translate_crphi_to_oracle, CONTROLLED_RPHI),
    RULE(translate_rxx_to_cx_rz_h, RXX),    RULE(translate_ryy_to_cx_rx_rz, RYY),
    RULE(translate_rzx_to_cx_rz_h, RZX),    RULE(translate_rzz_to_cx_rz, RZZ),
    RULE(translate_iswap_to_cx_s_h, ISWAP), RULE(translate_sqiswap_to_cz_rz_x1, SQISWAP),
    RULE(translate_swap_to_cx, SWAP),       RULE(translate_cx_to_cz_rz_x1, CNOT),
    RULE(translate_cx_to_cp_u3, CNOT),      RULE(translate_cx_to_cz_h, CNOT),
    RULE(translate_oracle_to_cz_u4, ORACLE),
};

#undef RULE

// A source gate of the kind on qubits (a, b) of three: a one-qubit kind on
// a, a two-qubit kind on (a, b), a controlled-kind tag with control a and
// target b.
QGate source_gate(GateType kind, size_t a, size_t b, std::mt19937& rng) {
    // An ORACLE source is a Haar-random 4x4 unitary on (a, b), seeded from rng.
    if (kind == ORACLE) return QOracle({a, b}, synth_test::haar_unitary(4, unsigned(rng())));
    const GateType base = base_kind(kind);
    if (base != kind) {
        // For a controlled-kind tag, the base gate is built with target b and control a, and its
        // type is then overwritten with the tag so the rule sees the tag; unitary_of maps the tag
        // back through base_kind. For example, CONTROLLED_RX becomes RX on b, controlled by a,
        // with one random angle.
        QGate gate(base, std::vector<size_t>{b}, std::vector<size_t>{a}, angles(rng, parameter_count(base)));
        gate.m_gate_type = kind;
        return gate;
    }
    // Single-qubit kinds act on a; other kinds act on (a, b).
    if (is_single_gate(kind)) return QGate(kind, std::vector<size_t>{a}, angles(rng, parameter_count(kind)));
    return QGate(kind, std::vector<size_t>{a, b}, angles(rng, parameter_count(kind)));
}

// Each rule is run on qubit pairs (2, 0) and (0, 1), so both the higher-first and lower-first
// orders are used, with 12 random parameter draws each.
TEST(TranslationRules, EveryRuleMultipliesOutToItsSourceUpToPhase) {
    std::mt19937 rng(18);
    for (const RuleCase& rule : kRuleCases) {
        for (const auto& [a, b] : {std::pair<size_t, size_t>{2, 0}, {0, 1}}) {
            for (int trial = 0; trial < 12; ++trial) {
                const QGate source = source_gate(rule.source, a, b, rng);
                const std::vector<QGate> output = rule.rule(source);
                for (const QGate& gate : output) {
                    // Rule outputs must be plain gates, with no controls and no dagger flags.
                    EXPECT_TRUE(gate.control_qubits().empty()) << rule.name;
                    EXPECT_FALSE(gate.is_dagger()) << rule.name;
                }
                // Both unitaries are taken over 3 qubits so that qubit 2 fits.
                EXPECT_LT(distance_up_to_phase(unitary_of(output, 3), unitary_of({source}, 3)), 1e-9)
                    << rule.name << " on (" << a << ", " << b << ") with parameters "
                    << ::testing::PrintToString(source.parameters());
            }
        }
    }
}

TEST(TranslationRules, DaggeredSourceTranslatesAsIfPlain) {
    const QGate rx(RX, {1}, {0.7});
    const auto plain = translate_rx_to_rz_x1(rx);
    // The daggered RX(0.7) must give the same kinds and parameters as the plain one.
    const auto daggered = translate_rx_to_rz_x1(rx.dagger());
    ASSERT_EQ(plain.size(), daggered.size());
    for (size_t k = 0; k < plain.size(); ++k) {
        EXPECT_EQ(plain[k].gate_type(), daggered[k].gate_type());
        EXPECT_EQ(plain[k].parameters(), daggered[k].parameters());
    }
}

TEST(TranslationRules, NormalizeAngleReducesIntoOneTurn) {
    // normalize_angle reduces into [0, 2π): -π/2 becomes 3π/2, and 5π/2 becomes π/2.
    EXPECT_DOUBLE_EQ(normalize_angle(-kPi / 2), 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(normalize_angle(5 * kPi / 2), kPi / 2);
    EXPECT_DOUBLE_EQ(normalize_angle(0), 0);
    // 4π is checked with a tolerance instead of exact equality.
    EXPECT_NEAR(normalize_angle(4 * kPi), 0, 1e-12);
}

struct Expected {
    GateType kind;
    std::vector<size_t> targets;
    std::vector<double> parameters;
};

// Compares the gate count first and stops on a mismatch, then checks each gate's kind, target
// qubits, parameter count, and parameters within 1e-12.
void expect_gates(const std::vector<QGate>& gates, const std::vector<Expected>& expected) {
    ASSERT_EQ(gates.size(), expected.size());
    for (size_t k = 0; k < gates.size(); ++k) {
        EXPECT_EQ(gates[k].gate_type(), expected[k].kind) << "gate " << k;
        EXPECT_EQ(gates[k].target_qubits(), expected[k].targets) << "gate " << k;
        ASSERT_EQ(gates[k].parameters().size(), expected[k].parameters.size()) << "gate " << k;
        for (size_t p = 0; p < expected[k].parameters.size(); ++p)
            EXPECT_NEAR(gates[k].parameters()[p], expected[k].parameters[p], 1e-12) << "gate " << k;
    }
}

TEST(TranslationRules, RotationsThatAreWholeTurnsVanish) {
    // Angles of 0, 2π and 4π give an empty gate list.
    EXPECT_TRUE(translate_rx_to_rz_x1(QGate(RX, {0}, {0.0})).empty());
    EXPECT_TRUE(translate_rx_to_rz_x1(QGate(RX, {0}, {2 * kPi})).empty());
    EXPECT_TRUE(translate_ry_to_rz_x1(QGate(RY, {0}, {4 * kPi})).empty());
    // RX(-π/2) on qubit 1 becomes RZ(-π), X1, RZ(-π).
    expect_gates(translate_rx_to_rz_x1(QGate(RX, {1}, {-kPi / 2})),
                 {{RZ, {1}, {-kPi}}, {X1, {1}, {}}, {RZ, {1}, {-kPi}}});
}

TEST(TranslationRules, EulerFormsTakeTheSpecialCases) {
    const double phi = 0.4, lambda = -0.3;
    // A general θ of π/2 gives three gates.
    EXPECT_EQ(translate_u3_to_x1_rz(QGate(U3, {0}, {kPi / 2, phi, lambda})).size(), 3u);
    expect_gates(translate_u3_to_x1_rz(QGate(U3, {0}, {0.0, phi, lambda})),
                 {{RZ, {0}, {phi + normalize_angle(lambda)}}});
    // A θ just short of 2π takes the five-gate form, not the zero-angle case.
    EXPECT_EQ(translate_u3_to_x1_rz(QGate(U3, {0}, {2 * kPi - 1e-9, 0, 0})).size(), 5u);
    // A half turn is an X gate, not X1.
    expect_gates(translate_u3_to_x1_rz(QGate(U3, {2}, {kPi, 0, 0})), {{RZ, {2}, {0}}, {X, {2}, {}}, {RZ, {2}, {kPi}}});
    // translate_u3_to_rx_rz returns nothing when it is given a U2.
    EXPECT_TRUE(translate_u3_to_rx_rz(QGate(U2, {0}, {0.1, 0.2})).empty());
}

TEST(TranslationRules, ControlledFixedKindsUseTheirAngles) {
    QGate controlled_t(T, {1}, {0}, {});
    controlled_t.m_gate_type = CONTROLLED_T;
    // T's angle π/4 is split into P(π/8) on the control, CNOT, P(-π/8) on the target, CNOT, and
    // P(π/8) on the target.
    expect_gates(translate_cp_to_cx_p(controlled_t), {{P, {0}, {kPi / 8}},
                                                      {CNOT, {0, 1}, {}},
                                                      {P, {1}, {-kPi / 8}},
                                                      {CNOT, {0, 1}, {}},
                                                      {P, {1}, {kPi / 8}}});
    QGate controlled_x1(X1, {1}, {0}, {});
    controlled_x1.m_gate_type = CONTROLLED_X1;
    // The U3 angles of -π/4 and π/4 are halves of π/2.
    expect_gates(translate_crx_to_cx_u1_u3(controlled_x1), {{U1, {1}, {kPi / 2}},
                                                            {CNOT, {0, 1}, {}},
                                                            {U3, {1}, {-kPi / 4, 0, 0}},
                                                            {CNOT, {0, 1}, {}},
                                                            {U3, {1}, {kPi / 4, -kPi / 2, 0}}});
}

TEST(TranslationRules, SqiswapUsesTwoCzAndOnlyRzAndX1) {
    const auto gates = translate_sqiswap_to_cz_rz_x1(QGate(SQISWAP, {3, 1}, {}));
    EXPECT_EQ(synth_test::count_kind(gates, CZ), 2u);
    EXPECT_EQ(kinds_of(gates), (std::set<GateType>{X1, RZ, CZ}));
    // The pair (3, 1) is given high qubit first, and the unitary is compared over 4 qubits.
    EXPECT_LT(distance_up_to_phase(unitary_of(gates, 4), unitary_of({QGate(SQISWAP, {3, 1}, {})}, 4)), 1e-12);
}

TEST(TranslationRules, OracleRuleSynthesisesTwoQubitsAndRefusesThree) {
    std::mt19937 rng(5);
    const QGate oracle = QOracle({2, 0}, synth_test::haar_unitary(4, 9));
    const auto gates = translate_oracle_to_cz_u4(oracle);
    // The output may hold at most 3 CZ and 8 U4 gates, and no other kind.
    EXPECT_LE(synth_test::count_kind(gates, CZ), 3u);
    EXPECT_LE(synth_test::count_kind(gates, U4), 8u);
    EXPECT_EQ(synth_test::count_kind(gates, CZ) + synth_test::count_kind(gates, U4), gates.size());
    try {
        // A three-qubit oracle must throw runtime_error with exactly this message.
        translate_oracle_to_cz_u4(QOracle({0, 1, 2}, synth_test::haar_unitary(8, 3)));
        FAIL() << "a three-qubit ORACLE was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "translate_oracle_to_cx_u4 only support two qubits oracle");
    }
}

TEST(TranslationRules, ControlledOneTargetOracleTranslates) {
    // A one-qubit ORACLE under one control: the full 4x4 matrix over the
    // ascending pair, whatever the order of control and target.
    for (const auto& [control, target] : {std::pair<size_t, size_t>{2, 0}, {0, 2}}) {
        // A Haar-random 2x2 unitary with seed 4, so the same matrix is used for both orders.
        QGate oracle = QOracle({target}, synth_test::haar_unitary(2, 4));
        oracle.control_in_place({control});
        const auto gates = translate_oracle_to_cz_u4(oracle);
        EXPECT_LT(distance_up_to_phase(unitary_of(gates, 3), unitary_of({oracle}, 3)), 1e-9);
        // The dagger stays with the caller.
        const auto daggered = translate_oracle_to_cz_u4(oracle.dagger());
        // The daggered oracle's output is compared with the undaggered oracle's unitary.
        EXPECT_LT(distance_up_to_phase(unitary_of(daggered, 3), unitary_of({oracle}, 3)), 1e-9);
    }
}

}  // namespace
