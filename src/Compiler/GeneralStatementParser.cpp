// The general statement grammar: a block-structured statement language whose
// rules build syntax-tree nodes (Statement.h) instead of acting on a program.
//
//   version     := "version" float ";"
//   assignment  := name index? op value ";"        op: "=" "+=" ... "**="
//   value       := "measure" operand | expression
//   measurement := "measure" operand "->" name index? ";"
//   reset       := "reset" operand ";"
//   barrier     := "barrier" (operand ("," operand)* ","?)? ";"
//   gate call   := (modifier "@")* name ("(" expressions ")")? operands ";"
//   modifier    := "inv" | "pow" "(" expression ")" | ctrl ("(" expression ")")?
//   operand     := name index?                      index: "[" expression "]"
//   gate        := "gate" name ("(" names ")")? names "{" quantum statement* "}"
//   opaque      := "opaque" name ("(" names ")")? names ";"
//   if          := "if" "(" expression ")" block ("else" block)?
//   block       := "{" statement* "}" | statement
//
// The keywords are token kinds of their own, below the TessarIR ones. Every
// rule calls the others through the parser's virtual slots. Loops over
// statements end when a step reads nothing, with the expectation of "}" at
// the token that stopped it; blocks count towards the parser's nesting limit.

#include "Compiler/Parser.h"
#include "ParserNestingGuard.h"

