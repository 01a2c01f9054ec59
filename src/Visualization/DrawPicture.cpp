/*
 * Lays out a program or circuit as text. The constructors take the layers of operations, and a
 * circuit's layers are regrouped so that no operation in a layer has a qubit inside another's
 * qubit range. init creates one labelled quantum wire per qubit and one classical wire. mergeLine
 * uses merge to fold each wire's top row into the bottom row of the wire above, and present joins
 * every wire's segments, one per wrapped block, into the final text.
 */
#include "Visualization/DrawPicture.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "Visualization/DrawText.h"

namespace Vexil3 {

namespace {

QProg program_holding(const QCircuit& circuit) {
    QProg prog;
    prog.append(circuit);
    return prog;
}

}  // namespace

DrawPicture::DrawPicture(const QProg& prog, std::map<std::string, int> options, std::uint32_t line_width)
    : AbstractDraw(prog, std::move(options), line_width), m_layers(m_prog.layers_of_operation(m_layer_options)) {}

DrawPicture::DrawPicture(const QCircuit& circuit, std::map<std::string, int> options, std::uint32_t line_width)
    : AbstractDraw(program_holding(circuit), std::move(options), line_width),
      m_layers(circuit.layers_of_operation(m_layer_options)) {
    // Only this constructor regroups its layers; a program's layers are used as returned.
    again_layer();
}

// ---- regrouping a circuit's layers ------------------------------------------------

namespace {

std::vector<size_t> qubit_group(const QProgOperation& operation) {
    std::vector<size_t> group;
    auto add = [&](const std::vector<size_t>& qubits) { group.insert(group.end(), qubits.begin(), qubits.end()); };
    // Index 0 is a gate and index 1 a nested circuit. Any other operation yields an empty group,
    // which again_layer never selects, so it is not carried into the regrouped layers.
    if (operation.index() == 0) {
        add(operation.get<QGate>().qubits());
        add(operation.get<QGate>().control_qubits());
    } else if (operation.index() == 1) {
        add(operation.get<QCircuit>().qubits());
        add(operation.get<QCircuit>().control_qubits());
    }
    return group;
}

}  // namespace

bool DrawPicture::has_overlap(const std::vector<size_t>& qubits, const std::vector<std::vector<size_t>>& spans) {
    return std::any_of(qubits.begin(), qubits.end(), [&](size_t q) {
        // Spans are inclusive, and only the group's own qubits are tested, so a group on {0, 3}
        // does not clash with a span [1, 2].
        return std::any_of(spans.begin(), spans.end(), [q](const auto& span) { return span[0] <= q && q <= span[1]; });
    });
}

void DrawPicture::again_layer() {
    const std::vector<std::vector<QProgOperation>> old_layers = std::move(m_layers);
    m_layers.clear();
    for (const auto& layer : old_layers) {
        std::vector<std::vector<size_t>> groups;
        groups.reserve(layer.size());
        for (const QProgOperation& operation : layer) groups.push_back(qubit_group(operation));
        // Each pass keeps, in order, the groups whose qubits miss every span taken so far, and
        // emits them as a new layer. Passes repeat until one selects nothing. For A on {0, 2} and
        // B on {1}, A takes [0, 2] and B moves to the next layer.
        while (true) {
            std::vector<std::vector<size_t>> spans;
            std::vector<QProgOperation> selected;
            for (size_t g = 0; g < groups.size(); ++g) {
                if (groups[g].empty() || has_overlap(groups[g], spans)) continue;
                const auto [low, high] = std::minmax_element(groups[g].begin(), groups[g].end());
                spans.push_back({*low, *high});
                selected.push_back(layer[g]);
                groups[g].clear();
            }
            if (selected.empty()) break;
            m_layers.push_back(std::move(selected));
        }
    }
}

// ---- wires ------------------------------------------------------------------------

void DrawPicture::init(std::vector<size_t>& qubits, std::vector<size_t>& /*cbits*/) {
    for (size_t q : qubits) {
        std::string label = fmt::format("q_{}:", q);
        // Labels are padded to six bytes and end in "|0>─". The width passed is size - 2 because
        // "─" is three bytes but one column, so "q_3:  |0>─" counts as ten columns. A repeated
        // qubit keeps its first wire.
        if (label.size() < 6) label.append(6 - label.size(), ' ');
        label += "|0>─";
        auto wire = std::make_shared<QuantumWire>();
        wire->set_name(label, label.size() - 2);
        m_quantum_wires.try_emplace(q, WireSegments{wire});
    }
    auto classical = std::make_shared<ClassWire>();
    classical->set_name(" c :   / ═", 10);
    m_class_wires.try_emplace(0, WireSegments{classical});
    if (!m_quantum_wires.empty()) m_text_len = m_quantum_wires.begin()->second.front()->length();
}

Wire& DrawPicture::current(size_t qubit) { return *m_quantum_wires.at(qubit).back(); }

// ---- folding rows together ----------------------------------------------------------

namespace {

// One cell of a row: three bytes, or what is left at the row's end.
std::string_view cell_at(const std::string& row, size_t pos) { return std::string_view(row).substr(pos, 3); }

// A glyph of the box-drawing block, U+2500 to U+25C6.
bool is_box_glyph(std::string_view cell) {
    if (cell.size() != 3) return false;
    const std::uint32_t value = static_cast<std::uint32_t>(static_cast<unsigned char>(cell[0])) << 16 |
                                static_cast<std::uint32_t>(static_cast<unsigned char>(cell[1])) << 8 |
                                static_cast<unsigned char>(cell[2]);
    return value >= 0xE29480 && value <= 0xE29786;
}

struct MergePair {
    std::string_view above;
    std::string_view below;
    std::string_view result;
};

// How a bottom-row glyph meets a different top-row glyph of the wire below.
constexpr std::array<MergePair, 12> kMergePairs{{
    {"─", "┐", "┬"},
    {"─", "┌", "┬"},
    {"─", "!", "─"},
    {"│", "┴", "┴"},
    {"└", "┐", "┼"},
    {"└", "┌", "├"},
    {"└", "─", "┴"},
    {"┘", "┌", "┼"},
    {"┘", "┐", "┤"},
    {"┘", "─", "┴"},
    {"┬", "│", "┬"},
    {"╥", "║", "╥"},
}};

std::string_view merged_glyph(std::string_view above, std::string_view below) {
    for (const MergePair& pair : kMergePairs)
        if (pair.above == above && pair.below == below) return pair.result;
    return "@";
}

}  // namespace

void DrawPicture::merge(const std::string& bottom, std::string& top) {
    std::string row;
    // i walks the bytes of the upper wire's bottom row and j those of the lower wire's top row. A
    // box glyph is three bytes but one column while other characters are one, so each branch
    // advances i and j to keep both on the same column.
    size_t i = 0, j = 0;
    auto lower_blank = [&] {
        const std::string_view g = cell_at(bottom, i);
        row += g;
        i += g.size();
        j += is_box_glyph(g) ? 1 : 3;
    };
    auto general = [&] {
        const std::string_view g = cell_at(bottom, i);
        const std::string_view h = cell_at(top, j);
        const bool bar_under_line = g == "─" && h.front() == '!';
        // Equal glyphs are kept, and a "─" over a "!" is looked up as ("─", "!") with j moving by
        // one byte. Pairs missing from the table become "@". For example, "└─┘" over "┌─┐" merges
        // to "├─┤".
        row += g == h ? h : merged_glyph(g, bar_under_line ? std::string_view("!") : h);
        i += g.size();
        j += bar_under_line ? 1 : h.size();
    };
    auto take = [&](char c) {
        row += c;
        ++i;
        ++j;
    };
    while (i < bottom.size()) {
        if (j >= top.size()) {
            // Past the end of the top row, the rest of the bottom row is copied as is. Any top row
            // left over is appended after the loop.
            row.append(bottom, i);
            i = bottom.size();
            break;
        }
        const char b = bottom[i];
        const char t = top[j];
        if (b == ' ') {
            // A blank above yields to the row below: a blank or barrier there gives a blank, and
            // any other cell is copied from the top row.
            if (t == ' ' || t == '!') {
                take(' ');
            } else {
                const std::string_view h = cell_at(top, j);
                row += h;
                j += h.size();
                i += is_box_glyph(h) ? 1 : 3;
            }
        } else if (b == '!') {
            if (t == ' ') take(' ');
            else if (t == '!') take('!');
            else if (cell_at(top, j) == "─") {
                row += "─";
                i += 1;
                j += 3;
            } else {
                general();
            }
        } else if (b == ':') {
            if (t == ' ' || t == ':') take(':');
            else general();
        } else if (b == '>') {
            if (t == '>') take('>');
            else if (t == ' ') lower_blank();
            else general();
        } else if (t == ' ') {
            lower_blank();
        } else {
            general();
        }
    }
    if (j < top.size()) row.append(top, j);
    top = std::move(row);
}

void DrawPicture::mergeLine() {
    if (m_quantum_wires.empty()) return;
    const size_t segments = m_quantum_wires.begin()->second.size();
    for (size_t k = 0; k < segments; ++k) {
        Wire* upper = nullptr;
        // upper is reset per segment and carries on from the last quantum wire to the first
        // classical wire. Every wire but the first has its top merged with the bottom of the wire
        // above, which is then marked set_no_bottom(true).
        auto visit = [&](WireMap& wires) {
            for (auto& [key, list] : wires) {
                Wire& lower = *list.at(k);
                if (upper) {
                    merge(upper->bottom(), lower.top());
                    upper->set_no_bottom(true);
                }
                upper = &lower;
            }
        };
        visit(m_quantum_wires);
        visit(m_class_wires);
    }
}

std::string DrawPicture::present(const std::string& file_name) {
    std::string text = "\n";
    // The text starts with a newline and lists each segment's quantum wires, then classical wires,
    // ending every segment with a blank line. When a file name is given, the text is also written
    // through WriteQCircuitTextFile.
    const size_t segments = m_quantum_wires.empty() ? 0 : m_quantum_wires.begin()->second.size();
    for (size_t k = 0; k < segments; ++k) {
        for (const auto& [key, list] : m_quantum_wires) text += list.at(k)->draw();
        for (const auto& [key, list] : m_class_wires) text += list.at(k)->draw();
        text += "\n";
    }
    if (!file_name.empty()) WriteQCircuitTextFile::get_instance(file_name).write(text);
    return text;
}

std::vector<size_t> DrawPicture::get_qvec_difference(std::vector<size_t>& a, std::vector<size_t>& b) {
    // Both arguments are sorted in place. For a = {3, 1, 2} and b = {2} the result is {1, 3}, and
    // a is left as {1, 2, 3}.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<size_t> difference;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(difference));
    return difference;
}

bool DrawPicture::is_qubit_in_vec(size_t qubit, const std::vector<size_t>& list) {
    return std::find(list.begin(), list.end(), qubit) != list.end();
}

}  // namespace Vexil3
