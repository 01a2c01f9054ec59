// TessarIR text compiled into programs: hand-written programs against their
// expected gate lists, and every refusal with its exact message.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Compiler/CompilerError.h"
#include "Compiler/TessarIRCompiler.h"
#include "Core/QuantumCircuit/QProg.h"
#include "TestSupport.h"

using namespace Vexil3;

namespace {

// Compiles text read from an in-memory stream and returns the top-level nodes. Any exception
// thrown while compiling reaches the caller, which is how each refusal's message is read.
std::vector<QProgNode> compile_nodes(const std::string& text) {
    CompilerTessarIR::TessarIRCompiler compiler(std::make_shared<std::istringstream>(text),
                                                std::make_shared<DebugCallTree>("test"));
    return compiler.get_nodes();
}

// Joins without spaces, so {0,1,2} gives "0,1,2". An empty list gives nothing, which is why a
// BARRIER over no qubits reads "BARRIER[]".
std::string join(const std::vector<size_t>& values) { return fmt::format("{}", fmt::join(values, ",")); }

// "H[0]", "RX[1](0.5)", "X[2]c[0,1]", "T[0]^" (daggered), "M[0>1]", and a
// circuit as "{...}" of its gates with the circuit's daggers and controls applied.
std::string describe(const QGate& gate) {
    // Targets and controls are kept apart: TOFFOLI q[0],q[1],q[2] appears as "X[2]c[0,1]", a gate
    // on qubit 2 controlled by qubits 0 and 1.
    std::string text = gate.name() + "[" + join(gate.target_qubits()) + "]";
    if (!gate.control_qubits().empty()) text += "c[" + join(gate.control_qubits()) + "]";
    // fmt's default double form prints the shortest exact text, so 64.0 reads "64" and -1.5e-1
    // reads "-0.15", as the expected strings assume.
    if (!gate.parameters().empty()) text += fmt::format("({})", fmt::join(gate.parameters(), ","));
    // The dagger mark comes last, after any controls and parameters, as in "H[1]c[2]^".
    if (gate.is_dagger()) text += "^";
    return text;
}

// Circuits are flattened to their gates inside one pair of braces, so a circuit nested in another
// shows no inner braces. A daggered block shows its gates reversed: "DAGGER { H q[0] T q[1] }"
// gives "{T[1]^ H[0]^}".
std::string describe(const std::vector<QProgNode>& nodes) {
    std::vector<std::string> parts;
    for (const QProgNode& node : nodes) {
        if (const auto* gate = std::get_if<QGate>(&node)) {
            parts.push_back(describe(*gate));
        } else if (const auto* measure = std::get_if<QMeasure>(&node)) {
            parts.push_back(fmt::format("M[{}>{}]", measure->get_qubit(), measure->get_cbit().index));
        } else {
            std::vector<std::string> inner;
            for (const QGate& gate : std::get<QCircuit>(node).gate_operations(false)) inner.push_back(describe(gate));
            parts.push_back("{" + fmt::format("{}", fmt::join(inner, " ")) + "}");
        }
    }
    return fmt::format("{}", fmt::join(parts, " "));
}

}  // namespace

