// Fuzz target: one operation of the general statement grammar over a token
// stream. The first byte picks the operation (byte % 17) and the parser
// ((byte / 17) % 2): the harness's, whose statement step reads the general
// grammar, or the TessarIR parser, whose statement step reads TessarIR into
// its program builder (after the QINIT and CREG lines that open the stream).
// Every further byte is one token: its kind is kKinds[byte % size], and the
// rest of the byte picks the token's name or value. The tree that results is
// walked to its leaves, with every expression evaluated. Every stream ends in
// a node or in an error derived from std::exception.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Compiler/IRQProgNodeCollectorParser.h"
#include "FuzzSupport.h"
#include "StatementParserHarness.h"

namespace {

using namespace CompilerParser;
using Kind = Token::Kind;
using compiler_harness::StatementParser;

constexpr Kind kKinds[] = {
    // The keywords of the general statement grammar.
    Kind::Version, Kind::Gate, Kind::Opaque, Kind::If, Kind::Else, Kind::GPhase, Kind::Inv, Kind::Pow,
    Kind::Ctrl44, Kind::Ctrl45, Kind::Reset, Kind::Measure, Kind::Barrier, Kind::GateS,
    // Brackets, separators and assignment operators.
    Kind::LBracket, Kind::RBracket, Kind::LBrace, Kind::RBrace, Kind::LParen, Kind::RParen, Kind::Semicolon,
    Kind::Comma, Kind::Equals, Kind::Arrow, Kind::At, Kind::PlusEqual, Kind::MinusEqual, Kind::AsteriskEqual,
    Kind::SlashEqual, Kind::AmpersandEqual, Kind::PipeEqual, Kind::TildeEqual, Kind::CaretEqual,
    Kind::LeftShiftEqual, Kind::RightShiftEqual, Kind::PercentEqual, Kind::DoubleAsteriskEqual,
    // Expression operators and functions.
    Kind::Plus, Kind::Minus, Kind::Asterisk, Kind::Slash, Kind::Caret, Kind::EqualEqual, Kind::Less,
    Kind::ExclamationPoint, Kind::Tilde, Kind::Sin, Kind::Sqrt, Kind::True, Kind::False,
    // Names and literals, the names and integers twice as often.
    Kind::Identifier, Kind::Identifier, Kind::IntegerLiteral, Kind::IntegerLiteral, Kind::FloatLiteral,
    Kind::StringLiteral,
    // TessarIR words, end of input, and kinds without display text.
    Kind::KwInclude, Kind::KwQINIT, Kind::KwCREG, Kind::KwQ, Kind::KwC, Kind::KwH, Kind::KwCNOT, Kind::KwRX,
    Kind::KwBARRIER, Kind::KwMEASURE, Kind::KwRESET, Kind::KwDAGGER, Kind::KwENDDAGGER, Kind::KwCONTROL,
    Kind::KwENDCONTROL, Kind::KwQIF, Kind::KwELSE, Kind::KwENDQIF, Kind::KwQWHILE, Kind::KwENDQWHILE,
    Kind::EndOfFile, Kind::None, static_cast<Kind>(3), static_cast<Kind>(200),
};
constexpr std::size_t kKindCount = std::size(kKinds);

const std::array<const char*, 3> kNames = {"q", "pi", "c"};

std::vector<Token> tokens_of(const std::uint8_t* data, std::size_t size) {
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < size; ++i) {
        Token token;
        token.kind = kKinds[data[i] % kKindCount];
        const unsigned pick = data[i] / kKindCount;
        token.startLine = 1;
        token.startColumn = i + 1;
        token.intValue = pick;
        token.floatValue = pick + 0.5;
        token.text = token.kind == Kind::StringLiteral ? "lib" : kNames[pick % kNames.size()];
        tokens.push_back(std::move(token));
    }
    return tokens;
}

template <typename Getter>
void evaluate(Getter getter) {
    try {
        (void)getter();
    } catch (const std::exception&) {
        // Evaluation errors: names, truth values as numbers, operands without index.
    }
}

void walk(const ExpressionPtr& node) {
    if (!node) return;
    evaluate([&] { return node->getFP(); });
    evaluate([&] { return node->getBool(); });
    evaluate([&] { return node->getSInt(); });
    evaluate([&] { return node->getUInt(); });
    evaluate([&] { return node->getTypeName(); });
}

