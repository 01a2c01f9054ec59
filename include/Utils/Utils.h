#pragma once
// Number-to-text helpers.

#include <string>

namespace Utils {

// `value` in `base` (2..36) with digits 0-9 then A-Z; "" for 0, "Invalid base" otherwise.
std::string number_to_base_string(unsigned long value, unsigned long base);

// `value` in `base` (2..10); throws std::invalid_argument for another base.
std::string convert_int_to_str(unsigned long value, unsigned long base);

// Exactly `n` characters '0'/'1': the low n bits of `value`, most significant first.
std::string convert_uinteger_to_binary(unsigned long value, unsigned long n);

}  // namespace Utils