TEST(TessarIRCompiler, HandWrittenPrograms) {
    struct Case {
        const char* text;
        const char* gates;
    };
    // An empty expectation means no nodes. A bare q covers the qubits of the latest QINIT, and
    // none before any QINIT; it makes one gate per qubit, except BARRIER, which takes them all.
    // QIF and QWHILE conditions are settled while compiling, and only a taken branch's QINIT
    // counts. q[7/2] is qubit 3, 2^3^2 is 64 so ^ groups from the left, and IDLE's 2.9 becomes 2.
    // CR, CRX and TOFFOLI become CP, a controlled RX and a doubly controlled X.
    const Case cases[] = {
        {"", ""},
        {"// only a comment\n/* and a block */", ""},
        {"QINIT 3\nH q", "H[0] H[1] H[2]"},
        {"H q\nQINIT 1\nH q", "H[0]"},
        {"QINIT 2\nRX q,(0.5)", "RX[0](0.5) RX[1](0.5)"},
        {"QINIT 3\nH q[0], q, q[1]", "H[0] H[0] H[1] H[2] H[1]"},
        {"QINIT 3\nBARRIER q", "BARRIER[0,1,2]"},
        {"QINIT 3\nBARRIER q[0], q[2]\nBARRIER q, q[1]", "BARRIER[0,2] BARRIER[1]"},
        {"QINIT 3 CREG 3 MEASURE q, c", "M[0>0] M[1>1] M[2>2]"},
        {"QINIT 2 CREG 2 MEASURE q[0], c[1]", "M[0>1]"},
        {"QINIT 3\nU3 q[2],(1,2,3)", "U3[2](1,2,3)"},
        {"QINIT 2\nDAGGER { H q[0] T q[1] }", "{T[1]^ H[0]^}"},
        {"QINIT 2\nDAGGER\nH q[0]\nT q[1]\nENDDAGGER", "{T[1]^ H[0]^}"},
        {"QINIT 3\nCONTROL q[2]\nX q[0]\nENDCONTROL", "{X[0]c[2]}"},
        {"QINIT 3\nCONTROL q[0], 1 { RY q[2],(0.5) }", "{RY[2]c[0,1](0.5)}"},
        {"QINIT 3\nCONTROL q[2] { DAGGER { S q[0] H q[1] } }", "{H[1]c[2]^ S[0]c[2]^}"},
        {"QINIT 4\nH q[7/2]\nRX q[0],(7/2)", "H[3] RX[0](3.5)"},
        {"QINIT 9\nRZ q[2^3],(2^3^2)", "RZ[8](64)"},
        {"QINIT 2\nCR q[0],q[1],(0.5)\nRPHI q[1],(1,2)", "CP[0,1](0.5) RPHI[1](1,2)"},
        {"QINIT 2\n// rotate i 0 1 and o 1\nX q[1] // i 0 1\nY q[0]", "X[1] Y[0]"},
        {"QINIT 1\nQIF 0 { X q[0] }", ""},
        {"QINIT 1\nQIF 1 { X q[0] }", "X[0]"},
        {"QINIT 1\nQIF 0 { X q[0] } ELSE { Y q[0] }", "Y[0]"},
        {"QINIT 1\nQIF 1 { X q[0] } ELSE Y q[0] ENDQIF", "X[0]"},
        {"QINIT 1\nQIF 1\nX q[0]\nENDQIF\nZ q[0]", "X[0] Z[0]"},
        {"QINIT 1\nQIF 2 > 3 X q[0] ENDQIF", ""},
        {"QINIT 1\nQWHILE 0 { X q[0] }\nH q[0]", "H[0]"},
        {"QINIT 1\nQIF 0 { QINIT 3 } ELSE { QINIT 2 }\nH q", "H[0] H[1]"},
        {"QINIT 1\nQWHILE 0 { QINIT 3 }\nH q", "H[0]"},
        {"QINIT 2\nDAGGER { QIF 1 { S q[0] } T q[1] }", "{T[1]^ S[0]^}"},
        {"QINIT 2\nCNOT q[0],q[1]\nCZ q[1],q[0]\nSWAP q[0],q[1]\nISWAP q[0],q[1]\nSQISWAP q[1],q[0]",
         "CNOT[0,1] CZ[1,0] SWAP[0,1] ISWAP[0,1] SQISWAP[1,0]"},
        {"QINIT 3\nCRX q[0],q[1],(1)\nCU q[1],q[0],(1,2,3,4)\nTOFFOLI q[0],q[1],q[2]",
         "RX[1]c[0](1) CU[1,0](1,2,3,4) X[2]c[0,1]"},
        {"QINIT 2\nRXX q[0],q[1],(1)\nRYY q[0],q[1],(2)\nRZZ q[0],q[1],(3)\nRZX q[1],q[0],(4)\nCP q[0],q[1],(5)",
         "RXX[0,1](1) RYY[0,1](2) RZZ[0,1](3) RZX[1,0](4) CP[0,1](5)"},
        {"QINIT 1\nECHO q[0]\nIDLE q[0],(2.9)\nI q\nX1 q[0] Y1 q[0] Z1 q[0]\nU1 q[0],(1)\nU2 q[0],(1,2)\nU4 q[0],(1,2,3,4)",
         "ECHO[0] IDLE[0](2) I[0] X1[0] Y1[0] Z1[0] U1[0](1) U2[0](1,2) U4[0](1,2,3,4)"},
        {"QINIT 1\nP q[0],(-1.5e-1)\nRX q[0],(-2*3)", "P[0](-0.15) RX[0](-6)"},
        {"CREG 1\nc[0] = 1\nQINIT 1\nH q[0]", "H[0]"},
        {"include 'lib.ir' QINIT\nQINIT 1\nH q[0]", "H[0]"},
        {"include \"x\" H\nBARRIER q", "BARRIER[]"},
        {"QINIT 2\nQINIT 1\nH q", "H[0]"},
        {"QINIT 1 CREG 1 MEASURE q[0],c[0] H q[0]", "M[0>0] H[0]"},
    };
    // Standard error is captured for each case and thrown away, since a refusal may write there. A
    // throw becomes "threw: " plus its message, so an unexpected refusal shows as one failed case
    // instead of ending the loop.
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        std::string described;
        try {
            described = describe(compile_nodes(c.text));
        } catch (const std::exception& error) {
            described = std::string("threw: ") + error.what();
        }
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(described, c.gates) << c.text;
    }
}

