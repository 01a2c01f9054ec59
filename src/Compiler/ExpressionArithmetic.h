#pragma once
// The integer arithmetic of expression evaluation: wrapping modulo 2^64,
// saturating conversions from doubles, and the division and shift rules that
// never trap.

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace CompilerParser::Arithmetic {

inline const std::string kNotValid = "Statement | The expression is not valid or not be supported. Exit. \n";
inline const std::string kDivisionByZero = "Statement | For a/b, b shouldn't be zero. Here, b is zero. Exit.";

[[noreturn]] inline void not_valid() { throw std::runtime_error(kNotValid); }

// Toward zero; NaN gives 0 and values beyond the range give the nearest bound.
inline std::int64_t saturate_signed(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (x < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

// Toward zero; negative values and NaN give 0, values from 2^64 up give 2^64 - 1.
inline std::uint64_t saturate_unsigned(double x) {
    if (std::isnan(x) || x <= 0.0) return 0;
    if (x >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

inline std::int64_t from_bits(std::uint64_t bits) { return static_cast<std::int64_t>(bits); }
inline std::uint64_t bits(std::int64_t value) { return static_cast<std::uint64_t>(value); }

inline std::int64_t wrapping_add(std::int64_t l, std::int64_t r) { return from_bits(bits(l) + bits(r)); }
inline std::int64_t wrapping_subtract(std::int64_t l, std::int64_t r) { return from_bits(bits(l) - bits(r)); }
inline std::int64_t wrapping_multiply(std::int64_t l, std::int64_t r) { return from_bits(bits(l) * bits(r)); }
inline std::int64_t wrapping_negate(std::int64_t x) { return from_bits(0 - bits(x)); }

// Truncated quotient; -2^63 / -1 gives -2^63. The divisor is not zero.
inline std::int64_t signed_quotient(std::int64_t l, std::int64_t r) {
    return r == -1 ? wrapping_negate(l) : l / r;
}

// Remainder with the sign of the left operand; a right operand of 0 gives the left one.
inline std::int64_t signed_remainder(std::int64_t l, std::int64_t r) {
    if (r == 0) return l;
    return r == -1 ? 0 : l % r;
}

inline std::uint64_t unsigned_remainder(std::uint64_t l, std::uint64_t r) { return r == 0 ? l : l % r; }

// Shifts by the low six bits of the count; signed right shifts copy the sign bit.
inline unsigned shift_count(std::uint64_t r) { return static_cast<unsigned>(r & 63U); }
inline std::int64_t signed_shift_left(std::int64_t l, std::int64_t r) { return from_bits(bits(l) << shift_count(bits(r))); }
inline std::int64_t signed_shift_right(std::int64_t l, std::int64_t r) { return l >> shift_count(bits(r)); }

}  // namespace CompilerParser::Arithmetic
