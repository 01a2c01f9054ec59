// The expression grammar, loosest level first:
//   expression  := (("-" | "!" | "~") term | comparison) (("+" | "-") comparison)*
//   comparison  := term (("==" | "!=" | "<" | "<=" | ">" | ">=") term)*
//   term        := factor (("*" | "/") factor)*
//   factor      := primary ("^" primary)*
//   primary     := true | false | "(" expression ")" | "-" primary | name
//                | integer | float | function "(" expression ")"
// Every binary level is left-associative. Depth is bounded twice: the nesting
// of the grammar's recursion, and the depth of the tree a loop builds.

#include "Compiler/Parser.h"
#include "ParserNestingGuard.h"

#include <algorithm>

namespace CompilerParser {

namespace {

using Kind = Token::Kind;
using BinaryOp = BinaryExpression::Operator;
using UnaryOp = UnaryExpression::Operator;

// These helpers map a token kind to the operator of one grammar level, or to nothing when the
// token ends that level. leftAssociative stops its loop on nothing.
std::optional<BinaryOp> additive(Kind kind) {
    switch (kind) {
        case Kind::Plus: return BinaryOp::Add;
        case Kind::Minus: return BinaryOp::Subtract;
        default: return std::nullopt;
    }
}

std::optional<BinaryOp> comparative(Kind kind) {
    switch (kind) {
        case Kind::EqualEqual: return BinaryOp::Equal;
        case Kind::NotEqual: return BinaryOp::NotEqual;
        case Kind::Less: return BinaryOp::Less;
        case Kind::LessEqual: return BinaryOp::LessEqual;
        case Kind::Greater: return BinaryOp::Greater;
        case Kind::GreaterEqual: return BinaryOp::GreaterEqual;
        default: return std::nullopt;
    }
}

std::optional<BinaryOp> multiplicative(Kind kind) {
    switch (kind) {
        case Kind::Asterisk: return BinaryOp::Multiply;
        case Kind::Slash: return BinaryOp::Divide;
        default: return std::nullopt;
    }
}

std::optional<BinaryOp> power(Kind kind) {
    if (kind == Kind::Caret) return BinaryOp::Power;
    return std::nullopt;
}

// Only the loosest level takes "-", "!" and "~" as prefixes. Inside a primary only "-" is read, by
// exponentiation.
std::optional<UnaryOp> prefix(Kind kind) {
    switch (kind) {
        case Kind::Minus: return UnaryOp::Negate;
        case Kind::ExclamationPoint: return UnaryOp::LogicalNot;
        case Kind::Tilde: return UnaryOp::BitwiseNot;
        default: return std::nullopt;
    }
}

// This relies on the function kinds lying in one contiguous run from Sin to Sqrt in the token-kind
// enumeration.
bool is_function(Kind kind) { return kind >= Kind::Sin && kind <= Kind::Sqrt; }

}  // namespace

// This is the public entry point: it drops the depth bookkeeping and returns only the tree.
ExpressionPtr Parser::parseExpression() { return expression().node; }

// The guard counts this call in the parser's recursion nesting, so parenthesised groups and
// function arguments, which both re-enter here, are bounded.
Parser::Parsed Parser::expression() {
    const NestingGuard guard(*this);
    return leftAssociative(prefixedTerm(), &additive, &Parser::comparison);
}

// With a prefix, the operand is one term, so in !a * b the "!" covers a * b. Without a prefix the
// first operand is a whole comparison.
Parser::Parsed Parser::prefixedTerm() {
    const Token token = current();
    const std::optional<UnaryOp> op = prefix(token.kind);
    if (!op) return comparison();
    scan();
    return unary(token, *op, term());
}

Parser::Parsed Parser::comparison() { return leftAssociative(term(), &comparative, &Parser::term); }

Parser::Parsed Parser::term() { return leftAssociative(factor(), &multiplicative, &Parser::factor); }

Parser::Parsed Parser::factor() { return leftAssociative(exponentiation(), &power, &Parser::exponentiation); }

// Folds operands left to right, so a - b - c becomes (a - b) - c. Depth is tree height with leaves
// at 1, so a - b has depth 2. The first check refuses before scanning more once the left tree is
// at the limit. The second check catches a right operand that is itself deep.
Parser::Parsed Parser::leftAssociative(Parsed first, OperatorOf operatorOf, Level operand) {
    Parsed tree = std::move(first);
    for (;;) {
        const Token token = current();
        const std::optional<BinaryOp> op = operatorOf(token.kind);
        if (!op) return tree;
        if (tree.depth >= kMaxExpressionDepth) error(token, kTooDeep);
        scan();
        Parsed right = (this->*operand)();
        const std::size_t depth = std::max(tree.depth, right.depth) + 1;
        if (depth > kMaxExpressionDepth) error(token, kTooDeep);
        tree = {std::make_shared<BinaryExpression>(*op, std::move(tree.node), std::move(right.node)), depth};
    }
}

// Adds one level above the operand. An operand already at the limit is refused, and the error is
// reported at the operator's token.
Parser::Parsed Parser::unary(const Token& opToken, UnaryOp op, Parsed operand) const {
    if (operand.depth >= kMaxExpressionDepth) error(opToken, kTooDeep);
    return {std::make_shared<UnaryExpression>(op, std::move(operand.node)), operand.depth + 1};
}

Parser::Parsed Parser::exponentiation() {
    const Token token = current();
    switch (token.kind) {
        case Kind::True:
        case Kind::False:
            scan();
            // Every leaf starts at depth 1.
            return {Constant::boolean(token.kind == Kind::True), 1};
        case Kind::LParen: {
            scan();
            Parsed inner = expression();
            expect(Kind::RParen);
            // The parenthesised tree keeps its own depth; the parentheses add no level.
            return inner;
        }
        case Kind::Minus: {
            // This needs its own guard because a chain such as - - - x recurses through
            // exponentiation without passing back through expression.
            const NestingGuard guard(*this);
            scan();
            return unary(token, UnaryOp::Negate, exponentiation());
        }
        case Kind::Identifier:
            scan();
            return {std::make_shared<IdentifierExpression>(token.text), 1};
        case Kind::IntegerLiteral:
            scan();
            // The token's negative flag becomes the constant's signedness.
            return {Constant::integer(token.intValue, token.negative), 1};
        case Kind::FloatLiteral:
            scan();
            return {Constant::floating(token.floatValue), 1};
        default:
            if (is_function(token.kind)) return functionCall();
            error(token, "Expected expression, got " + token.toString(kindNames) + ".");
    }
}

Parser::Parsed Parser::functionCall() {
    const Token token = current();
    scan();
    expect(Kind::LParen);
    Parsed argument = expression();
    expect(Kind::RParen);
    // The function kinds run in the order of the function operators.
    const auto op = static_cast<UnaryOp>(kind_number(token.kind) - kind_number(Kind::Sin) + static_cast<int>(UnaryOp::Sin));
    // The offset from Sin carries over: the Sin token gives UnaryOp::Sin, and the kind one after
    // it gives the operator one after UnaryOp::Sin. The argument's depth counts from a full
    // expression.
    return unary(token, op, std::move(argument));
}

// Reads one or more names separated by commas. A trailing comma fails, because an identifier is
// then expected. Duplicate names are kept.
std::shared_ptr<IdentifierList> Parser::identifierList() {
    std::vector<std::shared_ptr<IdentifierExpression>> names;
    names.push_back(std::make_shared<IdentifierExpression>(expect(Kind::Identifier).text));
    while (current().kind == Kind::Comma) {
        scan();
        names.push_back(std::make_shared<IdentifierExpression>(expect(Kind::Identifier).text));
    }
    return std::make_shared<IdentifierList>(std::move(names));
}

}  // namespace CompilerParser
