/*
 * Builds the three text rows (top, mid, bottom) of the glyph boxes used in the circuit picture.
 * Fixed boxes take their rows from a FixedGlyphs record and can swap in a joined top or bottom row
 * when a vertical line must pass through. Gate boxes start from row templates holding "%s", which
 * fill replaces with inner text sized to the gate name and label. m_length holds the box width in
 * display columns, not bytes.
 */
#include "Visualization/DrawBox.h"

#include <algorithm>
#include <string>

namespace Vexil3 {

namespace {

std::string repeat(const std::string& piece, size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t k = 0; k < times; ++k) text += piece;
    return text;
}

std::string replace_placeholder(const std::string& row_template, const std::string& text) {
    std::string row = row_template;
    const size_t at = row.find("%s");
    // Only the first "%s" is replaced, and a template without one is left as is.
    if (at != std::string::npos) row.replace(at, 2, text);
    return row;
}

}  // namespace

size_t display_width(const std::string& text) {
    // Counts the bytes that are not UTF-8 continuation bytes, so "┌─┐" (nine bytes) is three
    // columns wide.
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

FixedGlyphBox::FixedGlyphBox(const FixedGlyphs& glyphs)
    : DrawBox(glyphs.top, glyphs.mid, glyphs.bottom),
      m_length(glyphs.length),
      m_joined_top(glyphs.joined_top),
      m_joined_bottom(glyphs.joined_bottom) {}

void FixedGlyphBox::connect_above() {
    // An empty joined row means the box keeps its plain row when connected.
    if (!m_joined_top.empty()) m_top = m_joined_top;
}

void FixedGlyphBox::connect_below() {
    if (!m_joined_bottom.empty()) m_bottom = m_joined_bottom;
}

void TemplatedBox::put_glyph(std::string& row, int column, const std::string& glyph) {
    // Every cell is taken as three bytes, so column c starts at byte 3c. A glyph running past the
    // row end makes at() throw out_of_range.
    for (size_t i = 0; i < glyph.size(); ++i) row.at(3 * static_cast<size_t>(column) + i) = glyph.at(i);
}

void TemplatedBox::fill(const std::string& top, const std::string& mid, const std::string& bottom, int length) {
    m_top = replace_placeholder(m_top, top);
    m_mid = replace_placeholder(m_mid, mid);
    m_bottom = replace_placeholder(m_bottom, bottom);
    m_length = length;
}

}  // namespace Vexil3

using Vexil3::FixedGlyphBox;
using Vexil3::FixedGlyphs;

// ---- fixed-row boxes ------------------------------------------------------------

MeasureFrom::MeasureFrom() : FixedGlyphBox(FixedGlyphs{" ┌─┐", "─┤M├", " └╥┘", 4}) {}

MeasureTo::MeasureTo(size_t bit) : FixedGlyphBox(FixedGlyphs{"", "", "", 0}) {
    const std::string digits = std::to_string(bit);
    // Bit numbers of one digit get a leading blank. Bit 5 gives " 5" with mid row "╩═", and bit 12
    // gives "12".
    m_bottom = digits.size() < 2 ? std::string(1, ' ') + digits : digits;
    m_mid = "╩" + Vexil3::repeat("═", m_bottom.size() - 1);
    m_length = static_cast<int>(m_bottom.size());
}

MeasureLine::MeasureLine(const std::string& crossing) : FixedGlyphBox(FixedGlyphs{"║", "", "║", 1}) {
    m_mid = crossing;
}

ControlQuBit::ControlQuBit() : FixedGlyphBox(FixedGlyphs{"  ", "*─", "  ", 2, "│ ", "│ "}) {}
BarrierLine::BarrierLine() : FixedGlyphBox(FixedGlyphs{"!", "!", "!", 1, "!", "!"}) {}
ControlLine::ControlLine() : FixedGlyphBox(FixedGlyphs{"│", "┼", "│", 1}) {}
BarrierBridgeLine::BarrierBridgeLine() : FixedGlyphBox(FixedGlyphs{" ", " ", " ", 1}) {}
SwapTo::SwapTo() : FixedGlyphBox(FixedGlyphs{"│", "X", " ", 1, "│", "│"}) {}
SwapFrom::SwapFrom() : FixedGlyphBox(FixedGlyphs{" ", "X", "│", 1, "│", "│"}) {}
LayerLine::LayerLine() : FixedGlyphBox(FixedGlyphs{" ", " ", " ", 1}) {}
WrapLine::WrapLine() : FixedGlyphBox(FixedGlyphs{">", ">", ">", 1}) {}
TimeSequenceLine::TimeSequenceLine() : FixedGlyphBox(FixedGlyphs{":", ":", ":", 0}) {}

void TimeSequenceLine::set_time_sequence(std::int32_t k) {
    const std::string digits = std::to_string(k);
    // For k=123: length 3, mid ":──", bottom ":  ", top "123". The mid and bottom rows grow by one
    // column per digit after the first.
    m_length = static_cast<int>(digits.size());
    for (size_t extra = 1; extra < digits.size(); ++extra) {
        m_mid += "─";
        m_bottom += " ";
    }
    m_top = digits;
}

