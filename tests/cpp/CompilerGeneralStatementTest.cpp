// The general statement grammar over replayed token streams: the nodes it
// builds, where their positions point, and the errors at their tokens.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CompilerTestSupport.h"
#include "../fuzz/StatementParserHarness.h"

using namespace CompilerParser;
using compiler_harness::StatementParser;
using compiler_test::compiler_error;
using Kind = Token::Kind;

namespace {

// One token of a stream: a kind with its name or value.
struct T {
    // The implicit constructors let a stream be written as one brace list. A kind stays a bare
    // token, a string becomes an Identifier, an int an IntegerLiteral and a double a FloatLiteral.
    // The choice between 3 and 3.0 therefore changes the token kind.
    T(Kind kind) : kind(kind) {}  // NOLINT: streams are written as brace lists
    T(const char* name) : kind(Kind::Identifier), text(name) {}  // NOLINT
    T(int value) : kind(Kind::IntegerLiteral), number(value) {}  // NOLINT
    T(double value) : kind(Kind::FloatLiteral), number(value) {}  // NOLINT

    Kind kind;
    std::string text;
    // Passed to make_token for every item; only the literal constructors set it.
    double number = 0.0;
};

// The tokens on line 1, the n-th (from 0) at column 10 + n, so that every
// position names its token.
std::vector<Token> stream(const std::vector<T>& items) {
    std::vector<Token> tokens;
    for (const T& item : items) {
        Token token = compiler_test::make_token(item.kind, item.number);
        token.text = item.text;
        token.startLine = 1;
        token.startColumn = 10 + tokens.size();
        tokens.push_back(token);
    }
    return tokens;
}

// Mirrors stream's numbering, so expectations can name a token by its index.
std::uint64_t column_of(std::size_t n) { return 10 + n; }

template <typename Node, typename Result>
std::shared_ptr<Node> as(const Result& result) {
    // Throws when the result is null or of another node type, so a mismatch fails the test with an
    // exception instead of a null dereference.
    auto node = std::dynamic_pointer_cast<Node>(result);
    if (!node) throw std::logic_error("not the expected node");
    return node;
}

using Operation = std::function<void(StatementParser&)>;

// Short names keep each token stream readable on one line.
const Kind LB = Kind::LBracket, RB = Kind::RBracket, LP = Kind::LParen, RP = Kind::RParen;
const Kind LC = Kind::LBrace, RC = Kind::RBrace, SEMI = Kind::Semicolon, COMMA = Kind::Comma, AT = Kind::At;

}  // namespace

// ---- assignments and measurements

TEST(CompilerGeneralStatementTest, AssignmentWithoutIndex) {
    // "x = 1 + 2 ;" gives op code 0 for "=", no index and the value 3. The position is that of
    // "x", and atEnd shows the ";" was consumed.
    StatementParser parser(stream({"x", Kind::Equals, 1, Kind::Plus, 2, SEMI}));
    const auto node = as<AssignmentStatement>(parser.parseAssignmentStatement());
    EXPECT_EQ(node->op, 0);
    EXPECT_EQ(node->target->name, "x");
    EXPECT_FALSE(node->index);
    EXPECT_EQ(node->value->getSInt(), 3);
    EXPECT_EQ(node->debugInfo->column, column_of(0));
    EXPECT_TRUE(parser.atEnd());
}

TEST(CompilerGeneralStatementTest, AssignmentOperatorCodes) {
    // Maps each assignment operator kind to the integer stored in op, from 0 for "=" up to 12.
    // Each row also checks that the index [2] is read before the operator.
    const std::vector<std::pair<Kind, int>> codes = {
        {Kind::Equals, 0},        {Kind::PlusEqual, 1},       {Kind::MinusEqual, 2},      {Kind::AsteriskEqual, 3},
        {Kind::SlashEqual, 4},    {Kind::AmpersandEqual, 5},  {Kind::PipeEqual, 6},       {Kind::TildeEqual, 7},
        {Kind::CaretEqual, 8},    {Kind::LeftShiftEqual, 9},  {Kind::RightShiftEqual, 10}, {Kind::PercentEqual, 11},
        {Kind::DoubleAsteriskEqual, 12},
    };
    for (const auto& [kind, code] : codes) {
        StatementParser parser(stream({"x", LB, 2, RB, kind, 5, SEMI}));
        const auto node = as<AssignmentStatement>(parser.parseAssignmentStatement());
        // kind_number streams the kind's integer so a failing row can be identified.
        EXPECT_EQ(node->op, code) << kind_number(kind);
        ASSERT_TRUE(node->index);
        EXPECT_EQ(node->index->getUInt(), 2u);
    }
}