namespace CompilerParser {

namespace {

using Kind = Token::Kind;

bool is_modifier(Kind kind) {
    return kind == Kind::Inv || kind == Kind::Pow || kind == Kind::Ctrl44 || kind == Kind::Ctrl45;
}

// "[" expression "]" when the current token is "["; empty otherwise.
ExpressionPtr optional_index(Parser& parser) {
    if (parser.current().kind != Kind::LBracket) return {};
    parser.scan();
    ExpressionPtr index = parser.parseExpression();
    parser.expect(Kind::RBracket);
    return index;
}

// Between the items of a list that ends at `end`: a "," unless the end is next.
void separator(Parser& parser, Kind end) {
    if (parser.current().kind != end) parser.expect(Kind::Comma);
}

// "(" expression ")".
ExpressionPtr parenthesised(Parser& parser) {
    parser.expect(Kind::LParen);
    ExpressionPtr inner = parser.parseExpression();
    parser.expect(Kind::RParen);
    return inner;
}

struct GateHeader {
    std::string name;
    std::shared_ptr<IdentifierList> parameters;
    std::shared_ptr<IdentifierList> qubits;
};

// The name, the parameter list (a list without names when there is none) and
// the qubit names of a gate definition or an opaque declaration.
GateHeader gate_header(Parser& parser) {
    GateHeader header;
    header.name = parser.expect(Kind::Identifier).text;
    if (parser.current().kind == Kind::LParen) {
        parser.scan();
        header.parameters = parser.parseIdentifierList();
        parser.expect(Kind::RParen);
    } else {
        header.parameters = std::make_shared<IdentifierList>(std::vector<std::shared_ptr<IdentifierExpression>>{});
    }
    header.qubits = parser.parseIdentifierList();
    return header;
}

// The arguments of a gate call, "(" a "," b ","? ")", when the current token is "(".
std::vector<ExpressionPtr> gate_arguments(Parser& parser) {
    std::vector<ExpressionPtr> arguments;
    if (parser.current().kind != Kind::LParen) return arguments;
    parser.scan();
    while (parser.current().kind != Kind::RParen) {
        arguments.push_back(parser.parseExpression());
        separator(parser, Kind::RParen);
    }
    parser.expect(Kind::RParen);
    return arguments;
}

}  // namespace

StatementPtr Parser::parseVersionDeclaration() {
    const Token keyword = expect(Kind::Version);
    const Token version = expect(Kind::FloatLiteral);
    expect(Kind::Semicolon);
    return std::make_shared<VersionDeclaration>(version.floatValue, makeDebugInfo(keyword));
}

QuantumStatementPtr Parser::parseQuantumStatement() {
    StatementPtr statement;
    switch (current().kind) {
        case Kind::GPhase:
        case Kind::Inv:
        case Kind::Pow:
        case Kind::Ctrl44:
        case Kind::Ctrl45:
        case Kind::GateS:
        case Kind::Identifier:
            statement = parseGateCallStatement();
            break;
        case Kind::Reset:
            statement = parseResetStatement();
            break;
        case Kind::Barrier:
            statement = parseBarrierStatement();
            break;
        default:
            return {};
    }
    // An override that gives a statement of another family has no place in a gate body.
    auto quantum = std::dynamic_pointer_cast<QuantumStatement>(statement);
    if (statement && !quantum) error(current(), "Expected quantum statement");
    return quantum;
}

StatementPtr Parser::parseAssignmentStatement() {
    const Token name = expect(Kind::Identifier);
    auto target = std::make_shared<IdentifierExpression>(name.text);
    ExpressionPtr index = optional_index(*this);
    if (current().kind == Kind::LBracket) error(current(), "Multidimensional indexing not supported yet.");
    const std::optional<std::int32_t> op = assignment_operator_code(current().kind);
    if (!op) error(current(), "Expected assignment operator");
    scan();
    DeclarationExpressionPtr value = parseDeclarationExpression();
    expect(Kind::Semicolon);
    return std::make_shared<AssignmentStatement>(*op, std::move(target), std::move(index), std::move(value),
                                                 makeDebugInfo(name));
}

StatementPtr Parser::parseMeasureStatement() {
    const Token keyword = expect(Kind::Measure);
    GateOperandPtr operand = parseGateOperand();
    expect(Kind::Arrow);
    auto target = std::make_shared<IdentifierExpression>(expect(Kind::Identifier).text);
    ExpressionPtr index = optional_index(*this);
    expect(Kind::Semicolon);
    auto value = std::make_shared<DeclarationExpression>(std::make_shared<MeasureExpression>(std::move(operand)));
    return std::make_shared<AssignmentStatement>(0, std::move(target), std::move(index), std::move(value),
                                                 makeDebugInfo(keyword));
}

StatementPtr Parser::parseResetStatement() {
    const Token keyword = expect(Kind::Reset);
    GateOperandPtr operand = parseGateOperand();
    expect(Kind::Semicolon);
    return std::make_shared<ResetStatement>(std::move(operand), makeDebugInfo(keyword));
}

StatementPtr Parser::parseBarrierStatement() {
    const Token keyword = expect(Kind::Barrier);
    std::vector<GateOperandPtr> operands;
    while (current().kind != Kind::Semicolon) {
        operands.push_back(parseGateOperand());
        separator(*this, Kind::Semicolon);
    }
    expect(Kind::Semicolon);
    return std::make_shared<BarrierStatement>(std::move(operands), makeDebugInfo(keyword));
}

StatementPtr Parser::parseDeclaration(bool /*isConst*/) { return {}; }

StatementPtr Parser::parseGateDefinition() {
    const Token keyword = expect(Kind::Gate);
    GateHeader header = gate_header(*this);
    expect(Kind::LBrace);
    std::vector<QuantumStatementPtr> body;
    while (current().kind != Kind::RBrace) {
        const std::uint64_t before = scanned;
        body.push_back(parseQuantumStatement());
        if (scanned == before) break;  // no statement begins here: "}" is what is missing
    }
    expect(Kind::RBrace);
    return std::make_shared<GateDeclaration>(std::move(header.name), std::move(header.parameters),
                                             std::move(header.qubits), std::move(body), false,
                                             makeDebugInfo(keyword));
}

StatementPtr Parser::parseOpaqueGateDefinition() {
    const Token keyword = expect(Kind::Opaque);
    GateHeader header = gate_header(*this);
    expect(Kind::Semicolon);
    return std::make_shared<GateDeclaration>(std::move(header.name), std::move(header.parameters),
                                             std::move(header.qubits), std::vector<QuantumStatementPtr>{}, true,
                                             makeDebugInfo(keyword));
}

StatementPtr Parser::parseGateCallStatement() {
    const Token first = current();
    std::vector<GateModifierPtr> modifiers;
    while (is_modifier(current().kind)) {
        modifiers.push_back(parseGateModifier());
        expect(Kind::At);
    }

    const Kind nameKind = current().kind;
    std::string name;
    if (nameKind == Kind::GPhase || nameKind == Kind::GateS) {
        scan();
        name = nameKind == Kind::GPhase ? "gphase" : "s";
    } else {
        name = expect(Kind::Identifier).text;
    }

    std::vector<ExpressionPtr> arguments = gate_arguments(*this);
    if (current().kind == Kind::LBracket) error(current(), "Designator not yet supported for gate call statements");

    std::vector<GateOperandPtr> operands;
    while (current().kind != Kind::Semicolon) {
        operands.push_back(parseGateOperand());
        separator(*this, Kind::Semicolon);
    }
    if (operands.empty() && nameKind != Kind::GPhase) error(current(), "Expected gate operands");
    expect(Kind::Semicolon);
    return std::make_shared<GateCallStatement>(std::move(name), std::move(modifiers), std::move(arguments),
                                               std::move(operands), makeDebugInfo(first));
}

GateModifierPtr Parser::parseGateModifier() {
    const Kind kind = current().kind;
    switch (kind) {
        case Kind::Inv:
            scan();
            return std::make_shared<InvGateModifier>();
        case Kind::Pow:
            scan();
            return std::make_shared<PowGateModifier>(parenthesised(*this));
        case Kind::Ctrl44:
        case Kind::Ctrl45: {
            scan();
            ExpressionPtr argument;
            if (current().kind == Kind::LParen) argument = parenthesised(*this);
            return std::make_shared<CtrlGateModifier>(kind == Kind::Ctrl44, std::move(argument));
        }
        default:
            error(current(), "Expected gate modifier");
    }
}

GateOperandPtr Parser::parseGateOperand() {
    auto operand = std::make_shared<GateOperand>();
    operand->identifier = expect(Kind::Identifier).text;
    operand->index = optional_index(*this);
    return operand;
}

DeclarationExpressionPtr Parser::parseDeclarationExpression() {
    const Token first = current();
    ExpressionPtr expression;
    if (first.kind == Kind::Measure) {
        expression = parseMeasureExpression();
    } else {
        if (first.kind == Kind::LBracket) error(first, "Array expressions not supported yet");
        expression = parseExpression();
    }
    return std::make_shared<DeclarationExpression>(std::move(expression));
}

ExpressionPtr Parser::parseMeasureExpression() {
    expect(Kind::Measure);
    return std::make_shared<MeasureExpression>(parseGateOperand());
}

ExpressionPtr Parser::parseTypeDesignator() {
    expect(Kind::LBracket);
    ExpressionPtr designator = parseExpression();
    expect(Kind::RBracket);
    return designator;
}

StatementPtr Parser::parseIfStatement() {
    const Token keyword = expect(Kind::If);
    expect(Kind::LParen, "after if keyword.");
    ExpressionPtr condition = parseExpression();
    expect(Kind::RParen, "after if condition.");
    const StatementList thenBody = parseBlockOrStatement();
    StatementList elseBody;
    if (current().kind == Kind::Else) {
        expect(Kind::Else);
        elseBody = parseBlockOrStatement();
    }
    return std::make_shared<IfStatement>(std::move(condition), thenBody, elseBody, makeDebugInfo(keyword));
}

StatementList Parser::parseBlockOrStatement() {
    const NestingGuard guard(*this);
    StatementList statements;
    if (current().kind != Kind::LBrace) {
        statements.push_back(parseStatement());
        return statements;
    }
    scan();
    while (!atEnd() && current().kind != Kind::RBrace) {
        const std::uint64_t before = scanned;
        statements.push_back(parseStatement());
        if (scanned == before) break;  // no statement begins here: "}" is what is missing
    }
    expect(Kind::RBrace);
    return statements;
}

}  // namespace CompilerParser