// Each refusal must give exactly this exception text, trailing newlines included. Columns count
// from 1: in "QINIT -1" the minus sign follows six characters, so the error points at column 7.
TEST(TessarIRCompiler, RefusedTexts) {
    struct Case {
        std::string text;
        std::string message;  // the exception's text
    };
    // The offending token's text follows "It's ", then "\n\t<Result> Exit.\n". For "H q[0];" that
    // token is ";", and for a NUL byte it is "None".
    const std::string invalid = "Error:\n\t<Expected> TessarIR Statement\n"
                                "\t<Problem> The string is invalid tessarir string.It's ";
    // One message covers every qubit index outside the register, whether negative or huge, and
    // whether it is a target, a control, a barrier or in a branch that is never taken.
    const std::string too_few = "too little qubits is allocated";
    const Case cases[] = {
        {"QINIT -1", "Error at line 1, column 7: count must not be negative"},
        {"CREG -0", "Error at line 1, column 6: count must not be negative"},
        {"QINIT 99999999999\nH q",
         "Error at line 2, column 3: the all-qubits form covers at most 4096 qubits, 99999999999 are declared"},
        {"QINIT 5000 CREG 5000\nMEASURE q, c",
         "Error at line 2, column 9: the all-qubits form covers at most 4096 qubits, 5000 are declared"},
        {"QINIT 2.0", "Error at line 1, column 7: Expected 'Integer_Literal', got 'FloatLiteral'.\n"
                      "Expected(int) '116', got(int) '117'."},
        {"QINIT 2 CREG 1\nH q[-1]", too_few},
        {"QINIT 2 CREG 1\nH q[1e30]", too_few},
        {"QINIT 2 CREG 1\nCNOT q[-1],q[0]", too_few},
        {"QINIT 2 CREG 1\nMEASURE q[9],c[0]", too_few},
        {"QINIT 2 CREG 1\nMEASURE q[0],c[1]", "add_measure_literal too little cbits is allocated"},
        {"QINIT 2 CREG 1\nCONTROL q[9] { H q[0] }", too_few},
        {"QINIT 2 CREG 1\nBARRIER q[0], q[2]", too_few},
        {"QINIT 2 CREG 3\nMEASURE q, c",
         "Error: For \"MEASURE q c\", qbits' total num should be same as cbits'. Here, they are different."},
        {"QINIT 2 CREG 2\nMEASURE q, c[0]", invalid + "[\n\t<Result> Exit.\n"},
        {"QINIT 2\nH q[0] }", invalid + "}\n\t<Result> Exit.\n"},
        {"QINIT 2\nENDDAGGER", invalid + "ENDDAGGER\n\t<Result> Exit.\n"},
        {"QINIT 2\nNOT q[0]", invalid + "NOT\n\t<Result> Exit.\n"},
        {"QINIT 2\nH q[0];", invalid + ";\n\t<Result> Exit.\n"},
        {"QINIT 2\nH q, q[1]", invalid + ",\n\t<Result> Exit.\n"},
        {"QINIT 2\nQIF 1 X q[0] ELSE Y q[0] ENDQIF", invalid + "ELSE\n\t<Result> Exit.\n"},
        {"include 'lib' H q[0]", invalid + "q\n\t<Result> Exit.\n"},
        {"QINIT 2\nCONTROL q[0] { ENDQIF }",
         "Error at line 2, column 16: Expected '}', got 'ENDQIF'.\nExpected(int) '57', got(int) '181'."},
        {"QINIT 2\nCONTROL q[0] H q[1]", "Error at line 2, column 20: Expected 'ENDCONTROL', got 'EOF'.\n"
                                         "Expected(int) '178', got(int) '62'."},
        {"QINIT 2\nDAGGER H q[1] }", "Error: IRQProgNodeCollectorParser::parse_dagger_statement."},
        {"QINIT 2\nDAGGER H q[1]", "Error: IRQProgNodeCollectorParser::parse_dagger_statement."},
        {"QINIT 2\nQIF 1 H q[1]", "Error: IRQProgNodeCollectorParser::parse_qif_statement."},
        {"QINIT 2\nQWHILE 0 H q[1] ENDDAGGER", "Error: IRQProgNodeCollectorParser::parse_qwhile_statement. "},
        {"QINIT 2\nQWHILE 1 { H q[0] }",
         "Error at line 2, column 1: QWHILE condition is always true: the loop never ends"},
        {"QINIT 2\nRESET q[0]",
         "Compiler | BuildQProg | QProgNodeCollector | add_reset_literal | Warrnig: The Reset operation will be ok "
         "in future.Now, it doesn't work.Exit.\n"},
        {"QINIT 2\nRESET q[0], 1", "Error at line 2, column 13: Expected 'q', got 'Integer_Literal'.\n"
                                   "Expected(int) '131', got(int) '116'."},
        {"QINIT 2\nCNOT q[1], q[1]",
         "parse_double_gate_without_parameter: qbit idxs of double gate should be different. Here, there are "
         "same.Exit."},
        {"QINIT 2\nCRX q[1], q[1], (0.5)", "qbit idxs of double gate should be different. Here, there are same.Exit."},
        {"QINIT 3\nTOFFOLI q[0], q[1], q[0]", "qbit idxs of triple gate should be different. Here, there are same."},
        {"QINIT 2\nCNOT q, q[1]", "Error at line 2, column 7: Expected '[', got ','.\nExpected(int) '54', got(int) '64'."},
        {"QINIT 2\nISWAPTHETA q[0], q[1], (0.3)",
         "BuildQProg | QProgNodeCollector | add_qgate |ISWAPTHETA is not supported by QGate. exit.\n"},
        {"QINIT 2\nH q[3-1]",
         "Error at line 2, column 6: Expected ']', got 'Integer_Literal'.\nExpected(int) '55', got(int) '116'."},
        {"QINIT 2\nDAGGER { MEASURE q[0], c[0] }", "add_measure_literal too little cbits is allocated"},
        {"QINIT 2 CREG 1\nDAGGER { MEASURE q[0], c[0] }",
         "Error: \n\t<Code Pos> QProgNodeCollector\n\t<Note>Now shouldn't add QMeasure to QCircuit.\n"},
        {"QINIT 2\nCONTROL q[0] { X q[0] }", "You have set an illegal control qubit 0."},
        // Branches not taken are still read and checked.
        {"QINIT 1\nQIF 0 { H q[5] }", too_few},
        {"QINIT 1\nQIF 1 { H q[0] } ELSE { NOT q[0] }", invalid + "NOT\n\t<Result> Exit.\n"},
        {"QINIT 1\nQWHILE 0 { CNOT q[0], q[0] }",
         "parse_double_gate_without_parameter: qbit idxs of double gate should be different. Here, there are "
         "same.Exit."},
        // Integer literals that no 64 bits hold, and a NUL byte, which starts no token.
        {"QINIT 2\nH q[18446744073709551617]", "Error at line 2, column 5: number out of range"},
        {"QINIT 2\nH q[0x10000000000000001]", "Error at line 2, column 5: number out of range"},
        {"QINIT 2\nRX q[0],(-9223372036854775809)", "Error at line 2, column 10: number out of range"},
        {std::string("QINIT 2\nH q[0]\n") + '\0' + "X q[1]\nbogus !!!", invalid + "None\n\t<Result> Exit.\n"},
        // Names of gate kinds that the language does not offer.
        {"QINIT 1\nP0 q[0]", invalid + "Identifier (P0)\n\t<Result> Exit.\n"},
        {"QINIT 2\nMS q[0], q[1]", invalid + "Identifier (MS)\n\t<Result> Exit.\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        // Stays "no error" when compiling succeeds, so a text that should be refused shows as a
        // mismatch; standard error is captured and discarded as for the accepted texts.
        std::string message = "no error";
        try {
            compile_nodes(c.text);
        } catch (const std::exception& error) {
            message = error.what();
        }
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(message, c.message) << c.text;
    }
}

// A syntax error carries its line and column. The text that expect_throw_with hands back must be
// that message plus one newline.
TEST(TessarIRCompiler, SyntaxErrorsWriteTheirLineToStandardError) {
    const std::string message = "Error at line 2, column 16: Expected '}', got 'ENDQIF'.\n"
                                "Expected(int) '57', got(int) '181'.";
    const std::string written = expect_throw_with<CompilerParser::CompilerError>(
        [] { compile_nodes("QINIT 2\nCONTROL q[0] { ENDQIF }"); }, message);
    EXPECT_EQ(written, message + "\n");
}

// This message already ends in a newline, so the returned text must equal it with nothing added.
TEST(TessarIRCompiler, InvalidStatementWritesItsTextToStandardError) {
    const std::string message = "Error:\n\t<Expected> TessarIR Statement\n"
                                "\t<Problem> The string is invalid tessarir string.It's ENDCONTROL\n\t<Result> Exit.\n";
    EXPECT_EQ(expect_throw_with<std::runtime_error>([] { compile_nodes("QINIT 1\nH q[0]\nENDCONTROL"); }, message),
              message);
}

// A hundred thousand openers must be refused with a CompilerError naming the 256-level limit.
TEST(TessarIRCompiler, DeepNestingIsRefused) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "DAGGER {";
    testing::internal::CaptureStderr();
    try {
        compile_nodes("QINIT 1\n" + deep);
        // Reached only when compiling returned. An exception of another type is not caught here
        // and fails the test.
        ADD_FAILURE() << "no error";
    } catch (const CompilerParser::CompilerError& error) {
        EXPECT_EQ(error.message, "nesting deeper than 256 levels");
        EXPECT_EQ(error.debugInfo->column, 1u + 8u * 256u);
    }
    testing::internal::GetCapturedStderr();
    // Exactly 256 nested blocks are accepted and give one top-level node, the outermost circuit.
    std::string allowed = "QINIT 1\n";
    for (int i = 0; i < 256; ++i) allowed += "DAGGER {";
    allowed += "H q[0]";
    for (int i = 0; i < 256; ++i) allowed += "}";
    EXPECT_EQ(compile_nodes(allowed).size(), 1u);
}

