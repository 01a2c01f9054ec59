#pragma once
// Glyph boxes: the three text rows (top, middle, bottom) that one element of a
// drawn circuit occupies on one wire. Rows are UTF-8; a box-drawing glyph is
// three bytes and one display column, every other character one byte and one
// column. A box's `length` is its width in display columns.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Vexil3 {

class DrawBox {
public:
    DrawBox(std::string top, std::string mid, std::string bottom)
        : m_top(std::move(top)), m_mid(std::move(mid)), m_bottom(std::move(bottom)) {}
    virtual ~DrawBox() = default;

    virtual std::string& top() { return m_top; }
    virtual std::string& mid() { return m_mid; }
    virtual std::string& bottom() { return m_bottom; }
    // A vertical line joins the box from above / leaves it downwards.
    virtual void connect_above() {}
    virtual void connect_below() {}
    virtual int length() const = 0;

protected:
    std::string m_top;
    std::string m_mid;
    std::string m_bottom;
};

// What a fixed-row box looks like: its rows, its width, and the row that a
// joint above or below replaces (empty when a joint changes nothing).
struct FixedGlyphs {
    const char* top;
    const char* mid;
    const char* bottom;
    int length;
    const char* joined_top = "";
    const char* joined_bottom = "";
};

// A box whose rows are fixed, read from its glyph table.
class FixedGlyphBox : public DrawBox {
public:
    explicit FixedGlyphBox(const FixedGlyphs& glyphs);
    void connect_above() override;
    void connect_below() override;
    int length() const override { return m_length; }

protected:
    int m_length;

private:
    std::string m_joined_top;
    std::string m_joined_bottom;
};

// The shared base of gate boxes built from three row templates that each hold
// one "%s"; the filler is the glyph that runs along a border.
class TemplatedBox : public DrawBox {
public:
    TemplatedBox(std::string top, std::string mid, std::string bottom, std::string filler)
        : DrawBox(std::move(top), std::move(mid), std::move(bottom)), m_filler(std::move(filler)) {}
    int length() const override { return m_length; }
    // Writes `glyph` over the three-byte glyph at `column` of `row`.
    virtual void put_glyph(std::string& row, int column, const std::string& glyph);

protected:
    // Replaces the "%s" of every row template by the given texts and sets the width.
    void fill(const std::string& top, const std::string& mid, const std::string& bottom, int length);

    std::string m_filler;
    int m_length = 0;
};

class BoxOnWire : public TemplatedBox { using TemplatedBox::TemplatedBox; };
class BoxTopWire : public TemplatedBox { using TemplatedBox::TemplatedBox; };
class BoxBotWire : public TemplatedBox { using TemplatedBox::TemplatedBox; };
class BoxBotOraWire : public TemplatedBox { using TemplatedBox::TemplatedBox; };
class BoxMidBotWire : public TemplatedBox { using TemplatedBox::TemplatedBox; };
class BoxMidTopWire : public TemplatedBox { using TemplatedBox::TemplatedBox; };
class BoxMidWire : public TemplatedBox { using TemplatedBox::TemplatedBox; };

// Number of display columns of a UTF-8 text (continuation bytes do not count).
size_t display_width(const std::string& text);

}  // namespace Vexil3

// ---- fixed-row boxes ----------------------------------------------------------

class MeasureFrom : public Vexil3::FixedGlyphBox { public: MeasureFrom(); };
// The classical end of a measurement: "╩═" over the bit number, right-aligned
// in two columns; a bit of three or more digits widens the box to fit.
class MeasureTo : public Vexil3::FixedGlyphBox { public: explicit MeasureTo(size_t bit); };
class MeasureLine : public Vexil3::FixedGlyphBox { public: explicit MeasureLine(const std::string& crossing); };
class ControlQuBit : public Vexil3::FixedGlyphBox { public: ControlQuBit(); };
class BarrierLine : public Vexil3::FixedGlyphBox { public: BarrierLine(); };
class ControlLine : public Vexil3::FixedGlyphBox { public: ControlLine(); };
class BarrierBridgeLine : public Vexil3::FixedGlyphBox { public: BarrierBridgeLine(); };
class SwapTo : public Vexil3::FixedGlyphBox { public: SwapTo(); };
class SwapFrom : public Vexil3::FixedGlyphBox { public: SwapFrom(); };
class LayerLine : public Vexil3::FixedGlyphBox { public: LayerLine(); };
class WrapLine : public Vexil3::FixedGlyphBox { public: WrapLine(); };

// A column showing a time-sequence number; its owner may set rows and length.
class TimeSequenceLine : public Vexil3::FixedGlyphBox {
public:
    TimeSequenceLine();
    void set_time_sequence(std::int32_t k);
    void set_length(int length) { m_length = length; }
};

// ---- gate boxes -----------------------------------------------------------------

// A gate on one wire: the name between "┤" and "├", bordered above and below.
class BoxOnQuWire : public Vexil3::BoxOnWire {
public:
    explicit BoxOnQuWire(const std::string& name);
    void connect_above() override;
    void connect_below() override;

private:
    std::string m_top_joint = "┴";
    std::string m_bottom_joint = "┬";
};

// Pieces of a gate box spanning several wires. `label` is the wire's position
// within the gate (or " "); labels are padded to `label_width` columns so that
// every piece of one box has the same width.
class BoxMoreTopWire : public Vexil3::BoxTopWire {
public:
    BoxMoreTopWire(const std::string& name, const std::string& label, size_t label_width = 1);
};
class BoxMoreBotWire : public Vexil3::BoxBotWire {
public:
    BoxMoreBotWire(const std::string& name, const std::string& label, size_t label_width = 1);
};
class BoxMoreOraBotWire : public Vexil3::BoxBotOraWire {
public:
    BoxMoreOraBotWire(const std::string& name, const std::string& label, size_t label_width = 1);
};
class BoxMoreMidBWire : public Vexil3::BoxMidBotWire {
public:
    BoxMoreMidBWire(const std::string& name, const std::string& label, size_t label_width = 1);
};
class BoxMoreMidTWire : public Vexil3::BoxMidTopWire {
public:
    BoxMoreMidTWire(const std::string& name, const std::string& label, size_t label_width = 1);
};
class BoxMoreMidWire : public Vexil3::BoxMidWire {
public:
    BoxMoreMidWire(const std::string& name, const std::string& label, size_t label_width = 1);
};
