#pragma once
// Helpers for the compiler tests: token descriptions, a scanner that replays a
// fixed token list, and the expression parser of the fuzz targets.

#include <sstream>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../fuzz/ExpressionParserHarness.h"
#include "../fuzz/ReplayScanner.h"

namespace compiler_test {

using compiler_harness::ExpressionParser;
using compiler_harness::ReplayScanner;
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

// Runs `action`, which must throw CompilerError; gives the error and what was
// written to standard error.
template <typename Action>
std::pair<CompilerParser::CompilerError, std::string> compiler_error(Action action) {
    testing::internal::CaptureStderr();
    try {
        action();
    } catch (const CompilerParser::CompilerError& e) {
        return {e, testing::internal::GetCapturedStderr()};
    }
    testing::internal::GetCapturedStderr();
    throw std::logic_error("no CompilerError");
}

inline Token make_token(Kind kind, double value = 0.0) {
    Token token;
    token.kind = kind;
    token.floatValue = value;
    token.intValue = static_cast<std::int64_t>(value);
    return token;
}

}  // namespace compiler_test
