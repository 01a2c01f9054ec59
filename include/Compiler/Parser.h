#pragma once
// The parser base: a stack of scanner contexts, each with a window of three
// tokens (previous, current, next), the operations that move through and
// check tokens, the syntax-error report, the virtual parse operations that a
// language's parser provides, and the expression grammar.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Compiler/CompilerError.h"
#include "Compiler/DebugCallTree.h"
#include "Compiler/Expression.h"
#include "Compiler/Scanner.h"
#include "Compiler/Statement.h"
#include "Compiler/Token.h"

namespace CompilerParser {

class Parser {
public:
    struct Context {
        std::shared_ptr<void> owner;
        Token::KindNamesPtr kindNames;
        Token previousToken;
        Token currentToken;
        Token nextToken;
        std::shared_ptr<Scanner> scanner;
        std::optional<std::string> file;
    };

    // Deepest expression tree, and deepest nesting of parentheses, prefix
    // minus signs and function arguments, that an expression may have.
    static constexpr std::size_t kMaxExpressionDepth = 256;

    Parser(Token::KindNamesPtr kindNames, std::shared_ptr<DebugCallTree> callTree);
    virtual ~Parser();

    // The parse operations. A language's parser provides the program, the
    // statement step, the include line and the identifier list; the others
    // are the general statement grammar, which builds a syntax tree. Each
    // calls the others through these slots.
    virtual StatementPtr parseVersionDeclaration();
    virtual StatementList parseProgram() = 0;
    virtual StatementPtr parseStatement() = 0;
    // A gate call, reset or barrier; empty, with nothing consumed, at any other token.
    virtual QuantumStatementPtr parseQuantumStatement();
    virtual void parseInclude() = 0;
    virtual StatementPtr parseAssignmentStatement();
    virtual StatementPtr parseMeasureStatement();
    virtual StatementPtr parseResetStatement();
    virtual StatementPtr parseBarrierStatement();
    // Reads nothing and gives an empty pointer.
    virtual StatementPtr parseDeclaration(bool isConst);
    virtual StatementPtr parseGateDefinition();
    virtual StatementPtr parseOpaqueGateDefinition();
    virtual StatementPtr parseGateCallStatement();
    virtual GateModifierPtr parseGateModifier();
    virtual GateOperandPtr parseGateOperand();
    virtual DeclarationExpressionPtr parseDeclarationExpression();
    virtual ExpressionPtr parseMeasureExpression();
    virtual std::shared_ptr<IdentifierList> parseIdentifierList() = 0;
    virtual ExpressionPtr parseTypeDesignator();
    virtual StatementPtr parseIfStatement();
    // A braced block, or one statement; one entry per statement read.
    virtual StatementList parseBlockOrStatement();

    // A new context reading from `scanner`, its window three empty tokens.
    void push_context(std::shared_ptr<Scanner> scanner);

    // Moves the window on by one token, passing over annotation comments.
    // True only when it has just left a finished included input.
    bool scan();
    Token current() const;
    bool atEnd() const;
    // The current token when it has `kind` (then moves on); otherwise a syntax error.
    Token expect(Token::Kind kind, std::optional<std::string> note = std::nullopt);
    std::shared_ptr<DebugInfo> makeDebugInfo(const Token& token) const;
    // Writes the error line to standard error and throws CompilerError.
    [[noreturn]] void error(const Token& token, const std::string& message) const;

    // One expression; the current token afterwards is the first one past it.
    ExpressionPtr parseExpression();

protected:
    // The names of "a, b, c": the body of the identifier-list rule.
    std::shared_ptr<IdentifierList> identifierList();

    std::deque<Context> contexts;
    std::shared_ptr<DebugInfo> includeChain;
    Token::KindNamesPtr kindNames;
    std::shared_ptr<DebugCallTree> callTree;

private:
    struct Parsed {
        ExpressionPtr node;
        std::size_t depth;
    };
    class NestingGuard;
    using Level = Parsed (Parser::*)();
    using OperatorOf = std::optional<BinaryExpression::Operator> (*)(Token::Kind);

    Parsed expression();
    Parsed prefixedTerm();
    Parsed comparison();
    Parsed term();
    Parsed factor();
    Parsed exponentiation();
    Parsed functionCall();
    Parsed leftAssociative(Parsed first, OperatorOf operatorOf, Level operand);
    Parsed unary(const Token& opToken, UnaryExpression::Operator op, Parsed operand) const;

    Context& active();
    const Context& active() const;

    std::size_t nesting = 0;
    // Tokens moved past, so that a loop can tell whether a step read any.
    std::uint64_t scanned = 0;
};

}  // namespace CompilerParser