void walk(const DeclarationExpressionPtr& value) {
    if (!value) return;
    walk(value->expression);
    evaluate([&] { return value->getFP(); });
    evaluate([&] { return value->getBool(); });
}

void walk(const GateOperandPtr& operand) {
    if (operand) walk(operand->index);
}

void walk(const GateModifierPtr& modifier) {
    if (const auto pow = std::dynamic_pointer_cast<PowGateModifier>(modifier)) walk(pow->exponent);
    if (const auto ctrl = std::dynamic_pointer_cast<CtrlGateModifier>(modifier)) walk(ctrl->argument);
}

void walk(const StatementPtr& statement);
void walk(const QuantumStatementPtr& statement);

template <typename Item>
void walk(const std::vector<Item>& items) {
    for (const Item& item : items) walk(item);
}

class Walker : public StatementVisitor {
public:
    void visit(std::shared_ptr<GateDeclaration> node) override { walk(node->body); }
    void visit(std::shared_ptr<VersionDeclaration>) override {}
    void visit(std::shared_ptr<GateCallStatement> node) override {
        walk(node->modifiers);
        walk(node->arguments);
        walk(node->operands);
    }
    void visit(std::shared_ptr<AssignmentStatement> node) override {
        walk(node->index);
        walk(node->value);
    }
    void visit(std::shared_ptr<BarrierStatement> node) override { walk(node->operands); }
    void visit(std::shared_ptr<ResetStatement> node) override { walk(node->operand); }
    void visit(std::shared_ptr<IfStatement> node) override {
        walk(node->condition);
        walk(node->thenBody);
        walk(node->elseBody);
    }
};

void walk(const StatementPtr& statement) {
    Walker walker;
    if (statement) statement->accept(walker);
}

void walk(const QuantumStatementPtr& statement) { walk(StatementPtr(statement)); }

using Operation = void (*)(Parser&);

constexpr Operation kOperations[] = {
    [](Parser& p) { walk(p.parseVersionDeclaration()); },
    [](Parser& p) { walk(p.parseQuantumStatement()); },
    [](Parser& p) { walk(p.parseAssignmentStatement()); },
    [](Parser& p) { walk(p.parseMeasureStatement()); },
    [](Parser& p) { walk(p.parseResetStatement()); },
    [](Parser& p) { walk(p.parseBarrierStatement()); },
    [](Parser& p) { walk(p.parseDeclaration(false)); },
    [](Parser& p) { walk(p.parseGateDefinition()); },
    [](Parser& p) { walk(p.parseOpaqueGateDefinition()); },
    [](Parser& p) { walk(p.parseGateCallStatement()); },
    [](Parser& p) { walk(p.parseGateModifier()); },
    [](Parser& p) { walk(p.parseGateOperand()); },
    [](Parser& p) { walk(p.parseDeclarationExpression()); },
    [](Parser& p) { walk(p.parseMeasureExpression()); },
    [](Parser& p) { walk(p.parseTypeDesignator()); },
    [](Parser& p) { walk(p.parseIfStatement()); },
    [](Parser& p) { walk(p.parseBlockOrStatement()); },
};
static_assert(std::size(kOperations) == 17);

// The TessarIR parser over `tokens`, its window primed and its declarations read.
std::unique_ptr<Parser> tessarir_parser(std::vector<Token> tokens) {
    auto parser = std::make_unique<CompilerTessarIR::IRQProgNodeCollectorParser>(
        std::make_shared<compiler_harness::ReplayScanner>(std::move(tokens)), compiler_harness::tessarir_kind_names(),
        std::make_shared<DebugCallTree>("fuzz"));
    while (parser->current().kind == Kind::None && !parser->atEnd()) parser->scan();
    while (parser->current().kind == Kind::KwQINIT || parser->current().kind == Kind::KwCREG) parser->parseStatement();
    return parser;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::silence_library_output();
    if (size == 0) return 0;
    const std::size_t operation = data[0] % std::size(kOperations);
    const bool tessarir = (data[0] / std::size(kOperations)) % 2 == 1;
    try {
        std::vector<Token> tokens = tokens_of(data + 1, size - 1);
        const std::unique_ptr<Parser> parser = tessarir ? tessarir_parser(std::move(tokens))
                                                        : std::make_unique<StatementParser>(std::move(tokens));
        kOperations[operation](*parser);
    } catch (const std::exception&) {
        // Syntax, index and builder errors, expectations of kinds without display text, the nesting limit.
    }
    return 0;
}
