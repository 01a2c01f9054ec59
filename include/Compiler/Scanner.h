#pragma once
// The language-independent scanner: the input, the position and the
// character-level operations from which a language's `next` is built.
// Bad input never throws here: each problem is one line on standard error,
// and scanning goes on.

#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "Compiler/DebugCallTree.h"
#include "Compiler/Token.h"

namespace CompilerParser {

class Scanner {
public:
    // Reads the first character of `input`; a null stream reads as empty input.
    Scanner(std::shared_ptr<std::istream> input, Token::KindNamesPtr kindNames,
            std::shared_ptr<DebugCallTree> callTree);
    virtual ~Scanner() = default;

    // The next token; the base scanner has no language and returns kind 0.
    virtual Token next();

    // One byte of the stream, 0 when it has no more.
    static char readUtf8Codepoint(const std::shared_ptr<std::istream>& input);

    void nextCh();
    char peek() const;

    // Skips blanks and comments; holds a token only for an annotation comment.
    std::optional<Token> consumeWhitespaceAndComments();
    Token consumeName();
    Token consumeSpecialChars();
    Token consumeNumberLiteral();
    Token consumeString();

    // The digits of one run in `base`, underscores skipped.
    std::string consumeNumberLiteral(unsigned char base);
    static bool isValidDigit(unsigned char base, char c);
    // The value of a digit string, wrapping modulo 2^64.
    static std::int64_t parseIntegerLiteral(const std::string& digits, unsigned char base);

    // Advances over `expected`, or reports that it is missing without advancing.
    void expectChar(char expected);

protected:
    // "Error at line L, column C: <message>" on standard error, at the current position.
    void report(const std::string& message) const;
    Token tokenHere(Token::Kind kind) const;
    void setEnd(Token& token) const;

    std::shared_ptr<DebugCallTree> callTree;
    std::shared_ptr<std::istream> input;
    Token::KindNamesPtr kindNames;
    char ch = 0;  // 0 at the end of input, and also for a NUL byte of the input
    bool exhausted = false;  // the end of input has been read: `ch` stays 0 and the position stays put
    std::uint64_t line = 1;
    std::uint64_t column = 0;
    std::unordered_map<std::string, Token::Kind> keywords;

private:
    std::optional<Token> consumeLineComment();
    void consumeBlockComment();
    double convertFloat(const std::string& text, const Token& literal);
    // The magnitude of an integer literal; refused beyond 2^64 - 1, or beyond 2^63 when negative.
    std::uint64_t integerMagnitude(const std::string& digits, unsigned char base, bool negative,
                                   const Token& literal) const;
    // Reports "number out of range" at the literal's start and raises it as a CompilerError.
    [[noreturn]] void refuseOutOfRange(const Token& literal) const;
};

}  // namespace CompilerParser
