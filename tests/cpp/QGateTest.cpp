/*
 * Checks the gate value type: how it is built from a gate type, targets, controls and parameters,
 * how names are looked up, the dagger flag, the copying and in-place ways to add or replace
 * controls, the gates that refuse controls, oracle gates built from a matrix, and the error
 * reporter. expect_throw_with checks the exception type and message. It returns the report line
 * written before the throw, so an empty result means the failing call wrote no line. Report lines
 * hold the file, line, function and message, separated by spaces.
 */
#include <gtest/gtest.h>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "TestSupport.h"
#include "Utils/ErrorReport.h"

using namespace Vexil3;
using Qubits = std::vector<size_t>;

TEST(QGate, ThreeArgumentConstructor) {
    // The three-argument form takes the type, the targets and the parameters, so the gate starts
    // with no controls and is not daggered.
    const QGate gate(RX, {0}, {0.5});
    EXPECT_EQ(gate.name(), "RX");
    EXPECT_EQ(gate.gate_type(), RX);
    EXPECT_EQ(gate.target_qubits(), Qubits{0});
    EXPECT_TRUE(gate.control_qubits().empty());
    EXPECT_EQ(gate.parameters(), std::vector<double>{0.5});
    EXPECT_FALSE(gate.is_dagger());
    EXPECT_EQ(gate.m_matrix.size(), 0);
    EXPECT_EQ(gate.m_kind, 0);
    EXPECT_TRUE(gate.m_reserved.empty());
}

TEST(QGate, UnnamedTypesCannotBeMade) {
    // Neither value has an entry in the map the lookup uses, so the constructor fails inside
    // map::at. implement fails the same way but also writes a report line naming itself.
    for (int value : {12, 40}) {
        const auto type = static_cast<GateType>(value);
        const std::string err = expect_throw_with<std::out_of_range>([&] { QGate(type, {0}, {}); },
                                                                     "map::at:  key not found");
        EXPECT_TRUE(err.empty());
        const std::string line = expect_throw_with<std::runtime_error>(
            [&] { QGateImplementation::getInstance().implement(type, {0}, {}, {}); }, "map::at:  key not found");
        EXPECT_NE(line.find(" implement map::at:  key not found\n"), std::string::npos) << line;
    }
    // GATE_NOP and GATE_UNDEFINED, unlike the two values above, resolve to their own names.
    EXPECT_EQ(QGate(GATE_NOP, {0}, {}).name(), "GATE_NOP");
    EXPECT_EQ(QGate(GATE_UNDEFINED, {0}, {}).name(), "GATE_UNDEFINED");
}

TEST(QGate, QubitsListsControlsThenTargets) {
    const QGate gate(X, {0}, {2, 1}, {});
    // Controls come first, in the order given and not sorted, then targets: controls {2, 1} with
    // target 0 give {2, 1, 0}.
    EXPECT_EQ(gate.qubits(), (Qubits{2, 1, 0}));
    EXPECT_EQ(gate.qubits_num(), 3u);
}

TEST(QGate, DaggerOperations) {
    QGate gate(S, {0}, {});
    // dagger returns a toggled copy, so calling it twice restores the flag and leaves the original
    // unchanged. set_dagger sets the flag rather than toggling it, while dagger_in_place toggles
    // it.
    EXPECT_TRUE(gate.dagger().is_dagger());
    EXPECT_FALSE(gate.dagger().dagger().is_dagger());
    EXPECT_FALSE(gate.is_dagger());
    gate.set_dagger(true);
    gate.set_dagger(true);
    EXPECT_TRUE(gate.is_dagger());
    gate.dagger_in_place();
    EXPECT_FALSE(gate.is_dagger());
}

TEST(QGate, ControlOperations) {
    const QGate x(X, {0}, {1}, {});
    // add_control works on a copy and skips a qubit already present, so adding 1 to {1} leaves
    // {1}.
    EXPECT_EQ(x.add_control(1).control_qubits(), Qubits{1});
    EXPECT_EQ(x.add_control(2).control_qubits(), (Qubits{1, 2}));
    EXPECT_EQ(x.control_qubits(), Qubits{1});  // the copy forms leave the gate alone

    QGate plain(X, {0}, {});
    // Repeats within the added list are dropped as well: {1, 1, 2} becomes {1, 2}.
    plain.add_control_in_place(Qubits{1, 1, 2});
    EXPECT_EQ(plain.control_qubits(), (Qubits{1, 2}));
    plain.clear_control();
    EXPECT_TRUE(plain.control_qubits().empty());

    const QGate x3(X, {0}, {});
    expect_throw_with<std::runtime_error>([&] { x3.control(Qubits{3, 3}); }, "qubit 3 is listed twice");
    expect_throw_with<std::runtime_error>([&] { x3.control(Qubits{0}); }, "qubit 0 is both a control and a target");
    // control replaces the existing controls rather than adding to them, in both the single-qubit
    // and the list form.
    EXPECT_EQ(QGate(X, {0}, {1, 2}, {}).control(size_t{5}).control_qubits(), Qubits{5});
    EXPECT_EQ(QGate(X, {0}, {1, 2}, {}).control(Qubits{4}).control_qubits(), Qubits{4});

    QGate in_place(H, {0}, {});
    // control_in_place returns the gate itself, so calls can be chained.
    EXPECT_EQ(&in_place.control_in_place({3}), &in_place);
    EXPECT_EQ(in_place.control_qubits(), Qubits{3});
}

