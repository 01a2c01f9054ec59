#pragma once
// The token record of the compiler: a numbered kind, the source span and the
// literal values. Kind numbers and their display texts are part of what the
// compiler reports, so they are fixed.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace CompilerParser {

struct Token {
    enum class Kind : std::int32_t {
        None = 0,
        // Keywords of the general statement grammar; no TessarIR text produces
        // them and the token table gives them no display text.
        Version = 1,
        Gate = 7, Opaque = 8,
        If = 14, Else = 15,
        GPhase = 41, Inv = 42, Pow = 43, Ctrl44 = 44, Ctrl45 = 45,
        Reset = 49, Measure = 50, Barrier = 51,
        True = 52,
        False = 53,
        LBracket = 54, RBracket, LBrace, RBrace, LParen, RParen, Colon, Semicolon,
        EndOfFile = 62, Dot, Comma, Equals, Arrow,
        Plus = 67, DoublePlus, Minus, Asterisk, DoubleAsterisk, Slash, Percent, Pipe, DoublePipe,
        Ampersand, DoubleAmpersand, Caret, At, Tilde, ExclamationPoint,
        EqualEqual = 82, NotEqual, PlusEqual, MinusEqual, AsteriskEqual, SlashEqual, AmpersandEqual,
        PipeEqual, TildeEqual, CaretEqual, LeftShiftEqual, RightShiftEqual, PercentEqual, DoubleAsteriskEqual,
        Less = 96, LessEqual, Greater, GreaterEqual, LeftShift, RightShift,
        GateS = 109,  // a gate call named "s" in the general statement grammar
        DoubleQuote = 110, SingleQuote, Backslash,
        Identifier = 113,
        StringLiteral = 115, IntegerLiteral, FloatLiteral,
        Sin = 118, Cos, Tan, Exp, Ln, Sqrt,
        InputAnnotation = 124, OutputAnnotation,
        KwTessarIR = 126, KwInclude, KwPI, KwQINIT, KwCREG, KwQ, KwC, KwBARRIER, KwQGATE, KwENDQGATE,
        KwECHO, KwH, KwX, KwNOT, KwP, KwT, KwS, KwY, KwZ, KwX1, KwY1, KwZ1, KwI, KwU2, KwRPhi, KwU3,
        KwU4, KwRX, KwRY, KwRZ, KwCRX, KwCRY, KwCRZ, KwU1, KwCNOT, KwCZ, KwCU, KwISWAP, KwSQISWAP,
        KwSWAP, KwISWAPTHETA, KwCR, KwCP, KwRXX, KwRYY, KwRZZ, KwRZX, KwIDLE, KwTOFFOLI, KwDAGGER,
        KwENDDAGGER, KwCONTROL, KwENDCONTROL, KwQIF, KwELSE, KwENDQIF, KwQWHILE, KwENDQWHILE,
        KwMEASURE = 184, KwRESET = 185,
        KwREALEXP = 188, LineCommentStart, BlockCommentStart, BlockCommentEnd,
    };

    using KindNames = std::unordered_map<Kind, std::string>;
    using KindNamesPtr = std::shared_ptr<KindNames>;

    Kind kind = Kind::None;
    std::uint64_t startLine = 0;
    std::uint64_t startColumn = 0;
    std::uint64_t endLine = 0;
    std::uint64_t endColumn = 0;
    std::int64_t intValue = 0;
    double floatValue = 0.0;
    bool negative = false;
    std::string text;

    // The display text of `kind`. A kind without one writes
    // "int(Kind::FloatLiteral):117" to standard output and throws std::runtime_error.
    static std::string kindToString(Kind kind, KindNamesPtr kindNames);

    // The display text, followed for names and literals by their value in parentheses.
    std::string toString(KindNamesPtr kindNames) const;
};

constexpr std::int32_t kind_number(Token::Kind kind) { return static_cast<std::int32_t>(kind); }

}  // namespace CompilerParser
