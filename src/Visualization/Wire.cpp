/*
 * Builds a wire as three text rows with a column count. append_box pads with blanks and the
 * middle-row filler up to the requested column, adds the box's rows, and returns the column past
 * the box. draw leaves out the bottom row when m_no_bottom is set.
 */
#include "Visualization/Wire.h"

namespace Vexil3 {

void Wire::set_name(const std::string& name, size_t width) {
    m_top.append(width, ' ');
    m_bottom.append(width, ' ');
    m_mid += name;
    m_length = static_cast<int>(width);
}

void Wire::fill_column() {
    m_top += ' ';
    m_mid += m_filler;
    m_bottom += ' ';
    ++m_length;
}

int Wire::append_box(DrawBox& box, int column) {
    while (m_length < column) fill_column();
    m_top += box.top();
    m_mid += box.mid();
    m_bottom += box.bottom();
    m_length += box.length();
    return column + box.length();
}

void Wire::pad_to(int n) {
    while (m_length < n) fill_column();
    m_length = n;
}

std::string Wire::draw() const {
    std::string text = m_top + "\n" + m_mid + "\n";
    if (!m_no_bottom) text += m_bottom + "\n";
    return text;
}

}  // namespace Vexil3
