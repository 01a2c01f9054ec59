/*
 * Turns a character stream into tokens one character at a time: `ch` holds the current character
 * and `peek` the one after it, while `nextCh` advances and keeps the line and column that each
 * token's start and end copy. The constructor reads the first character, so `ch` is valid before
 * any consume method runs. Each consume method starts at `ch` and leaves it on the first character
 * after what it read. Operators are resolved through a table of first characters with up to two
 * continuations each, and problems are reported at the current position while scanning goes on.
 */
#include "Compiler/Scanner.h"

#include <array>
#include <string_view>

#include "CharClass.h"
#include "Compiler/CompilerError.h"

namespace CompilerParser {

namespace {

using Kind = Token::Kind;

// Whether `text` holds the letter, a blank and a digit: where the annotation
// patterns "i (\d+ )*(\d+)" and "o (\d+ )*(\d+)" match at all.
bool has_annotation(std::string_view text, char letter) {
    // The match may sit anywhere in the text, even inside a word: "// hi 5" holds 'i', ' ', '5'
    // and counts as an input annotation, and a text shorter than three characters never matches.
    for (std::size_t i = 0; i + 2 < text.size(); ++i)
        if (text[i] == letter && text[i + 1] == ' ' && CharClass::is_digit(text[i + 2])) return true;
    return false;
}

// An operator's continuation: `second` after the first character gives
// `kind`, and a further "=" gives `withEquals` when that is not None.
struct Continuation {
    char second;
    Kind kind;
    Kind withEquals = Kind::None;
};

struct OperatorRow {
    char first;
    Kind kind;
    std::array<Continuation, 2> continuations{};
};

// Longest match first: continuations are tried in order. The table is sized by
// its rows, so that no blank row stands for the NUL character.
constexpr OperatorRow kOperators[]{
    {'[', Kind::LBracket}, {']', Kind::RBracket}, {'{', Kind::LBrace}, {'}', Kind::RBrace},
    {'(', Kind::LParen}, {')', Kind::RParen}, {':', Kind::Colon}, {';', Kind::Semicolon},
    {'.', Kind::Dot}, {',', Kind::Comma}, {'@', Kind::At},
    {'=', Kind::Equals, {{{'=', Kind::EqualEqual}}}},
    {'!', Kind::ExclamationPoint, {{{'=', Kind::NotEqual}}}},
    {'%', Kind::Percent, {{{'=', Kind::PercentEqual}}}},
    {'/', Kind::Slash, {{{'=', Kind::SlashEqual}}}},
    {'^', Kind::Caret, {{{'=', Kind::CaretEqual}}}},
    {'~', Kind::Tilde, {{{'=', Kind::TildeEqual}}}},
    {'&', Kind::Ampersand, {{{'&', Kind::DoubleAmpersand}, {'=', Kind::AmpersandEqual}}}},
    {'|', Kind::Pipe, {{{'|', Kind::DoublePipe}, {'=', Kind::PipeEqual}}}},
    {'+', Kind::Plus, {{{'+', Kind::DoublePlus}, {'=', Kind::PlusEqual}}}},
    {'-', Kind::Minus, {{{'=', Kind::MinusEqual}, {'>', Kind::Arrow}}}},
    {'*', Kind::Asterisk, {{{'*', Kind::DoubleAsterisk, Kind::DoubleAsteriskEqual}, {'=', Kind::AsteriskEqual}}}},
    {'<', Kind::Less, {{{'<', Kind::LeftShift, Kind::LeftShiftEqual}, {'=', Kind::LessEqual}}}},
    {'>', Kind::Greater, {{{'>', Kind::RightShift, Kind::RightShiftEqual}, {'=', Kind::GreaterEqual}}}},
};

// Linear search of the table; a character that no row starts with gives null, which
// consumeSpecialChars reports as unknown.
const OperatorRow* find_operator(char first) {
    for (const OperatorRow& row : kOperators)
        if (row.first == first) return &row;
    return nullptr;
}

}  // namespace

Scanner::Scanner(std::shared_ptr<std::istream> input, Token::KindNamesPtr kindNames,
                 std::shared_ptr<DebugCallTree> callTree)
    : callTree(std::move(callTree)), input(std::move(input)), kindNames(std::move(kindNames)) {
    // Loads the first character into `ch` so the consume methods can inspect it before any of them
    // advances.
    nextCh();
}

Token Scanner::next() { return Token{}; }

char Scanner::readUtf8Codepoint(const std::shared_ptr<std::istream>& input) {
    char c = 0;
    if (input && input->get(c)) return c;
    return 0;
}

// The end of input is known from the read that found no byte, not from the
// stream's end-of-file flag, which a `peek` at the last character already
// sets: the end then stands one column past the last character.
void Scanner::nextCh() {
    // Once the end is reached, calls leave `ch` at 0 and the position unchanged, so loops that
    // advance until `exhausted` are sure to stop.
    if (exhausted) return;
    // The column grows before the read and a newline resets it to 0, so the first character of the
    // following line gets column 1.
    ++column;
    ch = readUtf8Codepoint(input);
    // A NUL byte that was actually read does not end the input; only a failed read or a missing
    // stream does.
    exhausted = ch == 0 && (!input || input->fail());
    if (ch == '\n') {
        ++line;
        column = 0;
    }
}

char Scanner::peek() const {
    // Gives 0 without a stream or after end of file, so tests against '/', '*' or '=' then fail.
    if (!input || input->eof()) return 0;
    return static_cast<char>(input->peek());
}

void Scanner::report(const std::string& message) const {
    writeErrorLine(line, column, message);
}

// Start and end both take the current position; setEnd later moves the end to the first character
// after the token, e.g. a name in columns 3 to 5 ends at column 6.
Token Scanner::tokenHere(Token::Kind kind) const {
    Token token;
    token.kind = kind;
    token.startLine = token.endLine = line;
    token.startColumn = token.endColumn = column;
    return token;
}

void Scanner::setEnd(Token& token) const {
    token.endLine = line;
    token.endColumn = column;
}

std::optional<Token> Scanner::consumeWhitespaceAndComments() {
    // Blanks and plain comments are skipped until some other character; an annotation comment is
    // handed back at once as a token, a block comment never is.
    for (;;) {
        if (CharClass::is_blank(ch)) {
            nextCh();
        } else if (ch == '/' && peek() == '/') {
            if (std::optional<Token> annotation = consumeLineComment()) return annotation;
        } else if (ch == '/' && peek() == '*') {
            consumeBlockComment();
        } else {
            return std::nullopt;
        }
    }
}

std::optional<Token> Scanner::consumeLineComment() {
    // The text is collected from the first '/', so it includes the leading "//" and stops before
    // the newline.
    Token token = tokenHere(Kind::None);
    while (ch != '\n' && !exhausted) {
        token.text += ch;
        nextCh();
    }
    // The newline is consumed here, so the end set below lies on the next line at column 0.
    if (ch == '\n') nextCh();
    if (has_annotation(token.text, 'i'))
        token.kind = Kind::InputAnnotation;
    else if (has_annotation(token.text, 'o'))
        token.kind = Kind::OutputAnnotation;
    else
        return std::nullopt;
    setEnd(token);
    return token;
}

void Scanner::consumeBlockComment() {
    nextCh();
    nextCh();
    while (!exhausted && !(ch == '*' && peek() == '/')) nextCh();
    expectChar('*');
    expectChar('/');
}

void Scanner::expectChar(char expected) {
    if (ch == expected) {
        nextCh();
        return;
    }
    // On a mismatch the character is not consumed; the message names the expected character by its
    // numeric code and the found one as text.
    report("Expected '" + std::to_string(static_cast<int>(expected)) + "', got '" + std::string(1, ch) + "'");
}

Token Scanner::consumeName() {
    Token token = tokenHere(Kind::Identifier);
    while (CharClass::continues_name(ch)) {
        token.text += ch;
        nextCh();
    }
    // A name spelled like a registered keyword takes the keyword's kind and keeps its text.
    if (const auto it = keywords.find(token.text); it != keywords.end()) token.kind = it->second;
    setEnd(token);
    return token;
}

Token Scanner::consumeSpecialChars() {
    // At the end of input the result is an EndOfFile token at the final position.
    Token token = tokenHere(Kind::EndOfFile);
    if (exhausted) return token;
    const OperatorRow* row = find_operator(ch);
    if (!row) {
        report("Unknown character '" + std::to_string(static_cast<int>(static_cast<signed char>(ch))) + "'");
        nextCh();
        nextCh();
        token.kind = Kind::None;
        setEnd(token);
        return token;
    }
    token.kind = row->kind;
    // Continuations are tried in table order and the first whose character follows wins; a slot of
    // kind None is unused. For "**=": the '*' row gives Asterisk, its '*' continuation
    // DoubleAsterisk, and the following '=' DoubleAsteriskEqual.
    for (const Continuation& next : row->continuations) {
        if (next.kind == Kind::None || peek() != next.second) continue;
        nextCh();
        token.kind = next.kind;
        if (next.withEquals != Kind::None && peek() == '=') {
            nextCh();
            token.kind = next.withEquals;
        }
        break;
    }
    // The steps above only advance onto matched characters, so this last advance moves past the
    // token's final character.
    nextCh();
    setEnd(token);
    return token;
}

Token Scanner::consumeString() {
    Token token = tokenHere(Kind::StringLiteral);
    if (!CharClass::is_quote(ch)) {
        report("expected `\"` or `'`");
        token.kind = Kind::None;
        return token;
    }
    // The literal ends only at the quote it opened with, so an apostrophe inside double quotes
    // stays in the text; no escape is interpreted and neither quote is kept.
    const char quote = ch;
    nextCh();
    while (ch != quote && !exhausted) {
        token.text += ch;
        nextCh();
    }
    // At the end of input without the closing quote this reports the error and the token keeps
    // what was read.
    expectChar(quote);
    setEnd(token);
    return token;
}

}  // namespace CompilerParser
