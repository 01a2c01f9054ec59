#pragma once
// Wire segments: the three text rows of one horizontal line of a drawing,
// for one stretch between wraps. A segment counts its own width in display
// columns: the name's width, every fill column and every appended box.

#include <cstddef>
#include <string>

#include "Visualization/DrawBox.h"

namespace Vexil3 {

class Wire {
public:
    explicit Wire(std::string filler) : m_filler(std::move(filler)) {}
    virtual ~Wire() = default;

    // Starts the segment with `name` on the middle row, `width` columns wide.
    virtual void set_name(const std::string& name, size_t width);
    // Fills up to `column`, then appends the box; returns column + the box's width.
    virtual int append_box(DrawBox& box, int column);
    virtual int length() const { return m_length; }
    // The rows as text lines; the bottom row is left out once merged away.
    virtual std::string draw() const;
    virtual void pad_to(int n);
    virtual void set_no_bottom(bool no_bottom) { m_no_bottom = no_bottom; }
    virtual std::string& top() { return m_top; }
    virtual std::string& mid() { return m_mid; }
    virtual std::string& bottom() { return m_bottom; }

private:
    void fill_column();

    std::string m_filler;
    std::string m_top;
    std::string m_mid;
    std::string m_bottom;
    int m_length = 0;
    bool m_no_bottom = false;
};

}  // namespace Vexil3

class QuantumWire : public Vexil3::Wire {
public:
    QuantumWire() : Wire("─") {}
};

class ClassWire : public Vexil3::Wire {
public:
    ClassWire() : Wire("═") {}
};
