// Number literals: base prefixes, digit runs, integers within 64 bits and
// floats read independently of the locale.

#include <charconv>
#include <limits>
#include <string_view>
#include <system_error>

#include "CharClass.h"
#include "Compiler/CompilerError.h"
#include "Compiler/Scanner.h"

namespace CompilerParser {

namespace {

using Kind = Token::Kind;

// Only a lowercase 'o' selects octal, while hex and binary accept both cases; any other letter
// gives 10, which the caller takes as no prefix.
unsigned char base_of_prefix(char letter) {
    switch (letter) {
        case 'x': case 'X': return 16;
        case 'b': case 'B': return 2;
        case 'o': return 8;
        default: return 10;
    }
}

// Expects `c` to have passed isValidDigit; anything that is neither a digit nor a to f is treated
// as an uppercase hex letter.
unsigned digit_value(char c) {
    if (CharClass::is_digit(c)) return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return static_cast<unsigned>(c - 'A' + 10);
}

// The value of a digit string, and whether it passed 2^64 - 1 on the way (the
// value then wraps modulo 2^64).
struct DigitValue {
    std::uint64_t value = 0;
    bool overflowed = false;
};

DigitValue value_of_digits(const std::string& digits, unsigned base) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    DigitValue result;
    for (char c : digits) {
        const unsigned digit = digit_value(c);
        // Tests value * base + digit > 2^64 - 1 without overflowing: in base 10, value
        // 1844674407370955161 with digit 5 gives exactly 2^64 - 1, while digit 6 exceeds (2^64 -
        // 7) / 10 = 1844674407370955160 and sets the flag, which then stays set.
        if (result.value > (kMax - digit) / base) result.overflowed = true;
        result.value = result.value * base + digit;
    }
    return result;
}

// Whether a decimal float text whose value lies outside a double's range is
// too small (rather than too large): the position of its leading significant
// digit, counted in powers of ten, is not above the units.
bool is_tiny(std::string_view text) {
    std::size_t i = 0;
    long long whole_digits = 0, leading_fraction_zeros = 0;
    bool significant = false;
    for (; i < text.size() && CharClass::is_digit(text[i]); ++i) {
        if (significant || text[i] != '0') {
            significant = true;
            ++whole_digits;
        }
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && CharClass::is_digit(text[i]); ++i) {
            if (significant) continue;
            if (text[i] == '0') ++leading_fraction_zeros;
            else significant = true;
        }
    }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        for (; i < text.size() && CharClass::is_digit(text[i]); ++i)
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
        if (negative) exponent = -exponent;
    }
    // An all-zero mantissa counts as tiny.
    if (!significant) return true;
    // The order is the leading digit's power of ten plus one: "1e-400" gives 1 - 400 = -399 and is
    // tiny, "0.001e-320" gives -320 - 2 = -322, while "1e400" gives 401 and is too large.
    const long long order = whole_digits > 0 ? whole_digits + exponent : exponent - leading_fraction_zeros;
    return order <= 0;
}

}  // namespace

// A base other than 2, 8, 10 or 16 accepts no digit at all.
bool Scanner::isValidDigit(unsigned char base, char c) {
    switch (base) {
        case 2: return c == '0' || c == '1';
        case 8: return c >= '0' && c <= '7';
        case 10: return CharClass::is_digit(c);
        case 16: return CharClass::is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        default: return false;
    }
}

std::int64_t Scanner::parseIntegerLiteral(const std::string& digits, unsigned char base) {
    // Keeps the low 64 bits with no range check: values past 2^64 - 1 wrap and values from 2^63
    // read as negative.
    return static_cast<std::int64_t>(value_of_digits(digits, base).value);
}

std::string Scanner::consumeNumberLiteral(unsigned char base) {
    std::string digits;
    // Underscores may stand anywhere in the run, first or repeated, and are dropped: "1_000" gives
    // "1000".
    for (; isValidDigit(base, ch) || ch == '_'; nextCh())
        if (ch != '_') digits += ch;
    return digits;
}

double Scanner::convertFloat(const std::string& text, const Token& literal) {
    double value = 0.0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status == std::errc::invalid_argument) {
        report("Unable to parse float literal");
        return 0.0;
    }
    if (status == std::errc::result_out_of_range) {
        // Only the prefix that from_chars consumed is judged; a value too small for a double
        // becomes 0.0 silently, while a too-large one is refused, which throws.
        if (is_tiny(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())))) return 0.0;
        refuseOutOfRange(literal);
    }
    return value;
}

std::uint64_t Scanner::integerMagnitude(const std::string& digits, unsigned char base, bool negative,
                                        const Token& literal) const {
    // 2^63 is allowed as a negative magnitude so that -9223372036854775808 fits, while positive
    // literals may reach 2^64 - 1.
    constexpr std::uint64_t kLargestNegativeMagnitude = std::uint64_t{1} << 63;
    const DigitValue magnitude = value_of_digits(digits, base);
    if (magnitude.overflowed || (negative && magnitude.value > kLargestNegativeMagnitude)) refuseOutOfRange(literal);
    return magnitude.value;
}

void Scanner::refuseOutOfRange(const Token& literal) const {
    const std::string message = "number out of range";
    // The error is written, then thrown as CompilerError at the literal's start, so this never
    // returns normally.
    writeErrorLine(literal.startLine, literal.startColumn, message);
    auto position = std::make_shared<DebugInfo>();
    position->line = literal.startLine;
    position->column = literal.startColumn;
    throw CompilerError(message, std::move(position));
}

Token Scanner::consumeNumberLiteral() {
    Token token = tokenHere(Kind::IntegerLiteral);
    unsigned char base = 10;
    bool negative = false;
    // TessarIRScanner::next sends a '-' here only when a digit follows it.
    if (ch == '-') {
        negative = true;
        nextCh();
    } else if (ch == '0' && base_of_prefix(peek()) != 10) {
        base = base_of_prefix(peek());
        nextCh();
        nextCh();
        if (ch == '-') {
            report("Negative numbers are only allowed in base 10");
            negative = true;
            nextCh();
        }
    }
    const std::string digits = consumeNumberLiteral(base);

    // A '.' or an exponent after the digits makes a float; a non-decimal base is reported but the
    // text is still converted.
    if (ch == '.' || ch == 'e' || ch == 'E') {
        if (base != 10) report("Float literals are only allowed in base 10");
        std::string text = digits;
        if (ch == '.') {
            text += '.';
            nextCh();
            text += consumeNumberLiteral(base);
        }
        if (ch == 'e' || ch == 'E') {
            text += ch;
            nextCh();
            if (ch == '+' || ch == '-') {
                text += ch;
                nextCh();
            }
            text += consumeNumberLiteral(base);
        }
        const double value = convertFloat(text, token);
        token.kind = Kind::FloatLiteral;
        token.floatValue = negative ? -value : value;
        return token;
    }

    // The 64 bits of a literal from 2^63 up read as negative in `intValue`;
    // `floatValue` keeps the number as written.
    const std::uint64_t magnitude = integerMagnitude(digits, base, negative, token);
    // For negative literals the subtraction wraps: magnitude 2^63 gives 2^63 again, which reads as
    // -9223372036854775808.
    token.intValue = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
    token.negative = negative;
    // For example "18446744073709551615" gives intValue -1 but floatValue about
    // 1.8446744073709552e19.
    token.floatValue = negative ? static_cast<double>(token.intValue) : static_cast<double>(magnitude);
    setEnd(token);
    return token;
}

}  // namespace CompilerParser
