#pragma once
// A 128-bit unsigned integer, wide enough to index the basis states of
// registers beyond 64 qubits, and its reader from decimal, octal or
// hexadecimal text. All arithmetic wraps modulo 2^128.

#include <array>
#include <cstddef>
#include <cstdint>

namespace Vexil3 {

struct Uint128 {
    std::array<std::uint32_t, 4> limbs{};  // least significant limb first

    static Uint128 all_ones() { return Uint128{{0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu}}; }

    // Bit i (0 = least significant); bits from 128 upward read as 0.
    bool bit(std::size_t i) const { return i < 128 && ((limbs[i / 32] >> (i % 32)) & 1u); }
    // value <- value * factor + addend, modulo 2^128.
    void multiply_add(std::uint32_t factor, std::uint32_t addend);

    friend bool operator==(const Uint128&, const Uint128&) = default;
};

// Reads `text` into `value`: decimal; octal after a leading 0 followed by a
// digit; hexadecimal after 0x or 0X; an optional leading '+'; apostrophes
// are skipped as digit separators. Returns false at the first invalid
// character (a '-' included), leaving what was read before it. The empty
// text, "+" and "0x" read as 0.
bool parse_uint128(const char* text, Uint128& value);

}  // namespace Vexil3