TEST(QGate, ControlRefusals) {
    QGate idle(IDLE, {0}, {});
    // For IDLE the copying add_control refuses outright and writes no report line.
    // add_control_in_place accepts a qubit that is not a target and refuses only one that is.
    const std::string err = expect_throw_with<std::runtime_error>([&] { idle.add_control(0); },
                                                                  "Gate IDLE not support control.");
    EXPECT_TRUE(err.empty());
    idle.add_control_in_place(size_t{1});
    EXPECT_EQ(idle.control_qubits(), Qubits{1});
    expect_throw_with<std::runtime_error>([&] { idle.add_control_in_place(size_t{0}); },
                                          "qubit 0 is both a control and a target");

    // For each of these types both list forms refuse control, and a failed in-place call leaves
    // the controls untouched.
    for (GateType type : {BARRIER, Measure, ECHO, IDLE}) {
        const QGate gate(type, {0}, {});
        const std::string message = "Gate " + gate.name() + " not support control.";
        expect_throw_with<std::runtime_error>([&] { gate.control(Qubits{1}); }, message);
        QGate copy = gate;
        expect_throw_with<std::runtime_error>([&] { copy.control_in_place({1}); }, message);
        EXPECT_TRUE(copy.control_qubits().empty());
    }

    const QGate barrier(BARRIER, {0}, {});
    // On BARRIER the single-qubit control refuses only a qubit that is already a target. Qubit 1
    // is accepted, and with no targets even qubit 0 is.
    expect_throw_with<std::runtime_error>([&] { barrier.control(size_t{0}); }, "Control error!!!!");
    EXPECT_EQ(barrier.control(size_t{1}).control_qubits(), Qubits{1});
    EXPECT_EQ(QGate(BARRIER, {}, {}).control(size_t{0}).control_qubits(), Qubits{0});
}

TEST(QGate, ImplementRefusesSharedControlAndTarget) {
    // implement reports overlap between controls and targets through the error reporter. CNOT with
    // targets {0, 1} and control 1 overlaps on qubit 1.
    const std::string line = expect_throw_with<std::runtime_error>(
        [] { QGateImplementation::getInstance().implement(CNOT, {0, 1}, {1}, {}); },
        "You have set same control and target qubit 1");
    EXPECT_NE(line.find(" implement You have set same control and target qubit 1\n"), std::string::npos) << line;
    // The report line starts with the bare source file name, with its directories cut off.
    EXPECT_EQ(line.substr(0, line.find(' ')), "QGate.cpp");

    expect_throw_with<std::runtime_error>([] { QGateImplementation::getInstance().implement(X, {2}, {0, 0}, {}); },
                                          "qubit 0 is listed twice");
    expect_throw_with<std::runtime_error>([] { QGate(X, {0}, {1, 1}, {}); }, "qubit 1 is listed twice");
    expect_throw_with<std::runtime_error>([] { QOracle({0, 0}, Eigen::MatrixXcd::Identity(4, 4)); },
                                          "qubit 0 is listed twice");
}

TEST(QGate, Oracle) {
    // An oracle on n qubits needs a square matrix of side 2^n. Two qubits need 4 x 4, so 2 x 2 is
    // refused, and the report names QGate as the function.
    const std::string line = expect_throw_with<std::runtime_error>(
        [] { QOracle({0, 1}, Eigen::MatrixXcd::Identity(2, 2)); }, "Oracle gate arg error.");
    EXPECT_NE(line.find(" QGate Oracle gate arg error.\n"), std::string::npos) << line;
    // Not square, and sides that are not a power of two, are refused too.
    expect_throw_with<std::runtime_error>([] { QOracle({0, 1}, Eigen::MatrixXcd::Identity(4, 8)); },
                                          "Oracle gate arg error.");
    expect_throw_with<std::runtime_error>([] { QOracle({0, 1}, Eigen::MatrixXcd::Identity(5, 5)); },
                                          "Oracle gate arg error.");

    // A valid oracle keeps its qubits as targets in the given order, has no parameters and stores
    // the matrix.
    const QGate oracle = QOracle({3, 5}, Eigen::MatrixXcd::Identity(4, 4));
    EXPECT_EQ(oracle.gate_type(), ORACLE);
    EXPECT_EQ(oracle.name(), "ORACLE");
    EXPECT_EQ(oracle.target_qubits(), (Qubits{3, 5}));
    EXPECT_TRUE(oracle.parameters().empty());
    EXPECT_EQ(oracle.m_matrix, Eigen::MatrixXcd::Identity(4, 4));
}

TEST(ErrorReport, SourceFileName) {
    // The name is cut after the last forward slash when there is one, so a later backslash stays.
    // With no forward slash, the cut falls after the last backslash.
    EXPECT_EQ(source_file_name("src/Core/QGate.cpp"), "QGate.cpp");
    EXPECT_EQ(source_file_name("a/b\\c.cpp"), "b\\c.cpp");
    EXPECT_EQ(source_file_name("a\\b\\c.cpp"), "c.cpp");
    EXPECT_EQ(source_file_name("plain.cpp"), "plain.cpp");
}

TEST(ErrorReport, WritesOneLineThenThrows) {
    const std::string line = expect_throw_with<std::runtime_error>(
        [] { report_error("/x/y/Source.cpp", 42, "fn", "went wrong"); }, "went wrong");
    EXPECT_EQ(line, "Source.cpp 42 fn went wrong\n");
}
