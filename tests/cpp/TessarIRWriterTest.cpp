/*
 * Checks the TessarIR text that QProg and QCircuit write, first as exact strings for small cases
 * and then by parsing the text back into gates and comparing them with the circuit's own gate
 * list. read_tessarir keeps a stack of frames, one for each open CONTROL or DAGGER block, and a
 * closing line folds that frame's gates into the enclosing frame. The integer passed to tessarir
 * sets the digits of the written parameters, as the expected texts show: 0.5 is written "0.500"
 * with 3 and "0.50" with 2. The random test checks that both the block form and the flattened form
 * are produced, and that each reads back to the same state.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "CircuitTestSupport.h"
#include "Core/QuantumCircuit/QProg.h"

using namespace Vexil3;
using namespace circuit_test;

namespace {

// Measures the qubit into classical bit bit, which the writers print as c[bit].
QMeasure measure(size_t qubit, size_t bit) { return QMeasure(Qubit{qubit}, CBit{0, bit}); }

// A Karus node on one qubit whose single matrix is {1, 0, 0, 1}; the writers emit it only as a
// comment line.
Karus karus_on(size_t qubit) { return Karus({qubit}, {{1, 0, 0, 1}}); }

// Reads back the line forms the writers produce: a DAGGER block is the
// adjoint of the sequence it encloses, a CONTROL block that sequence
// controlled by the listed qubits.
struct ReadBack {
    // The number from the QINIT line, or 0 if there is none.
    size_t qinit = 0;
    size_t creg = 0;
    // The flattened gate sequence, with every block's control or adjoint already applied.
    std::vector<QGate> gates;
    // Pairs of (qubit, classical bit), one for each MEASURE line, in text order.
    std::vector<std::pair<size_t, size_t>> measures;
};

// Collects the number after every "<letter>[" in the text; for example, "q[0],q[1]" with 'q' gives
// {0, 1}.
std::vector<size_t> indices_in(const std::string& text, char register_letter) {
    std::vector<size_t> indices;
    const std::string open = std::string(1, register_letter) + "[";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1))
        indices.push_back(std::stoul(text.substr(at + 2)));
    return indices;
}

// Parses one gate line such as "RX q[1],(0.500)" into RX on {1} with {0.5}; a line without
// parentheses has no parameters.
QGate read_statement(const std::string& word, const std::string& rest) {
    const size_t open = rest.find('(');
    std::vector<double> parameters;
    if (open != std::string::npos) {
        std::istringstream list(rest.substr(open + 1, rest.find(')') - open - 1));
        for (std::string number; std::getline(list, number, ',');) parameters.push_back(std::stod(number));
    }
    // CR and RPhi are mapped by hand; any other word is looked up in gate_name_to_type through
    // at().
    const GateType type = word == "CR" ? CP : word == "RPhi" ? RPHI : gate_name_to_type.at(word);
    // Qubits are read only from the text before '('; when there is no '(', open is npos and the
    // whole rest is scanned.
    return QGate(type, indices_in(rest.substr(0, open), 'q'), parameters);
}

ReadBack read_tessarir(const std::string& text) {
    ReadBack result;
    // One frame per open block: its gates and, for CONTROL, its qubits.
    std::vector<std::pair<std::vector<QGate>, std::optional<std::vector<size_t>>>> frames(1);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Skips the empty lines that circuits write after ENDDAGGER and ENDCONTROL.
        if (line.empty()) continue;
        const size_t blank = line.find(' ');
        const std::string word = line.substr(0, blank);
        // Words that stand alone, such as DAGGER or ENDCONTROL, get an empty rest.
        const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (word == "QINIT") {
            result.qinit = std::stoul(rest);
        } else if (word == "CREG") {
            result.creg = std::stoul(rest);
        } else if (word == "MEASURE") {
            result.measures.emplace_back(indices_in(rest, 'q').at(0), indices_in(rest, 'c').at(0));
        } else if (word == "CONTROL" || word == "DAGGER") {
            frames.emplace_back();
            // Only a CONTROL frame carries a qubit list, so has_value tells the two block kinds
            // apart when the block closes.
            if (word == "CONTROL") frames.back().second = indices_in(rest, 'q');
        } else if (word == "ENDCONTROL" || word == "ENDDAGGER") {
            auto [gates, controls] = std::move(frames.back());
            frames.pop_back();
            // Flags an ENDDAGGER that closes a CONTROL block, or the other way round.
            EXPECT_EQ(word == "ENDCONTROL", controls.has_value()) << "unbalanced " << word;
            if (controls) {
                // Each gate gets the controls on its own, since the controlled form of a sequence
                // is the sequence of controlled gates.
                for (QGate& gate : gates) gate.add_control_in_place(*controls);
            } else {
                // The adjoint of A B C is C† B† A†, so the order is reversed and then each gate is
                // daggered; a block holding H, CNOT, RX reads back as RX†, CNOT†, H†.
                std::reverse(gates.begin(), gates.end());
                for (QGate& gate : gates) gate.dagger_in_place();
            }
            // Splices the finished block into the enclosing frame at the block's position.
            frames.back().first.insert(frames.back().first.end(), gates.begin(), gates.end());
        } else {
            frames.back().first.push_back(read_statement(word, rest));
        }
    }
    // Only the root frame may remain at the end of the text.
    EXPECT_EQ(frames.size(), 1u) << "unclosed block";
    result.gates = frames.front().first;
    return result;
}

// The state reached from `start` through the gates.
std::vector<std::complex<double>> run(std::vector<std::complex<double>> state, const std::vector<QGate>& gates) {
    // Applies the gates in list order with apply_reference.
    for (const QGate& gate : gates) apply_reference(state, gate);
    return state;
}

// Whether the circuit's own segments differ between its operations.
bool segments_differ(const QCircuit& c) {
    // Returns true when any operation's dagger flag differs from the first one's.
    for (size_t i = 1; i < c.operations.size(); ++i)
        if (c.is_dagger(i) != c.is_dagger(0)) return true;
    // Besides that, the result is true with more than one control segment, or with one segment
    // whose first value is not the number of operations.
    return c.control_segments.size() > 1 ||
           (c.control_segments.size() == 1 && c.control_segments[0].first != c.operations.size());
}

// Returns 0 when there are no gates, so the width computed from it is at least 1.
size_t highest_qubit(const std::vector<QGate>& gates) {
    size_t highest = 0;
    for (const QGate& gate : gates)
        for (size_t q : gate.qubits()) highest = std::max(highest, q);
    return highest;
}

}  // namespace

TEST(TessarIR, ProgramTexts) {
    // Even an empty program writes QINIT 1 and CREG 1.
    EXPECT_EQ(QProg().tessarir(8), "QINIT 1\nCREG 1\n");

    QProg h_and_measure;
    h_and_measure.append(QGate(H, {0}, {})).append(measure(0, 0));
    EXPECT_EQ(h_and_measure.tessarir(8), "QINIT 1\nCREG 1\nH q[0]\nMEASURE q[0],c[0]\n");

    QProg far;
    far.append(measure(3, 5));
    // Both counts are the highest index plus one: q[3] gives 4 and c[5] gives 6.
    EXPECT_EQ(far.tessarir(8), "QINIT 4\nCREG 6\nMEASURE q[3],c[5]\n");

    // A measurement raises the classical maximum; a gate never does.
    QProg gate_only;
    gate_only.append(QGate(X, {9}, {}));
    // ir_str updates both maxima in place, and they only grow: q[9] raises 2 to 9, and the later
    // q[1] leaves 9 unchanged.
    size_t max_qubit = 2, max_cbit = 3;
    EXPECT_EQ(gate_only.ir_str(max_qubit, max_cbit, 8), "X q[9]\n");
    EXPECT_EQ(max_qubit, 9u);
    EXPECT_EQ(max_cbit, 3u);
    EXPECT_EQ(measure(1, 7).ir_str(max_qubit, max_cbit), "MEASURE q[1],c[7]\n");
    EXPECT_EQ(max_qubit, 9u);
    EXPECT_EQ(max_cbit, 7u);
}

TEST(TessarIR, PlainCircuitTexts) {
    // Circuits without blocks end without the blank line that follows a closing block.
    EXPECT_EQ(QCircuit().tessarir(8), "QINIT 1\nCREG 1\n");
    QCircuit one;
    one.append_gate(QGate(H, {2}, {}));
    EXPECT_EQ(one.tessarir(8), "QINIT 3\nCREG 1\nH q[2]\n");
}

TEST(TessarIR, DaggerBlockHoldsTheAppendOrder) {
    QCircuit c;
    c.append_gate(QGate(H, {0}, {}));
    c.append_gate(QGate(CNOT, {0, 1}, {}));
    c.append_gate(QGate(RX, {1}, {0.5}));
    c.dagger_in_place();
    // The block lists the gates in append order, not reversed; with 3 digits, 0.5 is printed as
    // 0.500.
    EXPECT_EQ(c.tessarir(3),
              "QINIT 2\nCREG 1\nDAGGER\nH q[0]\nCNOT q[0],q[1]\nRX q[1],(0.500)\nENDDAGGER\n\n");
    // Read back, the block is the circuit's adjoint sequence, not its reverse.
    const std::vector<QGate> read = read_tessarir(c.tessarir(12)).gates;
    // Compares the read-back gates by their 2-qubit unitary with the circuit's own expanded
    // operations.
    EXPECT_TRUE(unitary_of(read, 2).isApprox(unitary_of(c.gate_operations(false), 2), 1e-10));
}

TEST(TessarIR, ControlledDaggeredCircuitByHand) {
    QCircuit inner;
    inner.append_gate(QGate(RY, {1}, {0.25}));
    inner.append_gate(QGate(CP, {1, 2}, {0.5}));
    QCircuit c;
    c.append_gate(QGate(H, {0}, {}));
    c.append_circuit(inner.dagger());
    c.append_gate(QGate(X, {2}, {1}, {}).dagger());
    c.control_in_place({7});
    c.dagger_in_place();
    // The inner dagger becomes a nested DAGGER block, CP is written as CR, and the single daggered
    // X under control q[1] gets its own CONTROL and DAGGER wrapper with no blank line inside.
    EXPECT_EQ(c.tessarir(2),
              "QINIT 8\nCREG 1\n"
              "CONTROL q[7]\n"
              "DAGGER\n"
              "H q[0]\n"
              "DAGGER\n"
              "RY q[1],(0.25)\n"
              "CR q[1],q[2],(0.50)\n"
              "ENDDAGGER\n\n"
              "CONTROL q[1]\nDAGGER\nX q[2]\nENDDAGGER\nENDCONTROL\n"
              "ENDDAGGER\n\n"
              "ENDCONTROL\n\n");

    // A program writes the same circuit through its gates, without blank lines.
    std::string expected = "QINIT 8\nCREG 1\n";
    size_t max_qubit = 0;
    // The expected program text is built by writing each expanded gate through QGate::ir_str with
    // 2 digits.
    for (const QGate& gate : c.gate_operations(false)) expected += gate.ir_str(max_qubit, 2);
    EXPECT_EQ(QProg(c).tessarir(2), expected);
    EXPECT_EQ(expected.find("\n\n"), std::string::npos);
    // In the program form, H carries the outer control on q[7] and the outer dagger as blocks of
    // its own.
    EXPECT_NE(expected.find("CONTROL q[7]\nDAGGER\nH q[0]\nENDDAGGER\nENDCONTROL\n"), std::string::npos);
}

TEST(TessarIR, ControlOverTheWholeCircuit) {
    QCircuit c;
    c.append_gate(QGate(H, {0}, {}));
    c.append_gate(QGate(CNOT, {1, 2}, {}));
    c.control_in_place({7});
    // One control segment over every operation is written as a single CONTROL block.
    EXPECT_EQ(c.tessarir(8), "QINIT 8\nCREG 1\nCONTROL q[7]\nH q[0]\nCNOT q[1],q[2]\nENDCONTROL\n\n");
}

TEST(TessarIR, NonUniformSegmentsAreWrittenFlattened) {
    // Daggered, then appended to: only the first operation is daggered.
    QCircuit redaggered;
    redaggered.append_gate(QGate(H, {0}, {}));
    redaggered.dagger_in_place();
    redaggered.append_gate(QGate(X, {1}, {}));
    // A flattened circuit wraps each operation on its own and ends with no blank line.
    EXPECT_EQ(redaggered.tessarir(8), "QINIT 2\nCREG 1\nDAGGER\nH q[0]\nENDDAGGER\nX q[1]\n");

    // Controls that cover only a prefix.
    QCircuit prefix;
    prefix.append_gate(QGate(H, {0}, {}));
    prefix.control_in_place({5});
    prefix.append_gate(QGate(X, {1}, {}));
    // QINIT 6 comes from the control qubit 5, not from the target qubits.
    EXPECT_EQ(prefix.tessarir(8), "QINIT 6\nCREG 1\nCONTROL q[5]\nH q[0]\nENDCONTROL\nX q[1]\n");

    // Each nested circuit decides for itself: the outer one keeps its block.
    QCircuit outer;
    outer.append_circuit(prefix);
    outer.append_gate(QGate(Y, {2}, {}));
    outer.dagger_in_place();
    EXPECT_EQ(outer.tessarir(8),
              "QINIT 6\nCREG 1\nDAGGER\nCONTROL q[5]\nH q[0]\nENDCONTROL\nX q[1]\nY q[2]\nENDDAGGER\n\n");
}

TEST(TessarIR, KarusIsACommentWithOneWarningEach) {
    QProg p;
    p.append(QGate(H, {0}, {})).append(karus_on(0)).append(QGate(X, {1}, {})).append(karus_on(1));
    testing::internal::CaptureStderr();
    const std::string text = p.tessarir(8);
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(text, "QINIT 2\nCREG 1\nH q[0]\n// Karus\nX q[1]\n// Karus\n");
    const std::string once =
        "Warrning: \n\t<Code Pos> QProg\n\t<Note> The QProg Node is Karus, it will not be show\n";
    // Expects exactly one stderr warning for each Karus node, compared character for character.
    EXPECT_EQ(warnings, once + once);
}

TEST(TessarIR, NestedProgramsAreFlattened) {
    QProg inner;
    inner.append(QGate(RZ, {4}, {1.0})).append(measure(4, 2));
    QProg outer;
    outer.append(QGate(H, {0}, {})).append(inner).append(measure(0, 0));
    // The inner program's operations are inlined at its place in the outer program: QINIT 5 comes
    // from q[4], CREG 3 from c[2], and with 1 digit the angle prints as "1.0".
    EXPECT_EQ(outer.tessarir(1), "QINIT 5\nCREG 3\nH q[0]\nRZ q[4],(1.0)\nMEASURE q[4],c[2]\nMEASURE q[0],c[0]\n");
}

TEST(TessarIR, RandomNestedCircuitsReadBackToTheSameUnitary) {
    // The fixed seed makes the 120 trials repeat exactly, including the counts checked at the end.
    std::mt19937 rng(11);
    std::normal_distribution<double> normal;
    int with_blocks = 0, flattened = 0;
    for (int trial = 0; trial < 120; ++trial) {
        const size_t n = 2 + trial % 5;  // 2..6 qubits; controls may add one more
        const QCircuit c = random_circuit(rng, n, 2);
        const std::vector<QGate> reference = c.gate_operations(false);
        const size_t width = highest_qubit(reference) + 1;
        // The start state has one amplitude for each basis state of width qubits; it is left
        // unnormalized, because the comparison only needs linear maps.
        std::vector<std::complex<double>> start(size_t{1} << width);
        for (auto& amplitude : start) amplitude = {normal(rng), normal(rng)};

        // Writing with 16 digits keeps the parsed angles close enough for the 1e-9 tolerance.
        const std::string text = c.tessarir(16);
        // A circuit with mixed segments is counted as flattened; a uniform one is counted as block
        // form only if its text contains a blank line, which a closed block leaves.
        if (segments_differ(c))
            ++flattened;
        else if (text.find("\n\n") != std::string::npos)
            ++with_blocks;
        const ReadBack circuit_text = read_tessarir(text);
        // QINIT must equal the highest qubit used plus one, including any control qubit.
        EXPECT_EQ(circuit_text.qinit, width) << text;
        EXPECT_EQ(circuit_text.creg, 1u);
        const auto expected = run(start, reference);
        const auto read = run(start, circuit_text.gates);
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(std::abs(read[i] - expected[i]), 0.0, 1e-9) << "trial " << trial << "\n" << text;

        // The program form of the same circuit must reach the same state.
        const ReadBack program_text = read_tessarir(QProg(c).tessarir(16));
        EXPECT_EQ(program_text.qinit, width);
        const auto program_read = run(start, program_text.gates);
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(std::abs(program_read[i] - expected[i]), 0.0, 1e-9) << "trial " << trial;
    }
    // Both ways of writing occur among the random circuits.
    EXPECT_GT(with_blocks, 10);
    EXPECT_GT(flattened, 10);
}