// ---- gate boxes -----------------------------------------------------------------

BoxOnQuWire::BoxOnQuWire(const std::string& name) : BoxOnWire("┌%s┐", "┤%s├", "└%s┘", "─") {
    const std::string run = Vexil3::repeat(m_filler, name.size());
    // The border rows repeat m_filler once per byte of the name. The width is the name plus the
    // two side glyphs, so "H" gives 3.
    fill(run, name, run, static_cast<int>(name.size()) + 2);
}

// The joint glyph replaces the cell at column m_length / 2. For "H" (length 3) that is column 1,
// the border glyph between the corners.
void BoxOnQuWire::connect_above() { put_glyph(m_top, m_length / 2, m_top_joint); }
void BoxOnQuWire::connect_below() { put_glyph(m_bottom, m_length / 2, m_bottom_joint); }

namespace {

// What fills the "%s" of one row of a multi-wire piece.
enum class Inner {
    Border,     // the filler along the whole inner width
    Blank,      // blanks along the whole inner width
    Name,       // two blanks, the name, blanks to the inner width
    Label,      // the label, blanks to the inner width
    LabelName,  // the label, a blank, the name, two blanks
};

// Row templates and the inner-text kind for each row of one piece of a multi-wire box. The pieces
// differ in which row is closed and where the name appears.
struct PieceLayout {
    const char* top;
    const char* mid;
    const char* bottom;
    Inner top_inner;
    Inner mid_inner;
    Inner bottom_inner;
};

constexpr PieceLayout kTopPiece{"┌%s┐", "┤%s├", "│%s│", Inner::Border, Inner::Label, Inner::Blank};
constexpr PieceLayout kBotPiece{"│%s│", "┤%s├", "└%s┘", Inner::Name, Inner::Label, Inner::Border};
constexpr PieceLayout kOraBotPiece{"│%s│", "┤%s├", "└%s┘", Inner::Blank, Inner::Label, Inner::Border};
constexpr PieceLayout kMidBPiece{"│%s│", "┤%s├", "│%s│", Inner::Blank, Inner::Label, Inner::Blank};
constexpr PieceLayout kMidTPiece{"│%s│", "┤%s├", "│%s│", Inner::Name, Inner::Label, Inner::Blank};
constexpr PieceLayout kMidPiece{"│%s│", "┤%s├", "│%s│", Inner::Blank, Inner::LabelName, Inner::Blank};

// The inner texts of one piece. The inner width is n + 4 for a one-column
// label and grows by one per further label column.
struct PieceRows {
    std::string top, mid, bottom;
    int length;
};

PieceRows piece_rows(const PieceLayout& layout, const std::string& name, const std::string& label,
                     size_t label_width) {
    // Each inner kind yields width columns. For example, name "U" with a one-column label gives
    // width 5 and a box length of 7.
    const size_t width = name.size() + 3 + label_width;
    std::string padded = label;
    if (padded.size() < label_width) padded.append(label_width - padded.size(), ' ');
    auto inner = [&](Inner kind) -> std::string {
        switch (kind) {
            case Inner::Border: return Vexil3::repeat("─", width);
            case Inner::Blank: return std::string(width, ' ');
            case Inner::Name: return "  " + name + std::string(width - 2 - name.size(), ' ');
            case Inner::Label: return padded + std::string(name.size() + 3, ' ');
            case Inner::LabelName: return padded + " " + name + "  ";
        }
        return {};
    };
    return {inner(layout.top_inner), inner(layout.mid_inner), inner(layout.bottom_inner),
            static_cast<int>(width) + 2};
}

}  // namespace

// Each use defines one piece's constructor. The layout's templates go to the base with "─" as
// filler, then piece_rows supplies the inner texts and length.
#define VEXIL3_MULTI_WIRE_PIECE(Piece, Base, layout)                                               \
    Piece::Piece(const std::string& name, const std::string& label, size_t label_width)            \
        : Base(layout.top, layout.mid, layout.bottom, "─") {                                       \
        const PieceRows rows = piece_rows(layout, name, label, label_width);                       \
        fill(rows.top, rows.mid, rows.bottom, rows.length);                                        \
    }

VEXIL3_MULTI_WIRE_PIECE(BoxMoreTopWire, BoxTopWire, kTopPiece)
VEXIL3_MULTI_WIRE_PIECE(BoxMoreBotWire, BoxBotWire, kBotPiece)
VEXIL3_MULTI_WIRE_PIECE(BoxMoreOraBotWire, BoxBotOraWire, kOraBotPiece)
VEXIL3_MULTI_WIRE_PIECE(BoxMoreMidBWire, BoxMidBotWire, kMidBPiece)
VEXIL3_MULTI_WIRE_PIECE(BoxMoreMidTWire, BoxMidTopWire, kMidTPiece)
VEXIL3_MULTI_WIRE_PIECE(BoxMoreMidWire, BoxMidWire, kMidPiece)

#undef VEXIL3_MULTI_WIRE_PIECE