TEST(CompilerGeneralStatementTest, AssignmentValueMeasures) {
    // The right side "measure q[1]" parses into a MeasureExpression wrapped in the value's
    // declaration expression, which is reached through value->expression.
    StatementParser parser(stream({"x", Kind::Equals, Kind::Measure, "q", LB, 1, RB, SEMI}));
    const auto node = as<AssignmentStatement>(parser.parseAssignmentStatement());
    const auto measure = as<MeasureExpression>(node->value->expression);
    EXPECT_EQ(measure->operand->identifier, "q");
    EXPECT_EQ(measure->getUInt(), 1u);
}

TEST(CompilerGeneralStatementTest, MeasureStatementIsAnAssignment) {
    // "measure q[1] -> c[2];" yields the same node as an assignment of the measurement to c[2]: op
    // 0, target c, index 2, and operand q[1]. The position is that of the measure keyword.
    StatementParser parser(stream({Kind::Measure, "q", LB, 1, RB, Kind::Arrow, "c", LB, 2, RB, SEMI}));
    const auto node = as<AssignmentStatement>(parser.parseMeasureStatement());
    EXPECT_EQ(node->op, 0);
    EXPECT_EQ(node->target->name, "c");
    EXPECT_EQ(node->index->getUInt(), 2u);
    const auto measure = as<MeasureExpression>(node->value->expression);
    EXPECT_EQ(measure->operand->identifier, "q");
    EXPECT_EQ(measure->operand->index->getUInt(), 1u);
    EXPECT_EQ(node->debugInfo->column, column_of(0));
    EXPECT_TRUE(parser.atEnd());
}

// ---- reset, barrier, gate calls

TEST(CompilerGeneralStatementTest, ResetStatement) {
    // The operand keeps its name and index, and the statement's position is the reset keyword.
    StatementParser parser(stream({Kind::Reset, "q", LB, 0, RB, SEMI}));
    const auto node = as<ResetStatement>(parser.parseResetStatement());
    EXPECT_EQ(node->operand->identifier, "q");
    EXPECT_EQ(node->operand->index->getUInt(), 0u);
    EXPECT_EQ(node->debugInfo->column, column_of(0));
}

TEST(CompilerGeneralStatementTest, BarrierOperands) {
    // A barrier with no operands gives an empty list. In the second stream, a trailing comma
    // before ";" is accepted, and "a, b[1]," gives two operands, the first without an index.
    StatementParser bare(stream({Kind::Barrier, SEMI}));
    EXPECT_TRUE(as<BarrierStatement>(bare.parseBarrierStatement())->operands.empty());

    StatementParser two(stream({Kind::Barrier, "a", COMMA, "b", LB, 1, RB, COMMA, SEMI}));
    const auto node = as<BarrierStatement>(two.parseBarrierStatement());
    ASSERT_EQ(node->operands.size(), 2u);
    EXPECT_EQ(node->operands[0]->identifier, "a");
    EXPECT_FALSE(node->operands[0]->index);
    EXPECT_EQ(node->operands[1]->index->getUInt(), 1u);
    EXPECT_TRUE(two.atEnd());
}

