#pragma once
// Helpers for the compiler tests: token descriptions, a scanner that replays a
// fixed token list, and the expression parser of the fuzz targets.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../fuzz/ExpressionParserHarness.h"

namespace compiler_test {

using compiler_harness::ExpressionParser;
using compiler_harness::scan_all;
using CompilerParser::Token;
using Kind = Token::Kind;

// "113:h", "116:-3", "117:0.5", "62": the kind number, then the name or value.
inline std::string describe(const Token& token) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << CompilerParser::kind_number(token.kind);
    switch (token.kind) {
        case Kind::Identifier:
        case Kind::StringLiteral:
        case Kind::InputAnnotation:
        case Kind::OutputAnnotation:
            out << ':' << token.text;
            break;
        case Kind::IntegerLiteral:
            out << ':' << token.intValue;
            break;
        case Kind::FloatLiteral:
            out << ':' << token.floatValue;
            break;
        default:
            break;
    }
    return out.str();
}

inline std::string describe_all(const std::vector<Token>& tokens) {
    std::string text;
    for (const Token& token : tokens) text += (text.empty() ? "" : " ") + describe(token);
    return text;
}

// Replays the given tokens, then end of input for ever.
class ReplayScanner : public CompilerParser::Scanner {
public:
    explicit ReplayScanner(std::vector<Token> tokens)
        : Scanner(nullptr, nullptr, nullptr), tokens(std::move(tokens)) {}

    Token next() override {
        if (position < tokens.size()) return tokens[position++];
        Token end;
        end.kind = Kind::EndOfFile;
        return end;
    }

private:
    std::vector<Token> tokens;
    std::size_t position = 0;
};

inline Token make_token(Kind kind, double value = 0.0) {
    Token token;
    token.kind = kind;
    token.floatValue = value;
    token.intValue = static_cast<std::int64_t>(value);
    return token;
}

}  // namespace compiler_test
