// Placing one operation on the wires: the boxes of every wire it touches or
// crosses, at a column no smaller than the current length of any of them.

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "Core/QuantumCircuit/NameGenerator.h"
#include "Visualization/DrawPicture.h"

namespace Vexil3 {

namespace {

// Takes the vector by value, so the caller's list keeps its order, and duplicates are kept.
// Example: {5, 2, 7} comes back as {2, 5, 7}, and callers rely on front() and back() then being
// the lowest and highest qubit.
std::vector<size_t> sorted_positions(std::vector<size_t> positions) {
    std::sort(positions.begin(), positions.end());
    return positions;
}

// Throws std::out_of_range naming the qubit when the map holds no wire for it. Callers can then
// use the iterator, and step past it with std::next, without checking for end().
WireMap::const_iterator wire_of(const WireMap& wires, size_t qubit) {
    const auto found = wires.find(qubit);
    if (found == wires.end()) throw std::out_of_range(fmt::format("no wire is drawn for qubit {}", qubit));
    return found;
}

// Upper bound on the print option "precision", checked in append_gate_param before the value
// reaches the fixed-point format.
constexpr int kMaxPrecision = 64;

}  // namespace

// Takes the length of the last segment of each wire in [first, last) and keeps the largest; an
// empty range gives -1. Each wire in the range must hold at least one segment, because back() is
// read unguarded.
int DrawPicture::getMaxQuWireLength(WireMap::const_iterator first, WireMap::const_iterator last) const {
    int longest = -1;
    for (; first != last; ++first) longest = std::max(longest, first->second.back()->length());
    return longest;
}

// positions must be non-empty and sorted. The range covers every map entry from the lowest to the
// highest position, so wires the operation only crosses count too. Example: positions {1, 4} with
// lengths 10, 14, 9 and 12 on wires 1 to 4 give column 14.
int DrawPicture::start_column(const std::vector<size_t>& positions) const {
    const auto first = wire_of(m_quantum_wires, positions.front());
    const auto last = std::next(wire_of(m_quantum_wires, positions.back()));
    return getMaxQuWireLength(first, last);
}

// A single position gets no connector. Otherwise the smallest position connects below, the largest
// above, and any in between both ways, so the vertical line joins the pieces from the lowest to
// the highest.
void DrawPicture::set_connect_direction(size_t qubit, const std::vector<size_t>& positions, DrawBox& box) {
    if (positions.size() < 2) return;
    if (qubit == positions.front()) {
        box.connect_below();
    } else if (qubit == positions.back()) {
        box.connect_above();
    } else {
        box.connect_below();
        box.connect_above();
    }
}

// Covers the half-open range [first, end) of qubits and appends the same Line object at column on
// each drawn wire. Qubits with no wire are skipped instead of throwing as wire_of does.
template <typename Line>
void DrawPicture::append_vertical_line(size_t first, size_t end, int column) {
    Line line;
    for (size_t q = first; q < end; ++q) {
        const auto wire = m_quantum_wires.find(q);
        if (wire != m_quantum_wires.end()) wire->second.back()->append_box(line, column);
    }
}

void DrawPicture::append_ctrl_line(size_t first, size_t end, int column) {
    append_vertical_line<ControlLine>(first, end, column);
}

void DrawPicture::append_barrier_line(size_t first, size_t end, int column) {
    append_vertical_line<BarrierBridgeLine>(first, end, column);
}

// The gate's box on the target, a control dot on every other position, and
// control lines over the wires between them.
void DrawPicture::place_controlled(const std::string& name, size_t target, const std::vector<size_t>& positions) {
    // Every piece starts from the longest wire in the span. The dots and lines sit at the box's
    // middle column so that they meet its centre: col 10 and a box 5 wide give centre 12.
    const int col = start_column(positions);
    BoxOnQuWire box(name);
    const int centre = col + box.length() / 2;
    for (size_t k = 0; k < positions.size(); ++k) {
        const size_t p = positions[k];
        if (p == target) {
            set_connect_direction(p, positions, box);
            place(p, box, col);
        } else {
            ControlQuBit dot;
            set_connect_direction(p, positions, dot);
            place(p, dot, centre);
        }
        // Fills only the wires strictly between consecutive positions. Positions 1 and 4 put
        // control lines on wires 2 and 3, at the centre column.
        if (k > 0) append_ctrl_line(positions[k - 1] + 1, p, centre);
    }
}

// "!" on every position, in the centre column of a box named `name`, with
// blank columns over the wires between them.
void DrawPicture::place_barrier(const std::string& name, const std::vector<size_t>& positions) {
    // The barrier sits where the centre of a box named name would fall, although no box is drawn.
    const int centre = start_column(positions) + BoxOnQuWire(name).length() / 2;
    for (size_t k = 0; k < positions.size(); ++k) {
        BarrierLine piece;
        set_connect_direction(positions[k], positions, piece);
        place(positions[k], piece, centre);
        if (k > 0) append_barrier_line(positions[k - 1] + 1, positions[k], centre);
    }
}

// The target is qubits[0], and at() throws std::out_of_range on an empty list. No further entry of
// qubits is drawn. The name "BARRIER" selects the barrier drawing; every other name gets a box
// with control dots.
void DrawPicture::append_single_gate(std::string name, std::vector<size_t>& qubits, std::vector<size_t>& controls) {
    const size_t target = qubits.at(0);
    std::vector<size_t> positions{target};
    positions.insert(positions.end(), controls.begin(), controls.end());
    positions = sorted_positions(std::move(positions));
    if (name == "BARRIER") place_barrier(name, positions);
    else place_controlled(name, target, positions);
}

void DrawPicture::append_ctrl_gate(std::string name, size_t target, std::vector<size_t>& qubits,
                                   std::vector<size_t>& controls) {
    // Unlike in append_single_gate, the entries of qubits are drawn as control dots along with
    // controls, unless they equal target, which gets the box.
    std::vector<size_t> positions{target};
    positions.insert(positions.end(), qubits.begin(), qubits.end());
    positions.insert(positions.end(), controls.begin(), controls.end());
    place_controlled(name, target, sorted_positions(std::move(positions)));
}

void DrawPicture::append_swap_gate(std::string /*name*/, std::vector<size_t>& qubits, std::vector<size_t>& controls) {
    const size_t a = qubits.at(0);
    const size_t b = qubits.back();
    std::vector<size_t> positions{a, b};
    positions.insert(positions.end(), controls.begin(), controls.end());
    positions = sorted_positions(std::move(positions));

    const int col = start_column(positions);
    // The lower swap end in sorted order gets SwapFrom and the higher one gets SwapTo, whichever
    // of a and b it is. Unlike in place_controlled, the ends, the dots and the lines all share
    // column col.
    bool first_end = true;
    for (size_t k = 0; k < positions.size(); ++k) {
        const size_t p = positions[k];
        if (p == a || p == b) {
            SwapFrom from;
            SwapTo to;
            DrawBox& end = first_end ? static_cast<DrawBox&>(from) : static_cast<DrawBox&>(to);
            first_end = false;
            set_connect_direction(p, positions, end);
            place(p, end, col);
        } else {
            ControlQuBit dot;
            set_connect_direction(p, positions, dot);
            place(p, dot, col);
        }
        if (k > 0) append_ctrl_line(positions[k - 1] + 1, p, col);
    }
}

void DrawPicture::append_barrier_gate(std::string name, std::vector<size_t>& qubits,
                                      std::vector<size_t>& /*controls*/) {
    place_barrier(name, sorted_positions(qubits));
}

// Differs from append_double_gate only in passing false, so a two-wire span ends in
// BoxMoreOraBotWire instead of BoxMoreBotWire.
void DrawPicture::append_oracle_gate(std::string name, std::vector<size_t>& qubits) {
    append_span_gate(name, qubits, false);
}

void DrawPicture::append_double_gate(std::string name, std::vector<size_t>& qubits) {
    append_span_gate(name, qubits, true);
}

// One box over every wire from the gate's lowest to its highest qubit. Each
// wire of the gate is labelled with its position in the gate's qubit list.
void DrawPicture::append_span_gate(const std::string& name, const std::vector<size_t>& qubits, bool two_wire_bottom) {
    // qubits must be non-empty. span collects the key of every map entry from the lowest to the
    // highest qubit, including wires outside the gate, which get a blank-labelled piece.
    const auto [low, high] = std::minmax_element(qubits.begin(), qubits.end());
    const auto first = wire_of(m_quantum_wires, *low);
    const auto last = std::next(wire_of(m_quantum_wires, *high));
    std::vector<size_t> span;
    for (auto wire = first; wire != last; ++wire) span.push_back(wire->first);

    // mid is the entry at index size / 2: the second of three wires, or the third of four.
    const size_t mid = span[span.size() / 2];
    const int col = getMaxQuWireLength(first, last);
    // Labels are padded to the width of the largest index. Example: 11 qubits give labels 0 to 10
    // and width 2.
    const size_t label_width = std::to_string(qubits.size() - 1).size();
    // A label is the wire's position in the caller's qubit order, not in span. Example: qubits {3,
    // 1} label wire 3 "0", wire 1 "1" and wire 2 " ".
    auto label = [&](size_t q) {
        const auto at = std::find(qubits.begin(), qubits.end(), q);
        return at == qubits.end() ? std::string(" ") : std::to_string(at - qubits.begin());
    };
    for (size_t k = 0; k < span.size(); ++k) {
        const size_t q = span[k];
        auto put = [&](auto&& piece) { place(q, piece, col); };
        // The first wire gets the top piece and the last wire the bottom piece. mid matters only
        // with three or more wires, because with two it is the last wire. An even span marks mid
        // with BoxMoreMidTWire and an odd one with BoxMoreMidWire; the other inner wires get
        // BoxMoreMidBWire.
        if (k == 0) put(BoxMoreTopWire(name, label(q), label_width));
        else if (k + 1 == span.size() && two_wire_bottom && span.size() == 2)
            put(BoxMoreBotWire(name, label(q), label_width));
        else if (k + 1 == span.size()) put(BoxMoreOraBotWire(name, label(q), label_width));
        else if (q == mid && span.size() % 2 == 0) put(BoxMoreMidTWire(name, label(q), label_width));
        else if (q == mid) put(BoxMoreMidWire(name, label(q), label_width));
        else put(BoxMoreMidBWire(name, label(q), label_width));
    }
}

void DrawPicture::appendMeasure(const QMeasure& measure) {
    // Only the first entry of m_class_wires is drawn on; at() throws if there is none, and wire_of
    // throws for a qubit without a wire.
    const size_t q = measure.get_qubit();
    const size_t bit = measure.get_cbit().index;
    const auto wire = wire_of(m_quantum_wires, q);
    Wire& classical = *m_class_wires.at(0).back();
    // A bit number of four or more digits widens the classical end; starting
    // past it keeps the crossing "╫" and the "╩" in one column.
    const int d = std::max(getMaxQuWireLength(wire, m_quantum_wires.cend()), classical.length() - 2);
    // append_box returns the column just past the measure box. The classical end and every
    // crossing go two columns back from it: on the classical wire and on each map entry after the
    // measured wire.
    MeasureFrom from;
    const int end = wire->second.back()->append_box(from, d);
    MeasureTo to(bit);
    classical.append_box(to, end - 2);
    MeasureLine crossing("╫");
    for (auto below = std::next(wire); below != m_quantum_wires.cend(); ++below)
        below->second.back()->append_box(crossing, end - 2);
}

void DrawPicture::append_gate_param(std::string& name, const QProgOperation& operation) {
    const QGate& gate = operation.get<QGate>();
    // name is changed in place, so CPHASE shows as CR and OracularGate as Unitary before any
    // parameters are added.
    if (name == "CPHASE") name = "CR";
    else if (name == "OracularGate") name = "Unitary";
    // A precision outside 0..kMaxPrecision throws std::runtime_error before any parameter is
    // formatted, after name has already been renamed.
    const int precision = VexilOptions::cout_options["precision"];
    if (precision < 0 || precision > kMaxPrecision)
        throw std::runtime_error(fmt::format("the print option \"precision\" is {}; it must lie in 0..{}",
                                             precision, kMaxPrecision));
    const std::vector<double> parameters = gate.parameters();
    if (!parameters.empty()) {
        name += "(";
        // Each parameter is printed in fixed-point with precision decimals and separated by ", ".
        // Example: RX with {0.5} at precision 3 becomes "RX(0.500)", and ".dag" follows for a
        // dagger gate.
        for (size_t k = 0; k < parameters.size(); ++k)
            name += fmt::format("{}{:.{}f}", k == 0 ? "" : ", ", parameters[k], precision);
        name += ")";
    }
    if (gate.is_dagger()) name += ".dag";
}

}  // namespace Vexil3
