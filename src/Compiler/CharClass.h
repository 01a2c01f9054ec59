#pragma once
// ASCII character classes for the scanner. Bytes from 0x80 up belong to none
// of them; unlike <cctype>, a negative `char` is never an out-of-range index.

namespace CompilerParser::CharClass {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool starts_name(char c) { return is_letter(c) || c == '_'; }
constexpr bool continues_name(char c) { return starts_name(c) || is_digit(c); }
constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool is_quote(char c) { return c == '"' || c == '\''; }

}  // namespace CompilerParser::CharClass
