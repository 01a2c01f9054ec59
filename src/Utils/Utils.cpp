/*
 * Renders unsigned integers as digit strings in a chosen base, or as a fixed-width binary string.
 */
#include "Utils/Utils.h"

#include <algorithm>
#include <stdexcept>

namespace Utils {

namespace {
constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
}

std::string number_to_base_string(unsigned long value, unsigned long base) {
    if (base < 2 || base > 36) return "Invalid base";
    std::string digits;
    // Zero gives an empty string. A bad base returns the text "Invalid base" instead of throwing.
    for (; value != 0; value /= base) digits.push_back(kDigits[value % base]);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::string convert_int_to_str(unsigned long value, unsigned long base) {
    if (base < 2 || base > 10)
        throw std::invalid_argument("Utils::convert_int_to_str base must be between 2 and 10.");
    std::string digits;
    // The do-while emits "0" for zero, and 5 in base 2 gives "101".
    do {
        digits.push_back(kDigits[value % base]);
        value /= base;
    } while (value != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::string convert_uinteger_to_binary(unsigned long value, unsigned long n) {
    std::string bits(n, '0');
    // Most significant bit first: value 5 with n=4 gives "0101". Bits of value at n and above are
    // dropped.
    for (unsigned long i = 0; i < n && i < 64; ++i) bits[n - 1 - i] = ((value >> i) & 1ul) ? '1' : '0';
    return bits;
}

}  // namespace Utils
