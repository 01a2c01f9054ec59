/*
 * Feeds tokens to the parser from a stack of scanner contexts, each holding a previous, current
 * and next token. scan shifts these one place and pulls the next token from the top scanner,
 * skipping input and output annotation tokens. When the current token becomes EndOfFile while an
 * outer context exists, the finished context is popped and includeChain moves to its parent.
 * expect consumes a token of the required kind or reports the mismatch through error. error writes
 * the error line and throws a CompilerError carrying line, column, file and the include chain.
 */
#include "Compiler/Parser.h"

#include <stdexcept>

namespace CompilerParser {

namespace {

bool is_annotation(Token::Kind kind) {
    return kind == Token::Kind::InputAnnotation || kind == Token::Kind::OutputAnnotation;
}

}  // namespace

Parser::Parser(Token::KindNamesPtr kindNames, std::shared_ptr<DebugCallTree> callTree)
    : kindNames(std::move(kindNames)), callTree(std::move(callTree)) {}

Parser::~Parser() = default;

void Parser::push_context(std::shared_ptr<Scanner> scanner) {
    Context context;
    context.kindNames = kindNames;
    context.scanner = std::move(scanner);
    contexts.push_back(std::move(context));
}

Parser::Context& Parser::active() {
    // Every token access goes through here, so calling before push_context, or with a null scanner
    // in the top context, throws.
    if (contexts.empty() || !contexts.back().scanner) throw std::runtime_error("No scanner available");
    return contexts.back();
}

const Parser::Context& Parser::active() const {
    if (contexts.empty() || !contexts.back().scanner) throw std::runtime_error("No scanner available");
    return contexts.back();
}

bool Parser::scan() {
    Context& context = active();
    ++scanned;
    context.previousToken = std::move(context.currentToken);
    context.currentToken = std::move(context.nextToken);
    do {
        context.nextToken = context.scanner->next();
    } while (is_annotation(context.nextToken.kind));

    // Returns true only when a finished context was popped; the bottom context keeps its EndOfFile
    // current so atEnd can report the end of input.
    if (context.currentToken.kind != Token::Kind::EndOfFile || contexts.size() < 2) return false;
    contexts.pop_back();
    if (includeChain) includeChain = includeChain->parent;
    return true;
}

Token Parser::current() const { return active().currentToken; }

bool Parser::atEnd() const { return active().currentToken.kind == Token::Kind::EndOfFile; }

Token Parser::expect(Token::Kind kind, std::optional<std::string> note) {
    const Token token = current();
    if (token.kind == kind) {
        scan();
        return token;
    }
    std::string message = "Expected '" + Token::kindToString(kind, kindNames) + "', got '" +
                           Token::kindToString(token.kind, kindNames) + "'.";
    if (note) message += " " + *note;
    message += "\nExpected(int) '" + std::to_string(kind_number(kind)) + "', got(int) '" +
               std::to_string(kind_number(token.kind)) + "'.";
    // error always throws, so a mismatch never returns a token and the parse stops at the first
    // unexpected kind.
    error(token, message);
}

std::shared_ptr<DebugInfo> Parser::makeDebugInfo(const Token& token) const {
    auto info = std::make_shared<DebugInfo>();
    info->line = token.startLine;
    info->column = token.startColumn;
    // The file is set only when the top context names one; the parent link records the include
    // chain at the time of the error.
    if (!contexts.empty() && contexts.back().file) info->file = *contexts.back().file;
    info->parent = includeChain;
    return info;
}

void Parser::error(const Token& token, const std::string& message) const {
    writeErrorLine(token.startLine, token.startColumn, message);
    throw CompilerError(message, makeDebugInfo(token));
}

}  // namespace CompilerParser
