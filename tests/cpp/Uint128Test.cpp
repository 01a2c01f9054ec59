/*
 * Checks parse_uint128 against native unsigned __int128 values: first a table of texts with the
 * expected accept flag and result, then 300 seeded random values written in octal, decimal or hex.
 * from_native builds the expected Uint128 through its limbs, and to_text writes the reference
 * digits.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "Utils/Uint128.h"

using namespace Vexil3;

namespace {

using u128 = unsigned __int128;

Uint128 from_native(u128 v) {
    Uint128 out;
    // Limbs are filled lowest first: each one takes the low 32 bits of v, then v shifts down, so
    // limbs[0] holds bits 0 to 31.
    for (auto& limb : out.limbs) {
        limb = static_cast<std::uint32_t>(v);
        v >>= 32;
    }
    return out;
}

std::string to_text(u128 v, unsigned base) {
    if (v == 0) return "0";
    std::string digits;
    // Each remainder digit is inserted at the front, so the most significant digit ends up first;
    // 31 in base 16 gives "f" and then "1f".
    for (; v != 0; v /= base) digits.insert(digits.begin(), "0123456789abcdef"[static_cast<unsigned>(v % base)]);
    return digits;
}

struct Case {
    const char* text;
    bool accepted;
    u128 value;
};

}  // namespace

TEST(Uint128, ReadsTheTableOfTexts) {
    const u128 all_ones = ~u128{0};
    const Case cases[] = {
        {"340282366920938463463374607431768211455", true, all_ones},
        {"340282366920938463463374607431768211456", true, 0},  // 2^128 wraps
        {"1'000'000", true, 1000000},
        {"+0x1F", true, 31},
        {"0X1f", true, 31},
        {"017", true, 15},
        {"0", true, 0},
        {"", true, 0},
        {"+", true, 0},
        {"0x", true, 0},
        {"08", false, 0},
        {"12a", false, 12},
        {"-1", false, 0},
        {"0x1g", false, 1},
    };
    for (const Case& c : cases) {
        Uint128 value;
        EXPECT_EQ(parse_uint128(c.text, value), c.accepted) << c.text;
        // The value is compared even when the text is rejected: the table holds what the parse
        // leaves behind, for example 12 for "12a" and 1 for "0x1g".
        EXPECT_EQ(value, from_native(c.value)) << c.text;
    }
}

TEST(Uint128, RandomTextsInThreeBasesMatchNativeArithmetic) {
    std::mt19937_64 rng(11);
    for (int trial = 0; trial < 300; ++trial) {
        // A full 128-bit random value shifted right by 0 to 127 bits, so both short and long texts
        // appear.
        const u128 v = (u128{rng()} << 64 | rng()) >> (rng() % 128);
        const unsigned base = (unsigned[]){8, 10, 16}[trial % 3];
        std::string text = to_text(v, base);
        // The separator only goes in when there are more than three digits, after the second one,
        // so it never comes first or last.
        if (trial % 5 == 0 && text.size() > 3) text.insert(2, "'");
        if (base == 8) text = "0" + text;
        if (base == 16) text = (trial % 2 ? "0X" : "0x") + text;
        if (trial % 4 == 0) text = "+" + text;
        Uint128 value;
        ASSERT_TRUE(parse_uint128(text.c_str(), value)) << text;
        EXPECT_EQ(value, from_native(v)) << text;
        for (size_t bit = 0; bit < 130; bit += 7) EXPECT_EQ(value.bit(bit), bit < 128 && ((v >> bit) & 1)) << text;
    }
}
