/*
 * Checks that apply_noise_model rewrites a program by copying its gates with any enclosing
 * controls and dagger, then inserting after each matching gate its error. A drawn Pauli error
 * becomes a circuit and a Kraus error becomes a Karus operation. Barriers, ECHO and IDLE gates are
 * dropped and nested programs and circuits are flattened. Measurements receive their read-out
 * matrix. describe turns the output into one text line per operation, so each test compares lines
 * with an expected list. The last tests drive the NoiseCircuit singleton directly through its
 * inherited control and dagger state.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "Core/Noise/NoiseCircuit.h"
#include "Core/QuantumMachine/RandomSources.h"
#include "TestSupport.h"

using namespace Vexil3;

namespace {

// Comma-joined, no spaces: {3, 5} gives "3,5".
std::string qubit_list(const std::vector<size_t>& qubits) { return fmt::format("{}", fmt::join(qubits, ",")); }

// Controls come before the ';' and targets after it, with "dg" marking a daggered gate. Example:
// CNOT with control 1 on target 0 gives "CNOT(1;0)".
std::string describe_gate(const QGate& gate) {
    std::string text = gate.name() + (gate.is_dagger() ? "dg" : "") + "(";
    if (!gate.control_qubits().empty()) text += qubit_list(gate.control_qubits()) + ";";
    return text + qubit_list(gate.target_qubits()) + ")";
}

// The output program as one line per operation, in order:
// "H(0)", "CNOT(0;1)" (controls;targets), "Sdg(0)", "{X(0)}" for a drawn
// error circuit, "K(1)x2" for Kraus operators, "M2>1 0.9" for a measurement
// (qubit, bit and its read-out weight of 0 for outcome 0).
std::vector<std::string> describe(const QProg& prog) {
    std::vector<std::string> lines;
    for (const QProgOp& operation : prog.operation_list) {
        std::visit(
            [&](const auto& op) {
                using T = std::decay_t<decltype(op)>;
                if constexpr (std::is_same_v<T, QGate>) {
                    lines.push_back(describe_gate(op));
                } else if constexpr (std::is_same_v<T, QCircuit>) {
                    std::vector<std::string> gates;
                    for (const QGate& gate : op.gate_operations(false)) gates.push_back(describe_gate(gate));
                    lines.push_back("{" + fmt::format("{}", fmt::join(gates, " ")) + "}");
                } else if constexpr (std::is_same_v<T, Karus>) {
                    lines.push_back(fmt::format("K({})x{}", qubit_list(op.qubits()), op.karus_matrices().size()));
                } else if constexpr (std::is_same_v<T, QMeasure>) {
                    lines.push_back(fmt::format("M{}>{} {}", op.get_qubit(), op.get_cbit().index,
                                                op.get_read_out_probs()[0][0]));
                } else {
                    // Any other operation kind gets a single placeholder line, so an unexpanded
                    // nested program would show up as "program".
                    lines.push_back("program");
                }
            },
            operation);
    }
    return lines;
}

using Lines = std::vector<std::string>;

// Targets come before controls, the reverse of the printed form, and the gate is built with no
// parameters.
QGate gate(GateType type, std::vector<size_t> targets, std::vector<size_t> controls = {}) {
    return QGateImplementation::getInstance().implement(type, targets, controls, {});
}

QMeasure measure(size_t qubit, size_t bit) { return QMeasure(Qubit{qubit}, CBit{0, bit}); }

}  // namespace

TEST(NoiseCircuit, WithoutNoiseCopiesGatesAndMeasurements) {
    QCircuit inner;
    inner.append_gate(gate(X, {1}));
    inner.append_gate(gate(CNOT, {2}, {1}));
    QProg nested;
    nested.append(gate(Z, {2}));
    QProg prog;
    prog.append(gate(H, {0}));
    prog.append(gate(BARRIER, {0, 1}));
    prog.append(inner.control({0}));
    prog.append(gate(ECHO, {1}));
    prog.append(gate(IDLE, {1}));
    prog.append(nested);
    prog.append(measure(0, 0));
    prog.append(measure(2, 1));
    const Lines expected{"H(0)", "X(0;1)", "CNOT(1,0;2)", "Z(2)", "M0>0 1", "M2>1 1"};
    // BARRIER, ECHO and IDLE do not appear in the output. The controlled circuit's gates gain
    // control 0 after their own controls, and with no read-out error a measurement's weight is 1.
    EXPECT_EQ(describe(apply_noise_model(prog, NoiseModel())), expected);
}

TEST(NoiseCircuit, PauliErrorFollowsTheNoisyGatesOnly) {
    NoiseModel model;
    // The error is registered only for X on qubit 0, so X(1) and Y(0) get nothing; probability 1
    // means the X error is always drawn.
    model.add_quantum_error(pauli_x_error(1), X, {0});
    QProg prog;
    prog.append(gate(X, {0}));
    prog.append(gate(X, {1}));
    prog.append(gate(Y, {0}));
    EXPECT_EQ(describe(apply_noise_model(prog, model)), (Lines{"X(0)", "{X(0)}", "X(1)", "Y(0)"}));
}

TEST(NoiseCircuit, KrausErrorBecomesAKrausOperation) {
    NoiseModel model;
    // An empty qubit list matches the gate on every qubit, so both H(0) and H(1) are followed by
    // the two damping operators.
    model.add_quantum_error(amplitude_damping_error(0.1), H, {});
    QProg prog;
    prog.append(gate(H, {0}));
    prog.append(gate(X, {0}));
    prog.append(gate(H, {1}));
    const QProg& noisy = apply_noise_model(prog, model);
    EXPECT_EQ(describe(noisy), (Lines{"H(0)", "K(0)x2", "X(0)", "H(1)", "K(1)x2"}));
    EXPECT_EQ(std::get<Karus>(noisy.operation_list[1]).karus_matrices(), amplitude_damping_error(0.1).karus_matrices());
}

TEST(NoiseCircuit, DaggeredCircuitIsRewrittenInReverse) {
    NoiseModel model;
    model.add_quantum_error(pauli_z_error(1), std::vector<GateType>{S, T}, {});
    model.add_quantum_error(amplitude_damping_error(0.2), T, {});
    QCircuit circuit;
    circuit.append_gate(gate(S, {0}));
    circuit.append_gate(gate(T, {0}));
    QProg prog;
    prog.append(circuit.dagger());
    // S then T daggered become Tdg then Sdg. T's two errors follow it in registration order, and
    // the errors themselves are not daggered.
    EXPECT_EQ(describe(apply_noise_model(prog, model)), (Lines{"Tdg(0)", "{Z(0)}", "K(0)x2", "Sdg(0)", "{Z(0)}"}));
}

TEST(NoiseCircuit, TwoQubitGatesAndControlledGates) {
    NoiseModel model;
    // The pair {0, 1} matches CNOT(1;0) but not CNOT(1;2), and the error circuit lists the
    // control's qubit first.
    model.add_quantum_error(pauli_x_error(1), CNOT, {0, 1});
    model.add_quantum_error(pauli_y_error(1), X, {});
    QProg prog;
    prog.append(gate(CNOT, {0}, {1}));  // target 0, control 1: the pair (0, 1) in either order
    prog.append(gate(CNOT, {2}, {1}));
    prog.append(gate(X, {2}, {0}));  // a one-qubit error spread over control and target
    EXPECT_EQ(describe(apply_noise_model(prog, model)),
              (Lines{"CNOT(1;0)", "{X(1) X(0)}", "CNOT(1;2)", "X(0;2)", "{Y(0) Y(2)}"}));
}

TEST(NoiseCircuit, KrausErrorThatDoesNotFitTheGateIsRefused) {
    NoiseModel model;
    model.add_quantum_error(amplitude_damping_error(0.1), X, {});
    QProg prog;
    prog.append(gate(X, {2}, {0}));
    // A one-qubit Kraus error on the two-qubit gate X(0;2) must throw this message, and the
    // returned report must mention check_fits_gate.
    const std::string report = expect_throw_with<std::runtime_error>(
        [&] { apply_noise_model(prog, model); }, "karus error on 1 qubit(s) does not fit gate X on 2 qubit(s).");
    EXPECT_NE(report.find("check_fits_gate"), std::string::npos);

    // A two-qubit Kraus error fits a singly controlled one-qubit gate.
    NoiseModel two;
    // The tensor product of two one-qubit damping errors gives 2 * 2 = 4 operators on qubits (0,
    // 2).
    two.add_quantum_error(amplitude_damping_error(0.1).tensor(amplitude_damping_error(0.2)), X, {});
    EXPECT_EQ(describe(apply_noise_model(prog, two)), (Lines{"X(0;2)", "K(0,2)x4"}));
}

TEST(NoiseCircuit, MeasurementsTakeTheirReadOutMatrix) {
    NoiseModel model;
    model.add_all_qubit_read_out_error({{0.9, 0.1}, {0.2, 0.8}});
    // The matrix given for qubit 2 takes precedence over the all-qubit one, so qubit 2 gets weight
    // 0.7 while qubit 3 gets 0.9.
    model.add_read_out_error({{0.7, 0.3}, {0.4, 0.6}}, 2);
    QProg prog;
    prog.append(measure(2, 0));
    prog.append(measure(3, 1));
    EXPECT_EQ(describe(apply_noise_model(prog, model)), (Lines{"M2>0 0.7", "M3>1 0.9"}));
}

TEST(NoiseCircuit, KrausOperationsOfTheInputPassUnchanged) {
    QProg prog;
    prog.append(gate(H, {0}));
    // The input's own Karus operation follows the one drawn for H, with no error added after it.
    prog.append(Karus({0}, {{1, 0, 0, 0}, {0, 0, 0, 1}}));
    NoiseModel model;
    model.add_all_qubit_quantum_error(amplitude_damping_error(0.1), H);
    EXPECT_EQ(describe(apply_noise_model(prog, model)), (Lines{"H(0)", "K(0)x2", "K(0)x2"}));
}

TEST(NoiseCircuit, EveryRewriteDrawsAfresh) {
    NoiseModel model;
    model.add_all_qubit_quantum_error(pauli_x_error(0.5), H);
    QProg prog;
    for (size_t q = 0; q < 32; ++q) prog.append(gate(H, {q}));
    NoiseCircuit& instance = NoiseCircuit::get_instance();
    // rewrite returns the singleton's own m_prog, so its lines are captured before the next
    // rewrite.
    const QProg& first = instance.rewrite(prog, model);
    EXPECT_EQ(&first, &instance.m_prog);
    const Lines once = describe(first);
    EXPECT_NE(describe(apply_noise_model(prog, model)), once);  // equal with probability 2^-32
    // 64 lines means each of the 32 H gates is followed by one error-circuit line, whichever Pauli
    // is drawn.
    EXPECT_EQ(once.size(), 64u);
}

TEST(NoiseCircuit, InheritedDaggerAndControlsApplyToTheCopiedGate) {
    NoiseModel model;
    model.add_quantum_error(pauli_x_error(1), S, {});
    NoiseCircuit& instance = NoiseCircuit::get_instance();
    // Rewriting an empty program sets the model before the inherited state is set by hand for the
    // direct process_gate calls.
    instance.rewrite(QProg(), model);
    instance.m_is_dagger = true;
    instance.m_control_qubits = {5, 3};
    instance.process_gate(gate(S, {0}, {3}));
    instance.process_gate(gate(S, {1}).dagger());
    // Clears the inherited dagger and controls so that later uses of the singleton start from a
    // plain walk.
    instance.reset_walk_state();
    // The errors follow the gate's own qubits, untouched by the inherited state.
    EXPECT_EQ(describe(instance.m_prog), (Lines{"Sdg(3,5;0)", "{X(3) X(0)}", "S(3,5;1)", "{X(1)}"}));
}

// A gate inside a controlled or daggered circuit is copied with the enclosing
// controls and adjoint, while its errors are looked up and placed on the
// gate's own qubits, as for the same gate outside the circuit.
TEST(NoiseCircuit, GatesInControlledCircuitsTakeTheErrorsOfTheirOwnQubits) {
    NoiseModel flip_on_1;
    flip_on_1.add_quantum_error(pauli_x_error(1), X, {1});
    NoiseModel damping;
    damping.add_all_qubit_quantum_error(amplitude_damping_error(0.1), std::vector<GateType>{X, H});
    NoiseModel phase;
    phase.add_all_qubit_quantum_error(pauli_z_error(1), std::vector<GateType>{S, X});

    auto circuit = [](std::vector<QGate> gates) {
        QCircuit c;
        for (const QGate& g : gates) c.append_gate(g);
        return c;
    };
    QCircuit nested;  // a controlled circuit followed by a gate, all under one more control
    nested.append_circuit(circuit({gate(X, {1})}).control({0}));
    nested.append_gate(gate(H, {1}));

    struct Case {
        const char* name;
        // Held by reference, so the three models must outlive the cases; they do, being declared
        // above in the same scope.
        const NoiseModel& model;
        QCircuit circuit;
        Lines expected;
    };
    // In the first case only X on qubit 1 matches the error registered on {1}. In the own-control
    // case the Z error spans own control 3 and target 1 but not the enclosing control 0. In the
    // nested case the inner control 0 comes before the outer control 2.
    const std::vector<Case> cases{
        {"flip registered on qubit 1", flip_on_1, circuit({gate(X, {0}), gate(X, {1})}).control({2}),
         {"X(2;0)", "X(2;1)", "{X(1)}"}},
        {"one-qubit Kraus error", damping, circuit({gate(X, {1})}).control({0}), {"X(0;1)", "K(1)x2"}},
        {"daggered and controlled", phase, circuit({gate(S, {0}), gate(T, {1})}).dagger().control({2}),
         {"Tdg(2;1)", "Sdg(2;0)", "{Z(0)}"}},
        {"own control kept", phase, circuit({gate(X, {1}, {3})}).control({0}), {"X(3,0;1)", "{Z(3) Z(1)}"}},
        {"nested controls", damping, nested.control({2}), {"X(0,2;1)", "K(1)x2", "H(2;1)", "K(1)x2"}},
    };
    for (const Case& c : cases) {
        QProg prog;
        prog.append(c.circuit);
        EXPECT_EQ(describe(apply_noise_model(prog, c.model)), c.expected) << c.name;
    }
}
