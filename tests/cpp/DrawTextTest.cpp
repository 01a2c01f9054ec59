/*
 * Tests the text rendering of quantum circuits at three levels: single box pieces, wires that pad
 * and append boxes, and whole pictures built by DrawPicture and compared against golden rows. The
 * drawing helper runs the picture steps in the order they are needed: set_param_show, init,
 * draw_by_layer, then present. text_of wraps expected rows in the leading and trailing newlines
 * that present returns. PrintOption changes a global print option and restores it, so precision,
 * line-width and parameter settings never leak into later tests. The first path given to
 * WriteQCircuitTextFile::get_instance stays the output for the whole process, so each file-writer
 * test runs in a child process through EXPECT_EXIT.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "Core/QuantumCircuit/NameGenerator.h"
#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "TestSupport.h"
#include "Visualization/DrawPicture.h"
#include "Visualization/DrawText.h"

using namespace Vexil3;
using Qubits = std::vector<size_t>;
using Rows = std::vector<std::string>;

namespace {

// The drawing of a circuit through the picture's own steps, as rows.
std::string drawing(const QCircuit& circuit, Qubits qubits, bool params = false, std::uint32_t width = 120) {
    // The width argument is the line width at which the picture wraps; the same qubit list is
    // passed as both the quantum and the classical wires.
    DrawPicture picture(circuit, {{"all", 1}}, width);
    picture.set_param_show(params);
    picture.init(qubits, qubits);
    picture.draw_by_layer();
    // With an empty path, present returns the text instead of writing it to a file.
    return picture.present("");
}

// Gates are appended in list order, and that order decides which layer each gate lands in.
QCircuit circuit_of(std::initializer_list<QGate> gates) {
    QCircuit circuit;
    for (const QGate& gate : gates) circuit.append_gate(gate);
    return circuit;
}

std::string text_of(const Rows& rows) {
    // The picture text starts with a newline, so the expected text does too; a trailing "" row in
    // the list adds the final empty line.
    std::string text = "\n";
    for (const std::string& row : rows) text += row + "\n";
    return text;
}

// Sets a print option for the life of the object.
class PrintOption {
public:
    // The old value is read before it is overwritten, and the destructor writes it back, so it is
    // restored even when the guarded body throws.
    PrintOption(const std::string& key, int value) : m_key(key), m_old(VexilOptions::cout_options[key]) {
        VexilOptions::cout_options[key] = value;
    }
    ~PrintOption() { VexilOptions::cout_options[m_key] = m_old; }

private:
    std::string m_key;
    int m_old;
};

}  // namespace

TEST(DrawBox, FixedAndTemplatedRows) {
    BoxOnQuWire h("H");
    // With a one-character label, each of the three rows is three cells: the corners, the wire
    // side ┤ ├, and the label.
    EXPECT_EQ(h.top() + h.mid() + h.bottom(), "┌─┐┤H├└─┘");
    // connect_above and connect_below put a ┴ or ┬ in the middle of the border, where a vertical
    // link meets the box.
    h.connect_above();
    h.connect_below();
    EXPECT_EQ(h.top() + "/" + h.bottom(), "┌┴┐/└┬┘");
    BoxOnQuWire cnot("CNOT");
    cnot.connect_above();
    // A four-character label gives a width of 6 (label plus two borders), and the connector lands
    // at cell 3.
    EXPECT_EQ(cnot.top(), "┌──┴─┐");
    EXPECT_EQ(cnot.length(), 6);
    // The box width is always the label length plus 2, with no cap: 12 + 2 = 14.
    EXPECT_EQ(BoxOnQuWire("ABCDEFGHIJKL").length(), 14);

    // Spanning boxes pad the label with two spaces on each side, so CZ gives an inner width of 6
    // and a length of 8. The wire index is drawn on the wire row and the name on a row between
    // wires.
    BoxMoreTopWire top("CZ", "0");
    EXPECT_EQ(top.top() + "/" + top.mid() + "/" + top.bottom(), "┌──────┐/┤0     ├/│      │");
    EXPECT_EQ(top.length(), 8);
    BoxMoreBotWire bottom("CZ", "1");
    EXPECT_EQ(bottom.top() + "/" + bottom.mid() + "/" + bottom.bottom(), "│  CZ  │/┤1     ├/└──────┘");
    BoxMoreMidWire middle("CZ", " ");
    EXPECT_EQ(middle.top() + "/" + middle.mid() + "/" + middle.bottom(), "│      │/┤  CZ  ├/│      │");

    // The bottom row holds the classical bit index right-aligned in two cells, and the top row
    // stays empty.
    EXPECT_EQ(MeasureTo(9).bottom(), " 9");
    EXPECT_EQ(MeasureTo(10).bottom(), "10");
    EXPECT_EQ(MeasureTo(9).top(), "");
    // A three-digit index widens the piece to 3 cells, and the ╩ is extended with ══ to match.
    MeasureTo wide(150);
    EXPECT_EQ(wide.mid() + "/" + wide.bottom(), "╩══/150");
    EXPECT_EQ(wide.length(), 3);

    ControlQuBit dot;
    dot.connect_above();
    dot.connect_below();
    // A control piece is two cells per row: a link above, the * on the wire, and a link below.
    EXPECT_EQ(dot.top() + dot.mid() + dot.bottom(), "│ *─│ ");
    SwapFrom from;
    from.connect_above();
    EXPECT_EQ(from.top() + from.mid() + from.bottom(), "│X│");

    TimeSequenceLine twelve;
    twelve.set_time_sequence(12);
    // The number sits on the top row and ':' marks the wire rows; the width equals the digit
    // count, 2 for 12.
    EXPECT_EQ(twelve.top() + "/" + twelve.mid() + "/" + twelve.bottom(), "12/:─/: ");
    EXPECT_EQ(twelve.length(), 2);
}

TEST(DrawWire, FillsAppendsAndPads) {
    QuantumWire wire;
    // The second argument is the name's width in display cells (10), not its byte size.
    wire.set_name("q_0:  |0>─", 10);
    BoxOnQuWire h("H");
    // The wire is filled with ─ up to column 12 and the box is appended; the return is 12 + 3 =
    // 15.
    EXPECT_EQ(wire.append_box(h, 12), 15);
    EXPECT_EQ(wire.mid(), "q_0:  |0>───┤H├");
    EXPECT_EQ(wire.top(), std::string(12, ' ') + "┌─┐");
    // The return value is the requested column plus the box length (5 + 3 = 8), not the wire
    // length. The wire grows to 18 because the box goes at the current end.
    EXPECT_EQ(wire.append_box(h, 5), 8);  // already longer: the box follows directly
    EXPECT_EQ(wire.length(), 18);
    // pad_to fills with ─ up to 22 cells: four dashes after the 18 already there.
    wire.pad_to(22);
    EXPECT_EQ(wire.mid(), "q_0:  |0>───┤H├┤H├────");
    ClassWire classical;
    classical.set_name("c", 1);
    MeasureTo to(3);
    // A classical wire fills with ═ up to column 2. The top row gets only that padding, because
    // MeasureTo has an empty top.
    classical.append_box(to, 2);
    EXPECT_EQ(classical.top(), "  ");
    EXPECT_EQ(classical.mid(), "c═╩═");
    // Without the bottom row, draw gives the top and mid rows, each ending in a newline.
    classical.set_no_bottom(true);
    EXPECT_EQ(classical.draw(), "  \nc═╩═\n");
}

TEST(DrawMerge, GlyphPairs) {
    struct Case {
        std::string bottom, top, merged;
    };
    // Each case merges the bottom row of an upper piece into the top row of the piece below.
    // Corners become tees, "!" gives way to the other glyph, and a pair with no joint glyph (┤
    // over ├) yields "@". When one side is longer or empty, the longer side's cells are kept as
    // they are.
    const Case cases[] = {
        {"└─┘", "┌─┐", "├─┤"}, {"┘", "┐", "┤"},   {"─", "┌", "┬"},     {"╥", "║", "╥"},
        {" │ ", "┌┴┐", "┌┴┐"}, {"!", "!", "!"},   {"!", " ", " "},     {"!", "─", "─"},
        {"┤", "├", "@"},       {"─", "!", "─"},   {"  ┌┐", "  ", "  ┌┐"}, {" ", "  ┐", "  ┐"},
        {":", " ", ":"},       {">", " ", ">"},   {"┘", "", "┘"},
    };
    for (const Case& c : cases) {
        std::string top = c.top;
        // merge writes its result into its second argument, so a copy of the case's top is passed.
        DrawPicture::merge(c.bottom, top);
        EXPECT_EQ(top, c.merged) << c.bottom << " over " << c.top;
    }
    // A tail of fewer than three bytes is one cell, never read past.
    std::string top = "─\xE2";
    DrawPicture::merge("  \xE2", top);
    EXPECT_EQ(top.size(), 4u);
}

TEST(DrawPicture, SingleGateGolden) {
    // Each quantum row ends in a space. The last three rows are the classical register row, a
    // blank row and the empty line left by the final newline.
    EXPECT_EQ(drawing(circuit_of({QGate(H, {0}, {})}), {0}),
              text_of({"          ┌─┐ ", "q_0:  |0>─┤H├ ", "          └─┘ ", " c :   / ═", "          ", ""}));
}

TEST(DrawPicture, PlacementGoldens) {
    struct Case {
        const char* what;
        QGate gate;
        Qubits wires;
        Rows rows;
    };
    // The control is drawn as * with ┴ or ┬ toward it, and ┼ marks wires the link crosses. A
    // barrier draws "!" only on its own wires. Oracle and RZZ boxes number their wires by position
    // in the gate's qubit list: qubit 4 is 0 and qubit 1 is 1, while the unused q_3 inside the
    // span gets no number.
    const Case cases[] = {
        {"CNOT 0->1", QGate(CNOT, {0, 1}, {}), {0, 1},
         {"                 ", "q_0:  |0>────*── ", "          ┌──┴─┐ ", "q_1:  |0>─┤CNOT├ ", "          └────┘ "}},
        {"CNOT 2->0", QGate(CNOT, {2, 0}, {}), {0, 1, 2},
         {"          ┌────┐ ", "q_0:  |0>─┤CNOT├ ", "          └──┬─┘ ", "q_1:  |0>────┼── ", "             │   ",
          "q_2:  |0>────*── ", "                 "}},
        {"X with controls", QGate(X, {1}, {0, 2}, {}), {0, 1, 2},
         {"              ", "q_0:  |0>──*─ ", "          ┌┴┐ ", "q_1:  |0>─┤X├ ", "          └┬┘ ", "q_2:  |0>──*─ ",
          "              "}},
        {"SWAP 3,1", QGate(SWAP, {3, 1}, {}), {0, 1, 2, 3},
         {"            ", "q_0:  |0>── ", "            ", "q_1:  |0>─X ", "          │ ", "q_2:  |0>─┼ ",
          "          │ ", "q_3:  |0>─X ", "            "}},
        {"barrier 2,0", QGate(BARRIER, {2, 0}, {}), {0, 1, 2},
         {"              ! ", "q_0:  |0>─────! ", "                ", "q_1:  |0>─────  ", "                ",
          "q_2:  |0>─────! ", "              ! "}},
        {"oracle 4,1,2", QOracle({4, 1, 2}, Eigen::MatrixXcd::Identity(8, 8)), {0, 1, 2, 3, 4},
         {"                       ", "q_0:  |0>───────────── ", "          ┌──────────┐ ",
          "q_1:  |0>─┤1         ├ ", "          │          │ ", "q_2:  |0>─┤2         ├ ",
          "          │  ORACLE  │ ", "q_3:  |0>─┤          ├ ", "          │          │ ",
          "q_4:  |0>─┤0         ├ ", "          └──────────┘ "}},
        {"RZZ 2,0", QGate(RZZ, {2, 0}, {0.5}), {0, 1, 2},
         {"          ┌───────┐ ", "q_0:  |0>─┤1      ├ ", "          │       │ ", "q_1:  |0>─┤  RZZ  ├ ",
          "          │       │ ", "q_2:  |0>─┤0      ├ ", "          └───────┘ "}},
        {"RZZ 0,1", QGate(RZZ, {0, 1}, {0.5}), {0, 1},
         {"          ┌───────┐ ", "q_0:  |0>─┤0      ├ ", "          │  RZZ  │ ", "q_1:  |0>─┤1      ├ ",
          "          └───────┘ "}},
    };
    for (const Case& c : cases) {
        Rows rows = c.rows;
        // Every single-gate picture ends with the same classical register rows.
        rows.insert(rows.end(), {" c :   / ═", "          ", ""});
        EXPECT_EQ(drawing(circuit_of({c.gate}), c.wires), text_of(rows)) << c.what;
    }
    // ISWAP and SQISWAP are drawn as SWAP is.
    for (GateType kind : {ISWAP, SQISWAP})
        EXPECT_EQ(drawing(circuit_of({QGate(kind, {3, 1}, {})}), {0, 1, 2, 3}),
                  drawing(circuit_of({QGate(SWAP, {3, 1}, {})}), {0, 1, 2, 3}));
}

TEST(DrawPicture, MeasurementGolden) {
    QProg prog(3);
    prog.append(QMeasure(Qubit{1}, CBit{3, 3}));
    DrawPicture picture(prog, {{"all", 1}}, 120);
    Qubits qubits{0, 1, 2};
    Qubits cbits{3};
    picture.init(qubits, cbits);
    picture.draw_by_layer();
    // The M box sends ╥ down through the lower wire as ╫ to the classical row's ╩, and the bit
    // index is written below it.
    EXPECT_EQ(picture.present(""),
              text_of({"               ", "q_0:  |0>───── ", "           ┌─┐ ", "q_1:  |0>──┤M├ ", "           └╥┘ ",
                       "q_2:  |0>───╫─ ", "            ║  ", " c :   / ═══╩═", "             3", ""}));
}

TEST(DrawPicture, ParameterLabels) {
    // The third line is the wire row: first comes the empty line, then the box tops.
    auto middle_row = [](const QGate& gate, bool params) {
        std::istringstream lines(drawing(circuit_of({gate}), {0}, params));
        std::string row;
        for (int k = 0; k < 3; ++k) std::getline(lines, row);
        return row;
    };
    EXPECT_EQ(middle_row(QGate(RX, {0}, {0.5}), false), "q_0:  |0>─┤RX├ ");
    // Parameters are printed with eight decimals by default, and multiple values are separated by
    // ", ".
    EXPECT_EQ(middle_row(QGate(RX, {0}, {0.5}), true), "q_0:  |0>─┤RX(0.50000000)├ ");
    EXPECT_EQ(middle_row(QGate(U2, {0}, {0.1, 0.2}), true), "q_0:  |0>─┤U2(0.10000000, 0.20000000)├ ");
    // The ".dag" suffix for a daggered gate appears only when parameters are shown.
    EXPECT_EQ(middle_row(QGate(S, {0}, {}).dagger(), true), "q_0:  |0>─┤S.dag├ ");
    EXPECT_EQ(middle_row(QGate(S, {0}, {}).dagger(), false), "q_0:  |0>─┤S├ ");

    QGate cphase(RZ, {0}, {0.25});
    cphase.m_name = "CPHASE";
    std::string name = "CPHASE";
    // A gate named CPHASE is relabelled CR with its parameter.
    DrawPicture::append_gate_param(name, QProgOperation(cphase));
    EXPECT_EQ(name, "CR(0.25000000)");

    {
        const PrintOption precision("precision", 2);
        EXPECT_EQ(middle_row(QGate(RX, {0}, {0.5}), true), "q_0:  |0>─┤RX(0.50)├ ");
    }
    // Precisions of -1 and 65 are rejected with runtime_error. Each PrintOption is destroyed at
    // the end of its iteration, so the option is restored after each throw.
    for (int bad : {-1, 65}) {
        const PrintOption precision("precision", bad);
        EXPECT_THROW(middle_row(QGate(RX, {0}, {0.5}), true), std::runtime_error) << bad;
    }
}

TEST(DrawPicture, WrapsAtTheLineWidth) {
    QCircuit ten;
    for (int k = 0; k < 10; ++k) ten.append_gate(QGate(H, {0}, {}));
    // At width 20 the ten layers split into blocks of 3, 3 and 4. A ">" ends each row of a block
    // that continues. Later blocks drop the ─ after the label, so the label is 9 cells wide.
    const Rows block1{"          ┌─┐ ┌─┐ ┌─┐ >", "q_0:  |0>─┤H├ ┤H├ ┤H├ >", "          └─┘ └─┘ └─┘ >", " c :   / ═",
                      "          ", ""};
    const Rows block2{"         ┌─┐ ┌─┐ ┌─┐ >", "q_0:  |0>┤H├ ┤H├ ┤H├ >", "         └─┘ └─┘ └─┘ >", " c :   / ",
                      "         ", ""};
    const Rows block3{"         ┌─┐ ┌─┐ ┌─┐ ┌─┐ ", "q_0:  |0>┤H├ ┤H├ ┤H├ ┤H├ ", "         └─┘ └─┘ └─┘ └─┘ ", " c :   / ",
                      "         ", ""};
    Rows all = block1;
    all.insert(all.end(), block2.begin(), block2.end());
    all.insert(all.end(), block3.begin(), block3.end());
    EXPECT_EQ(drawing(ten, {0}, false, 20), text_of(all));

    // Line width 0 never wraps, and three layers never wrap whatever the width.
    EXPECT_EQ(drawing(ten, {0}, false, 0).find(">\n"), std::string::npos);
    QCircuit three;
    for (int k = 0; k < 3; ++k) three.append_gate(QGate(H, {0}, {}));
    EXPECT_EQ(drawing(three, {0}, false, 1).find(">\n"), std::string::npos);
}

TEST(DrawPicture, WideQubitLabels) {
    QCircuit wide;
    for (int k = 0; k < 4; ++k) wide.append_gate(QGate(H, {1234}, {}));
    // The label q_1234 is wider than the usual padding, so no spaces follow the colon.
    const std::string text = drawing(wide, {1234}, false, 12);
    EXPECT_NE(text.find("q_1234:|0>─┤H├"), std::string::npos);
    // In a continuation block, the label loses its last character and the box follows it directly.
    EXPECT_NE(text.find("\nq_1234:|0┤H├"), std::string::npos);
}

TEST(DrawPicture, RegroupsOverlappingSpans) {
    QCircuit circuit = circuit_of({QGate(CNOT, {0, 3}, {}), QGate(H, {1}, {}), QGate(H, {5}, {})});
    DrawPicture picture(circuit, {{"all", 1}}, 120);
    // The CNOT spans wires 0 to 3, so the H on wire 1 is moved to a second layer, while the H on
    // wire 5 stays in the first.
    ASSERT_EQ(picture.layers().size(), 2u);
    EXPECT_EQ(picture.layers()[0].size(), 2u);
    EXPECT_EQ(picture.layers()[1].size(), 1u);
    EXPECT_EQ(picture.layers()[1][0].get<QGate>().target_qubits(), Qubits{1});

    Qubits a{3, 1, 2, 2};
    Qubits b{2};
    // a is sorted in place and one copy of each element of b is removed: {1,2,2,3} minus {2} gives
    // {1,2,3}.
    EXPECT_EQ(DrawPicture::get_qvec_difference(a, b), (Qubits{1, 2, 3}));
    EXPECT_EQ(a, (Qubits{1, 2, 2, 3}));
}

TEST(DrawPicture, EveryGateIsDrawn) {
    // A barrier inside a daggered circuit stays a barrier.
    QCircuit barrier = circuit_of({QGate(BARRIER, {0, 1}, {}).dagger()});
    // Even with parameters shown, the daggered barrier is drawn as "!" and not as a box named
    // BARRIER.
    const std::string text = drawing(barrier, {0, 1}, true);
    EXPECT_EQ(text.find("BARRIER"), std::string::npos);
    EXPECT_NE(text.find("q_1:  |0>─────! "), std::string::npos);
    // Two-target kinds without a picture of their own get a two-wire box, wider
    // gates a spanning box.
    EXPECT_NE(drawing(circuit_of({QGate(P00, {0, 1}, {})}), {0, 1}).find("P00"), std::string::npos);
    QGate toffoli(TOFFOLI, {0, 1, 2}, {});
    EXPECT_NE(drawing(circuit_of({toffoli}), {0, 1, 2}).find("TOFFOLI"), std::string::npos);
}

TEST(DrawPicture, WideLabelsKeepRowsAligned) {
    std::vector<size_t> qubits(12);
    // Listing qubits 11 down to 0 gives wire 0 the label 11. The one-digit labels are padded to
    // the same width, and finding no "@" means every row merge found a joint glyph.
    for (size_t q = 0; q < 12; ++q) qubits[q] = 11 - q;
    const QGate oracle(ORACLE, qubits, {});  // the drawing reads no matrix
    Qubits wires(12);
    std::iota(wires.begin(), wires.end(), 0);
    const std::string text = drawing(circuit_of({oracle}), wires);
    EXPECT_NE(text.find("┤11 "), std::string::npos);
    EXPECT_NE(text.find("┤0  "), std::string::npos);
    EXPECT_EQ(text.find('@'), std::string::npos);
}

namespace {

// Display widths of the quantum rows of every block are equal, no "@" appears,
// and every expected label is present.
void check_picture(const std::string& text, size_t quantum_rows, const std::vector<std::string>& labels) {
    std::istringstream lines(text);
    std::string row;
    std::getline(lines, row);  // the leading empty line
    // Each block starts at a non-empty row. Its first quantum_rows rows are compared, three more
    // rows are skipped, and the empty line that ends a block is dropped by the check below.
    while (std::getline(lines, row)) {
        if (row.empty()) continue;
        Rows block{row};
        for (size_t k = 1; k < quantum_rows; ++k) {
            std::getline(lines, row);
            block.push_back(row);
        }
        // Display widths are compared rather than byte sizes, because the box glyphs take three
        // bytes each in UTF-8.
        for (const std::string& r : block) EXPECT_EQ(display_width(r), display_width(block.front())) << text;
        for (int k = 0; k < 3; ++k) std::getline(lines, row);  // classical rows
    }
    EXPECT_EQ(text.find('@'), std::string::npos) << text;
    for (const std::string& label : labels) EXPECT_NE(text.find(label), std::string::npos) << label << "\n" << text;
}

QGate random_gate(std::mt19937& rng, size_t n) {
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // The shuffled order gives distinct qubits, so targets and the optional control never repeat.
    std::shuffle(order.begin(), order.end(), rng);
    const GateType kinds[] = {H, X, RX, U3, CNOT, CZ, CP, RZZ, SWAP, ISWAP, P00, ORACLE, TOFFOLI, BARRIER};
    const GateType kind = kinds[rng() % std::size(kinds)];
    const std::vector<double> params{0.25, 0.5, 0.75, 1.0};
    auto with_controls = [&](QGate gate, size_t used) {
        // The control is the first shuffled qubit that is not a target, and is added one time in
        // three when such a qubit exists; half of the gates are also daggered.
        if (kind != BARRIER && rng() % 3 == 0 && used < n) gate.m_controls = {order[used]};
        if (rng() % 2) gate.dagger_in_place();
        return gate;
    };
    switch (kind) {
        case ORACLE: {
            // k is between 1 and min(n, 4), so the oracle never lists more qubits than exist.
            const size_t k = 1 + rng() % std::min<size_t>(n, 4);
            return with_controls(QGate(ORACLE, {order.begin(), order.begin() + k}, {}), k);
        }
        // TOFFOLI needs three distinct qubits, which holds because the caller uses n of at least
        // 3.
        case TOFFOLI: return with_controls(QGate(TOFFOLI, {order[0], order[1], order[2]}, {}), 3);
        // A barrier covers between 1 and n of the shuffled qubits.
        case BARRIER: return QGate(BARRIER, {order.begin(), order.begin() + 1 + rng() % n}, {});
        default: break;
    }
    const bool two = kind == CNOT || kind == CZ || kind == CP || kind == RZZ || kind == SWAP || kind == ISWAP || kind == P00;
    const std::vector<size_t> targets = two ? std::vector<size_t>{order[0], order[1]} : std::vector<size_t>{order[0]};
    return with_controls(QGate(kind, targets, params), targets.size());
}

}  // namespace

TEST(DrawPicture, RandomCircuitsAndPrograms) {
    std::mt19937 rng(20261214);
    for (int trial = 0; trial < 60; ++trial) {
        // n ranges from 3 to 12.
        const size_t n = 3 + rng() % 10;
        QCircuit circuit;
        QProg prog;
        std::vector<std::string> labels;
        for (int g = 0; g < 12; ++g) {
            const QGate gate = random_gate(rng, n);
            circuit.append_gate(gate);
            prog.append(gate);
            // Barriers and two-target gates are left out of the labels, because they can be drawn
            // without their name as one string (SWAP as X, a barrier as !).
            if (gate.gate_type() != BARRIER && gate.target_qubits().size() != 2) labels.push_back(gate.name());
            // Measurements go only into the program, with classical indices up to 150, so the
            // measure pieces are 1 to 3 digits wide.
            if (rng() % 4 == 0) prog.append(QMeasure(Qubit{rng() % n}, CBit{0, rng() % 151}));
        }
        // The widths cover no wrapping (0), heavy wrapping (20) and a wide line (120). The options
        // are set globally because stream output reads them, and parameter display alternates by
        // trial.
        for (std::uint32_t width : {0u, 20u, 120u}) {
            const PrintOption line_width("linewidth", static_cast<int>(width));
            const PrintOption params("param_show", trial % 2);
            std::ostringstream drawn_circuit, drawn_prog;
            drawn_circuit << circuit;
            drawn_prog << prog;
            check_picture(drawn_circuit.str(), 2 * circuit.qubits().size(), labels);
            check_picture(drawn_prog.str(), 2 * prog.qubits().size(), labels);
        }
    }
}

TEST(StreamOutput, WiresOfTheObjectWritten) {
    // Even an empty circuit is drawn with a q_0 wire.
    EXPECT_NE((std::ostringstream() << QCircuit()).str().find("q_0:  |0>─"), std::string::npos);
    QProg five(5);
    five.append(QGate(H, {1}, {}));
    const std::string text = (std::ostringstream() << five).str();
    // A program created with 5 qubits draws all five wires, although only q_1 is used.
    EXPECT_NE(text.find("q_4:  |0>─"), std::string::npos);
    QCircuit controlled = circuit_of({QGate(H, {0}, {})});
    controlled.control_in_place({4});
    const std::string drawn = (std::ostringstream() << controlled).str();
    // The added control qubit 4 is drawn once as its own wire, and its * appears on it.
    EXPECT_EQ(drawn.find("q_4:"), drawn.rfind("q_4:"));
    EXPECT_NE(drawn.find("*"), std::string::npos);
}

TEST(DrawTextFile, OneFilePerProcess) {
    const std::string path = testing::TempDir() + "vexil3_drawing.txt";
    const std::string other = testing::TempDir() + "vexil3_other_drawing.txt";
    // The files are removed first, so the parent's checks see only what the child wrote.
    std::remove(path.c_str());
    std::remove(other.c_str());
    EXPECT_EXIT(
        {
            const std::string first = drawing(circuit_of({QGate(H, {0}, {})}), {0});
            DrawPicture picture(circuit_of({QGate(X, {0}, {})}), {{"all", 1}}, 120);
            Qubits q{0};
            picture.init(q, q);
            picture.draw_by_layer();
            picture.present(path);
            WriteQCircuitTextFile::get_instance(path).write(first);
            WriteQCircuitTextFile::get_instance(other).write("third");
            std::exit(WriteQCircuitTextFile::get_instance(path).count() == 3 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "drawings go to the output file .*vexil3_drawing.txt, not to .*vexil3_other");
    // The child wrote the X picture through present(path), then the H picture, then "third", each
    // to the first path. The parent checks the separators between them, the final text, and that
    // the other file was never created.
    std::ifstream in(path);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(content.find("\n\n\n\n//-----------------------  QCircuit_0 END -----------------------\n\n\n"),
              std::string::npos);
    EXPECT_NE(content.find("QCircuit_1 END"), std::string::npos);
    EXPECT_EQ(content.substr(content.size() - 6), "third\n");
    EXPECT_FALSE(std::ifstream(other).good());
}

TEST(DrawTextFile, UnopenablePathReportsAndKeepsTheCount) {
    EXPECT_EXIT(
        {
            auto& writer = WriteQCircuitTextFile::get_instance("/nonexistent-dir/drawing.txt");
            writer.write("picture");
            std::exit(writer.count() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "DrawText.cpp [0-9]+ write Can NOT open the output file: /nonexistent-dir/drawing.txt");
}

TEST(DrawTextFile, FailedWritesReportAndKeepTheCount) {
    EXPECT_EXIT(
        {
            auto& writer = WriteQCircuitTextFile::get_instance("/dev/full");
            writer.write(std::string(1 << 16, 'x'));
            std::exit(writer.count() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "DrawText.cpp [0-9]+ write Can NOT write the output file: /dev/full");
}

TEST(DrawPicture, LargeIndicesKeepTheirOwnWires) {
    const size_t far = (size_t{1} << 32) + 1;
    // The indices go past 32 bits, and the wires must be drawn in ascending index order even
    // though they are passed unsorted.
    const std::string text = drawing(circuit_of({QGate(H, {far}, {}), QGate(X, {1}, {})}), {far, 1, (size_t{1} << 31)});
    const size_t one = text.find("q_1:  |0>─");
    const size_t high = text.find("q_2147483648:|0>─");
    const size_t farthest = text.find("q_4294967297:|0>─");
    ASSERT_NE(one, std::string::npos);
    EXPECT_LT(one, high);
    EXPECT_LT(high, farthest);
}

TEST(DrawVisitors, UsedQubitsKeepRepeats) {
    Qubits used;
    GetUsedQubits visitor(used);
    QProgOperation gate(QGate(X, {1}, {0}, {}));
    QProgOperation measure(QMeasure(Qubit{3}, CBit{0, 0}));
    QProgOperation kraus(Karus({2}, {}));
    visitor.handle_node(0, gate);
    visitor.handle_node(3, measure);
    visitor.handle_node(2, kraus);
    // Repeats are kept, so qubit 0 appears twice; the Kraus node on qubit 2 adds nothing.
    EXPECT_EQ(used, (Qubits{0, 1, 0, 3}));
}