TEST(CompilerGeneralStatementTest, GateCallArgumentsAndOperands) {
    struct Case {
        std::vector<T> tokens;
        std::string name;
        std::size_t arguments;
        std::size_t operands;
    };
    // Each row gives the tokens, the expected name, the argument count and the operand count.
    // "u()" has no arguments, and a trailing comma in the argument list is accepted, so (1, 2.5,)
    // counts 2. The GPhase kind is named "gphase" and takes no operands, while the GateS kind is
    // named "s".
    const std::vector<Case> cases = {
        {{"h", "q", SEMI}, "h", 0, 1},
        {{"u", LP, RP, "q", SEMI}, "u", 0, 1},
        {{"u", LP, 1, COMMA, 2.5, COMMA, RP, "a", COMMA, "b", LB, 0, RB, SEMI}, "u", 2, 2},
        {{Kind::GPhase, SEMI}, "gphase", 0, 0},
        {{Kind::GPhase, LP, 0.5, RP, SEMI}, "gphase", 1, 0},
        {{Kind::GateS, "q", SEMI}, "s", 0, 1},
    };
    for (const Case& c : cases) {
        StatementParser parser(stream(c.tokens));
        const auto node = as<GateCallStatement>(parser.parseGateCallStatement());
        EXPECT_EQ(node->name, c.name);
        EXPECT_EQ(node->arguments.size(), c.arguments) << c.name;
        EXPECT_EQ(node->operands.size(), c.operands) << c.name;
        EXPECT_TRUE(node->modifiers.empty());
        EXPECT_TRUE(parser.atEnd()) << c.name;
    }
}

TEST(CompilerGeneralStatementTest, ModifiersKeepSourceOrder) {
    // Reads "pow(2) @ inv @ h q;". The modifiers are listed in written order: pow with exponent 2
    // first, inv second.
    StatementParser parser(stream({Kind::Pow, LP, 2, RP, AT, Kind::Inv, AT, "h", "q", SEMI}));
    const auto node = as<GateCallStatement>(parser.parseGateCallStatement());
    ASSERT_EQ(node->modifiers.size(), 2u);
    EXPECT_EQ(as<PowGateModifier>(node->modifiers[0])->exponent->getSInt(), 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<InvGateModifier>(node->modifiers[1]));
    EXPECT_EQ(node->name, "h");
    EXPECT_EQ(node->debugInfo->column, column_of(0));  // the first modifier begins the statement
}

TEST(CompilerGeneralStatementTest, ControlModifiers) {
    // Both Ctrl44 and Ctrl45 produce a CtrlGateModifier, and fromKind44 records which kind was
    // read. Without parentheses the argument stays null; with (2) it evaluates to 2.
    StatementParser parser(stream({Kind::Ctrl44, AT, Kind::Ctrl45, LP, 2, RP, AT, "x", "a", COMMA, "b", SEMI}));
    const auto node = as<GateCallStatement>(parser.parseGateCallStatement());
    ASSERT_EQ(node->modifiers.size(), 2u);
    const auto first = as<CtrlGateModifier>(node->modifiers[0]);
    const auto second = as<CtrlGateModifier>(node->modifiers[1]);
    EXPECT_TRUE(first->fromKind44);
    EXPECT_FALSE(first->argument);
    EXPECT_FALSE(second->fromKind44);
    EXPECT_EQ(second->argument->getSInt(), 2);
}

// ---- gate definitions