// Checks the tree itself: the outer circuit keeps control 2 and holds H and an inner circuit of
// two gates. Once flattened, the inner dagger reverses S and T, and control 2 reaches every gate.
TEST(TessarIRCompiler, DaggerInsideControlNestsCircuits) {
    const std::vector<QProgNode> nodes = compile_nodes("QINIT 3\nCONTROL q[2] { H q[0] DAGGER { T q[1] S q[0] } }");
    ASSERT_EQ(nodes.size(), 1u);
    const auto& outer = std::get<QCircuit>(nodes[0]);
    EXPECT_EQ(outer.control_qubits(), (std::vector<size_t>{2}));
    ASSERT_EQ(outer.operations.size(), 2u);
    EXPECT_EQ(std::get<QGate>(outer.operations[0]).gate_type(), H);
    const auto& inner = std::get<QCircuit>(outer.operations[1]);
    EXPECT_EQ(inner.operations.size(), 2u);
    EXPECT_EQ(describe(nodes), "{H[0]c[2] S[0]c[2]^ T[1]c[2]^}");
}

TEST(TessarIRCompiler, ProgramFromText) {
    // The false flag reads the string as program text, while true reads it as a file path.
    const QProg program("QINIT 2\nCREG 2\nH q[0]\nCNOT q[0],q[1]\nMEASURE q, c", false);
    // Four operations: H, CNOT, and the two measurements that "MEASURE q, c" expands to.
    EXPECT_EQ(program.operation_list.size(), 4u);
    EXPECT_EQ(program.measure_qubits(), (std::vector<size_t>{0, 1}));
    // Texts that compile to no operations are refused with this exact message; this includes a
    // register with no statements and a QIF whose body is skipped.
    for (const char* empty : {"", "QINIT 3 CREG 2", "QINIT 1 QIF 0 { H q[0] }"})
        EXPECT_THROW(
            {
                try {
                    QProg(empty, false);
                } catch (const std::runtime_error& error) {
                    EXPECT_STREQ(error.what(), "Constructed a empty QProg object.\n");
                    // Rethrown so that EXPECT_THROW still sees the exception after its text is
                    // checked.
                    throw;
                }
            },
            std::runtime_error);
    // With the path flag set, a file that cannot be opened is refused with a runtime_error.
    EXPECT_THROW(QProg("/nonexistent/dir/program.ir", true), std::runtime_error);
}

TEST(TessarIRCompiler, ProgramFromFile) {
    const std::string path = testing::TempDir() + "tessarir_compiler_test.ir";
    {
        std::ofstream file(path);
        file << "QINIT 2\nCREG 1\nX q[1]\nMEASURE q[1],c[0]\n";
    }
    const QProg program(path, true);
    // Removed before any assertion, so a failed ASSERT_EQ still leaves no file behind.
    std::remove(path.c_str());
    // Two operations: the X on qubit 1 and the measurement into cbit 0.
    ASSERT_EQ(program.operation_list.size(), 2u);
    EXPECT_EQ(std::get<QGate>(program.operation_list[0]).target_qubits(), (std::vector<size_t>{1}));
    EXPECT_EQ(program.measure_cbits(), (std::vector<size_t>{0}));
}
