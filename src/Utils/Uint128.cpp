/*
 * Parses an unsigned integer literal into a Uint128 that starts at zero. choose_radix reads an
 * optional "+" and a "0" or "0x" prefix to pick base 8, 10 or 16. Each remaining digit is folded
 * in by multiply_add, and digit separators are skipped.
 */
#include "Utils/Uint128.h"

#include <cstring>
#include <optional>

namespace Vexil3 {

namespace {

// The value of digit c in `base` (8, 10 or 16), or nothing.
std::optional<std::uint32_t> digit_value(char c, std::uint32_t base) {
    std::uint32_t v;
    if (c >= '0' && c <= '9') v = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') v = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v = static_cast<std::uint32_t>(c - 'A' + 10);
    else return std::nullopt;
    if (v >= base) return std::nullopt;
    return v;
}

struct Radix {
    std::uint32_t base;
    std::size_t start;
};

Radix choose_radix(const char* text, std::size_t len) {
    const std::size_t off = (len > 0 && text[0] == '+') ? 1 : 0;
    // A lone "0" stays decimal. "0x" with no digits starts past the end, so parsing succeeds with
    // zero.
    if (off < len && text[off] == '0' && off + 1 < len) {
        const char next = text[off + 1];
        if (next >= '0' && next <= '8') return {8, off + 1};
        if (next == 'x' || next == 'X') return {16, off + 2};
    }
    return {10, off};
}

}  // namespace

void Uint128::multiply_add(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs) {
        // Limbs are walked from least to most significant. The carry out of the last limb is
        // dropped, so values past the top wrap around.
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
}

bool parse_uint128(const char* text, Uint128& value) {
    value = Uint128{};
    const std::size_t len = std::strlen(text);
    const Radix radix = choose_radix(text, len);
    for (std::size_t i = radix.start; i < len; ++i) {
        if (text[i] == '\'') continue;
        const std::optional<std::uint32_t> digit = digit_value(text[i], radix.base);
        if (!digit) return false;
        // For "0x1F": 0·16+1 = 1, then 1·16+15 = 31.
        value.multiply_add(radix.base, *digit);
    }
    return true;
}

}  // namespace Vexil3