TEST(CompilerGeneralStatementTest, GateDefinition) {
    // Reads "gate g a, b { h a; reset b; barrier; }". Without parentheses the parameter list is
    // still present but empty. The body keeps its three statements in order: call, reset, barrier.
    StatementParser parser(
        stream({Kind::Gate, "g", "a", COMMA, "b", LC, "h", "a", SEMI, Kind::Reset, "b", SEMI, Kind::Barrier, SEMI, RC}));
    const auto node = as<GateDeclaration>(parser.parseGateDefinition());
    EXPECT_EQ(node->name, "g");
    ASSERT_TRUE(node->parameters);
    EXPECT_TRUE(node->parameters->identifiers.empty());
    ASSERT_EQ(node->qubits->identifiers.size(), 2u);
    EXPECT_EQ(node->qubits->identifiers[1]->name, "b");
    ASSERT_EQ(node->body.size(), 3u);
    EXPECT_TRUE(std::dynamic_pointer_cast<GateCallStatement>(node->body[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<ResetStatement>(node->body[1]));
    EXPECT_TRUE(std::dynamic_pointer_cast<BarrierStatement>(node->body[2]));
    EXPECT_FALSE(node->isOpaque);
    EXPECT_EQ(node->debugInfo->column, column_of(0));
    EXPECT_TRUE(parser.atEnd());
}

TEST(CompilerGeneralStatementTest, GateDefinitionWithParametersAndOpaqueDeclaration) {
    // A body of bare braces gives an empty list.
    StatementParser gate(stream({Kind::Gate, "g", LP, "t", COMMA, "u", RP, "a", LC, RC}));
    const auto defined = as<GateDeclaration>(gate.parseGateDefinition());
    ASSERT_EQ(defined->parameters->identifiers.size(), 2u);
    EXPECT_EQ(defined->parameters->identifiers[0]->name, "t");
    EXPECT_TRUE(defined->body.empty());

    // The first token is consumed by scan() so that parsing starts at the opaque keyword. That
    // keyword is token 1, so the expected column is column_of(1). An opaque declaration ends at
    // ";" with no body.
    StatementParser opaque(stream({"ignored", Kind::Opaque, "g", LP, "t", RP, "a", COMMA, "b", SEMI}));
    opaque.scan();
    const auto declared = as<GateDeclaration>(opaque.parseOpaqueGateDefinition());
    EXPECT_TRUE(declared->isOpaque);
    EXPECT_TRUE(declared->body.empty());
    EXPECT_EQ(declared->qubits->identifiers.size(), 2u);
    EXPECT_EQ(declared->debugInfo->column, column_of(1));
}

// ---- if statements and blocks

TEST(CompilerGeneralStatementTest, IfWithoutElse) {
    // An unbraced then-branch is a single statement, and without else the else-body is empty.
    StatementParser parser(stream({Kind::If, LP, "c", RP, "x", Kind::Equals, 1, SEMI}));
    const auto node = as<IfStatement>(parser.parseIfStatement());
    EXPECT_EQ(as<IdentifierExpression>(node->condition)->name, "c");
    ASSERT_EQ(node->thenBody.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<AssignmentStatement>(node->thenBody[0]));
    EXPECT_TRUE(node->elseBody.empty());
    EXPECT_EQ(node->debugInfo->column, column_of(0));
}

TEST(CompilerGeneralStatementTest, IfWithBracedBranches) {
    // The braced then-branch holds two statements, and "else { }" gives an empty else-body.
    // Parsing stops after the closing brace, leaving the version token current.
    StatementParser parser(stream({Kind::If, LP, Kind::True, RP, LC, "x", Kind::PlusEqual, 1, SEMI, "h", "q", SEMI,
                                   RC, Kind::Else, LC, RC, Kind::Version, 2.0, SEMI}));
    const auto node = as<IfStatement>(parser.parseIfStatement());
    ASSERT_EQ(node->thenBody.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<GateCallStatement>(node->thenBody[1]));
    EXPECT_TRUE(node->elseBody.empty());
    EXPECT_EQ(parser.current().kind, Kind::Version);  // the first token after the statement
}

TEST(CompilerGeneralStatementTest, IfNestsAndElseBelongsToTheInnerIf) {
    // Reads "if (a) if (b) reset q; else barrier;". The else attaches to the nearest if, so the
    // inner if gets one else statement and the outer gets none. The inner if starts at token 4,
    // column 14.
    StatementParser parser(stream({Kind::If, LP, "a", RP, Kind::If, LP, "b", RP, Kind::Reset, "q", SEMI, Kind::Else,
                                   Kind::Barrier, SEMI}));
    const auto outer = as<IfStatement>(parser.parseIfStatement());
    ASSERT_EQ(outer->thenBody.size(), 1u);
    EXPECT_TRUE(outer->elseBody.empty());
    const auto inner = as<IfStatement>(outer->thenBody[0]);
    EXPECT_EQ(inner->elseBody.size(), 1u);
    EXPECT_EQ(inner->debugInfo->column, column_of(4));
}

TEST(CompilerGeneralStatementTest, VersionDeclaration) {
    // 3.0 is a FloatLiteral, which a version requires; for a replayed stream, debugInfo names the
    // file "<input>".
    StatementParser parser(stream({Kind::Version, 3.0, SEMI}));
    const auto node = as<VersionDeclaration>(parser.parseVersionDeclaration());
    EXPECT_EQ(node->version, 3.0);
    EXPECT_EQ(node->debugInfo->column, column_of(0));
    EXPECT_EQ(node->debugInfo->file, "<input>");
}

TEST(CompilerGeneralStatementTest, SmallerOperations) {
    // "[4 * 2]" evaluates to 8 and is consumed through "]". parseDeclaration(true) on "x ;"
    // returns null without reading anything. parseGateOperand reads one index and leaves the
    // second "[" current.
    StatementParser designator(stream({LB, 4, Kind::Asterisk, 2, RB}));
    EXPECT_EQ(designator.parseTypeDesignator()->getSInt(), 8);
    EXPECT_TRUE(designator.atEnd());

    StatementParser declaration(stream({"x", SEMI}));
    EXPECT_FALSE(declaration.parseDeclaration(true));
    EXPECT_EQ(declaration.current().text, "x");  // nothing read

    StatementParser operand(stream({"q", LB, 1, RB, LB, 2, RB}));
    EXPECT_EQ(operand.parseGateOperand()->index->getUInt(), 1u);
    EXPECT_EQ(operand.current().kind, LB);  // a second index is left to the caller
}

TEST(CompilerGeneralStatementTest, QuantumStatementDispatch) {
    // The first token decides the result. Gate names, gphase, modifiers and the GateS kind give a
    // call; reset and barrier give their own statements. A measure, ";", "}" or an empty stream
    // give null.
    const std::vector<std::pair<std::vector<T>, std::string>> cases = {
        {{"h", "q", SEMI}, "call"},
        {{Kind::GPhase, SEMI}, "call"},
        {{Kind::Inv, AT, "h", "q", SEMI}, "call"},
        {{Kind::Pow, LP, 2, RP, AT, "h", "q", SEMI}, "call"},
        {{Kind::Ctrl44, AT, "h", "q", SEMI}, "call"},
        {{Kind::Ctrl45, AT, "h", "q", SEMI}, "call"},
        {{Kind::GateS, "q", SEMI}, "call"},
        {{Kind::Reset, "q", SEMI}, "reset"},
        {{Kind::Barrier, SEMI}, "barrier"},
        {{Kind::Measure, "q", Kind::Arrow, "c", SEMI}, "none"},
        {{SEMI}, "none"},
        {{RC}, "none"},
        {{}, "none"},
    };
    for (const auto& [tokens, expected] : cases) {
        StatementParser parser(stream(tokens));
        const Kind first = parser.current().kind;
        const QuantumStatementPtr node = parser.parseQuantumStatement();
        std::string got = "none";
        if (std::dynamic_pointer_cast<GateCallStatement>(node)) got = "call";
        if (std::dynamic_pointer_cast<ResetStatement>(node)) got = "reset";
        if (std::dynamic_pointer_cast<BarrierStatement>(node)) got = "barrier";
        EXPECT_EQ(got, expected) << kind_number(first);
        // When nothing is recognised, the current token must be unchanged so that the caller can
        // try another rule.
        if (!node) EXPECT_EQ(parser.current().kind, first) << "nothing consumed";
    }
}

// ---- errors

struct ErrorCase {
    const char* label;
    std::vector<T> tokens;
    // The parse method run on the stream, which is expected to throw.
    Operation operation;
    std::string message;
    std::size_t at;  // the token the error names
};

TEST(CompilerGeneralStatementTest, ReportedMessagesAtTheirTokens) {
    const Operation assignment = [](StatementParser& p) { p.parseAssignmentStatement(); };
    const Operation call = [](StatementParser& p) { p.parseGateCallStatement(); };
    // The expected message when an operand list meets "[" where a comma should follow, as for the
    // second index in "h q[1][2]" at token 5.
    const std::string expectedComma = "Expected ',', got '['.\nExpected(int) '64', got(int) '54'.";
    const std::vector<ErrorCase> cases = {
        {"second index", {"x", LB, 1, RB, LB, 2, RB, Kind::Equals, 1, SEMI}, assignment,
         "Multidimensional indexing not supported yet.", 4},
        {"no operator", {"x", Kind::EqualEqual, 1, SEMI}, assignment, "Expected assignment operator", 1},
        {"array value", {"x", Kind::Equals, LB, 1, RB, SEMI}, assignment, "Array expressions not supported yet", 2},
        {"designator after name", {"h", LB, 1, RB, "q", SEMI}, call,
         "Designator not yet supported for gate call statements", 1},
        {"designator after arguments", {"u", LP, 1, RP, LB, 1, RB, "q", SEMI}, call,
         "Designator not yet supported for gate call statements", 4},
        {"no operands", {"h", SEMI}, call, "Expected gate operands", 1},
        {"no operands after arguments", {"u", LP, 1, RP, SEMI}, call, "Expected gate operands", 4},
        {"modifier", {"h", "q", SEMI}, [](StatementParser& p) { p.parseGateModifier(); }, "Expected gate modifier",
         0},
        {"operand with two indexes", {"h", "q", LB, 1, RB, LB, 2, RB, SEMI}, call, expectedComma, 5},
        {"modifier without @", {Kind::Inv, "h", "q", SEMI}, call,
         "Expected '@', got 'Identifier'.\nExpected(int) '79', got(int) '113'.", 1},
    };
    for (const ErrorCase& c : cases) {
        StatementParser parser(stream(c.tokens));
        // compiler_error runs the lambda and returns the caught error together with the standard
        // error text written meanwhile.
        const auto [error, stderrText] = compiler_error([&] { c.operation(parser); });
        EXPECT_EQ(error.message, c.message) << c.label;
        EXPECT_EQ(error.debugInfo->column, column_of(c.at)) << c.label;
        EXPECT_EQ(stderrText, "Error at line 1, column " + std::to_string(column_of(c.at)) + ": " + c.message + "\n")
            << c.label;
    }
}

// The same checks without standard error. For example, "if ( c ;" fails at the ";", token 3, and
// "version 3" fails at token 1 because an int item becomes an IntegerLiteral where a FloatLiteral
// is expected.
TEST(CompilerGeneralStatementTest, ExpectationsOfTheGrammar) {
    const Operation ifStatement = [](StatementParser& p) { p.parseIfStatement(); };
    const Operation gate = [](StatementParser& p) { p.parseGateDefinition(); };
    const Operation block = [](StatementParser& p) { p.parseBlockOrStatement(); };
    const std::string expectedBrace = "Expected '}', got ";
    const std::vector<ErrorCase> cases = {
        {"if without (", {Kind::If, "c", RP, SEMI}, ifStatement,
         "Expected '(', got 'Identifier'. after if keyword.\nExpected(int) '58', got(int) '113'.", 1},
        {"if condition without )", {Kind::If, LP, "c", SEMI}, ifStatement,
         "Expected ')', got ';'. after if condition.\nExpected(int) '59', got(int) '61'.", 3},
        {"block reaching the end", {Kind::If, LP, "c", RP, LC, "h", "q", SEMI, Kind::EndOfFile}, ifStatement,
         expectedBrace + "'EOF'.\nExpected(int) '57', got(int) '62'.", 8},
        {"version of an integer", {Kind::Version, 3, SEMI}, [](StatementParser& p) { p.parseVersionDeclaration(); },
         "Expected 'FloatLiteral', got 'Integer_Literal'.\nExpected(int) '117', got(int) '116'.", 1},
        {"gate with ( )", {Kind::Gate, "g", LP, RP, "a", LC, RC}, gate,
         "Expected 'Identifier', got ')'.\nExpected(int) '113', got(int) '59'.", 3},
        {"pow without (", {Kind::Pow, 2, AT, "h", "q", SEMI}, [](StatementParser& p) { p.parseGateCallStatement(); },
         "Expected '(', got 'Integer_Literal'.\nExpected(int) '58', got(int) '116'.", 1},
        {"measure without ->", {Kind::Measure, "q", "c", SEMI}, [](StatementParser& p) { p.parseMeasureStatement(); },
         "Expected '->', got 'Identifier'.\nExpected(int) '66', got(int) '113'.", 2},
        // A step that reads nothing ends the loop with the expectation of "}".
        {"gate body at a stray token", {Kind::Gate, "g", "a", LC, "h", "a", SEMI, RP, RC}, gate,
         expectedBrace + "')'.\nExpected(int) '57', got(int) '59'.", 7},
        {"gate body reaching the end", {Kind::Gate, "g", "a", LC, "h", "a", SEMI, Kind::EndOfFile}, gate,
         expectedBrace + "'EOF'.\nExpected(int) '57', got(int) '62'.", 7},
        {"block at a stray token", {LC, "x", Kind::Equals, 1, SEMI, RP, RC}, block,
         expectedBrace + "')'.\nExpected(int) '57', got(int) '59'.", 5},
    };
    for (const ErrorCase& c : cases) {
        StatementParser parser(stream(c.tokens));
        const auto [error, stderrText] = compiler_error([&] { c.operation(parser); });
        EXPECT_EQ(error.message, c.message) << c.label;
        EXPECT_EQ(error.debugInfo->column, column_of(c.at)) << c.label;
    }
}

// The keywords of this grammar have no display text: a failed expectation of
// one fails in the token table, before any syntax error is reported.
TEST(CompilerGeneralStatementTest, ExpectingAKeywordWithoutTextFailsInTheTokenTable) {
    // Each pair holds a kind's integer and an operation that begins by expecting that keyword. The
    // stream "x ;" does not start with it, so building the expectation's message asks kindToString
    // for the keyword's text. That call throws runtime_error naming the integer instead of raising
    // a CompilerError, and nothing is written to standard error. The measure kind appears twice,
    // once for the statement and once for the expression.
    const std::vector<std::pair<int, Operation>> cases = {
        {1, [](StatementParser& p) { p.parseVersionDeclaration(); }},
        {7, [](StatementParser& p) { p.parseGateDefinition(); }},
        {8, [](StatementParser& p) { p.parseOpaqueGateDefinition(); }},
        {14, [](StatementParser& p) { p.parseIfStatement(); }},
        {49, [](StatementParser& p) { p.parseResetStatement(); }},
        {50, [](StatementParser& p) { p.parseMeasureStatement(); }},
        {51, [](StatementParser& p) { p.parseBarrierStatement(); }},
        {50, [](StatementParser& p) { p.parseMeasureExpression(); }},
    };
    for (const auto& [kind, operation] : cases) {
        StatementParser parser(stream({"x", SEMI}));
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        try {
            operation(parser);
            ADD_FAILURE() << kind;
        } catch (const CompilerError&) {
            ADD_FAILURE() << "a syntax error for " << kind;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Error: CompilerParser::Token::kindToString | The kind is without string. The kind's enum val is " +
                          std::to_string(kind));
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // Each failing case also writes exactly this one line to standard output.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "int(Kind::FloatLiteral):117\n");
    }
}

TEST(CompilerGeneralStatementTest, NestingIsBounded) {
    std::vector<T> tokens;
    // Four hundred nested "if (c)" heads before one gate call exceed the parser's depth limit,
    // whose message names 256 levels. The hundred heads below stay within the limit and parse.
    for (int i = 0; i < 400; ++i) tokens.insert(tokens.end(), {Kind::If, LP, "c", RP});
    tokens.insert(tokens.end(), {"h", "q", SEMI});
    StatementParser parser(stream(tokens));
    const auto [error, stderrText] = compiler_error([&] { parser.parseIfStatement(); });
    EXPECT_EQ(error.message, "nesting deeper than 256 levels");

    std::vector<T> shallow;
    for (int i = 0; i < 100; ++i) shallow.insert(shallow.end(), {Kind::If, LP, "c", RP});
    shallow.insert(shallow.end(), {"h", "q", SEMI});
    StatementParser fine(stream(shallow));
    EXPECT_TRUE(fine.parseIfStatement());
}

// ---- calls through the slots

namespace {

// Logs the slots it is called through, then does what the base does.
class LoggingParser : public StatementParser {
public:
    using StatementParser::StatementParser;
    // The words are appended in call order.
    std::vector<std::string> log;

    // Each override appends one word and then delegates, so the log records which virtual slots
    // the base parser calls through, and in what order.
    QuantumStatementPtr parseQuantumStatement() override {
        log.emplace_back("quantum");
        return StatementParser::parseQuantumStatement();
    }
    StatementPtr parseGateCallStatement() override {
        log.emplace_back("call");
        return StatementParser::parseGateCallStatement();
    }
    StatementPtr parseResetStatement() override {
        log.emplace_back("reset");
        return StatementParser::parseResetStatement();
    }
    GateModifierPtr parseGateModifier() override {
        log.emplace_back("modifier");
        return StatementParser::parseGateModifier();
    }
    GateOperandPtr parseGateOperand() override {
        log.emplace_back("operand");
        return StatementParser::parseGateOperand();
    }
    DeclarationExpressionPtr parseDeclarationExpression() override {
        log.emplace_back("value");
        return StatementParser::parseDeclarationExpression();
    }
    ExpressionPtr parseMeasureExpression() override {
        log.emplace_back("measure");
        return StatementParser::parseMeasureExpression();
    }
    std::shared_ptr<IdentifierList> parseIdentifierList() override {
        log.emplace_back("names");
        return StatementParser::parseIdentifierList();
    }
    StatementList parseBlockOrStatement() override {
        log.emplace_back("block");
        return StatementParser::parseBlockOrStatement();
    }
    StatementPtr parseStatement() override {
        log.emplace_back("statement");
        return StatementParser::parseStatement();
    }
};

// Joins the words with single spaces; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

}  // namespace

TEST(CompilerGeneralStatementTest, OperationsCallEachOtherThroughTheirSlots) {
    // In "gate g(t) a { inv @ h a; reset a; }", the parameters and the qubits are each read
    // through parseIdentifierList. Each body statement goes straight to parseQuantumStatement,
    // with no "block" or "statement" entry in between, and the call then reads its modifier and
    // its operand.
    LoggingParser gate(stream({Kind::Gate, "g", LP, "t", RP, "a", LC, Kind::Inv, AT, "h", "a", SEMI, Kind::Reset,
                               "a", SEMI, RC}));
    gate.parseGateDefinition();
    EXPECT_EQ(joined(gate.log), "names names quantum call modifier operand quantum reset operand");

    // The value side of "x = measure q;" goes through parseDeclarationExpression, which calls
    // parseMeasureExpression, which reads the operand.
    LoggingParser assignment(stream({"x", Kind::Equals, Kind::Measure, "q", SEMI}));
    assignment.parseAssignmentStatement();
    EXPECT_EQ(joined(assignment.log), "value measure operand");

    // Both branches, the braced one and the unbraced one, take the same path:
    // parseBlockOrStatement, then parseStatement, then parseQuantumStatement.
    LoggingParser ifStatement(stream({Kind::If, LP, "c", RP, LC, "h", "q", SEMI, RC, Kind::Else, Kind::Reset, "q",
                                      SEMI}));
    ifStatement.parseIfStatement();
    EXPECT_EQ(joined(ifStatement.log), "block statement quantum call operand block statement quantum reset operand");
}
