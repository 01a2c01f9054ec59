/*
 * Tests the expression parser and the evaluator behind its expression nodes. Most cases parse a
 * text with ExpressionParser and evaluate the tree through one of four getters (getFP, getBool,
 * getSInt, getUInt). Results and thrown errors are both turned into strings, so a single table can
 * compare values, saturation, wrap-around and error texts. Further tests check where parsing
 * stops, the shape of the trees built, syntax error messages and positions, token streams fed
 * through a ReplayScanner, and nodes built directly for operators that have no written form.
 * Standard output and standard error are captured wherever evaluation or an error writes text.
 */
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

#include "CompilerTestSupport.h"

using namespace compiler_test;
using namespace CompilerParser;

namespace {

// Chooses which getter evaluate calls. The value printed in failure messages is the enumerator's
// position, from 0 for FP to 3 for UInt.
enum class Getter { FP, Bool, SInt, UInt };

// Formats with 17 significant digits, which is enough for any double to print back exactly, so
// neighbouring values get different expected texts. For example, negative zero prints as "-0",
// infinity as "inf" and 1e19 as "1e+19".
std::string show(double x) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", x);
    return text;
}

// The value of `node` under `getter` as text, or "throws: " and the error text.
std::string evaluate(const Expression& node, Getter getter) {
    // The bad_variant_access handler must come before the std::exception handler because it
    // derives from std::exception. Placed first, it yields a fixed label instead of the library's
    // own what() text.
    try {
        switch (getter) {
            case Getter::FP: return show(node.getFP());
            case Getter::Bool: return node.getBool() ? "true" : "false";
            case Getter::SInt: return std::to_string(node.getSInt());
            case Getter::UInt: return std::to_string(node.getUInt());
        }
    } catch (const std::bad_variant_access&) {
        return "throws: bad_variant_access";
    } catch (const std::exception& e) {
        return std::string("throws: ") + e.what();
    }
    // Reached only when the getter holds a value other than the four enumerators, because every
    // case in the switch returns.
    return "";
}

// Parses all of `text` as one expression and evaluates it.
std::string evaluate(const std::string& text, Getter getter) {
    // parseExpression reads only as far as the grammar allows. atEnd then requires that the whole
    // text was consumed, and a failure names the first token left unread.
    ExpressionParser parser(text);
    const ExpressionPtr node = parser.parseExpression();
    EXPECT_TRUE(parser.atEnd()) << text << " ended before " << describe(parser.current());
    // Some getters print to standard output before throwing, as IdentifierAsIndexWritesAndThrows
    // shows. The captured text is discarded, so only the returned string is compared.
    testing::internal::CaptureStdout();
    std::string value = evaluate(*node, getter);
    testing::internal::GetCapturedStdout();
    return value;
}

// Both texts are compared character for character, including the trailing space and newline of
// kNotValid.
const std::string kNotValid = "throws: Statement | The expression is not valid or not be supported. Exit. \n";
const std::string kDivision = "throws: Statement | For a/b, b shouldn't be zero. Here, b is zero. Exit.";

// One table row: the source text, the getter to evaluate it with, and the exact string evaluate
// must return.
struct ValueCase {
    std::string text;
    Getter getter;
    std::string expected;
};

// The rows pin down precedence and conversions by worked results. "-2^2" is 4 because a minus
// written against a literal is part of the literal, so (-2)^2 = 4, while "- 2^2" negates 4.
// "2^3^2" is (2^3)^2 = 64, not 2^9. "1 - 2 - 3" is (1-2)-3 = -4. Unsigned results wrap, so
// 2^64-1+2 gives 1. Out-of-range doubles saturate instead: 2^64 and 1e300 as UInt give 2^64-1, and
// 1e300 as SInt gives 2^63-1.
const std::vector<ValueCase> kValueCases{
    // Indices.
    {"7/2", Getter::UInt, "3"},
    {"1.9", Getter::UInt, "1"},
    {"-0.5", Getter::UInt, "0"},
    {"-1", Getter::UInt, "18446744073709551615"},
    {"~0", Getter::UInt, "18446744073709551615"},
    {"!0", Getter::UInt, "1"},
    {"1 < 2", Getter::UInt, "1"},
    {"2^3", Getter::UInt, "8"},
    {"2^64", Getter::UInt, "18446744073709551615"},
    {"1e300", Getter::UInt, "18446744073709551615"},
    {"0 - 1", Getter::UInt, "18446744073709551615"},
    {"0xFFFFFFFFFFFFFFFF + 2", Getter::UInt, "1"},
    {"-7/2", Getter::UInt, "9223372036854775804"},  // (2^64 - 7) / 2, rounded down
    // Angles.
    {"7/2", Getter::FP, "3.5"},
    {"pi/2", Getter::FP, show(std::numbers::pi / 2)},
    {"PI_", Getter::FP, "throws: Error: <Pos>:IdentifierExpression getFP"},
    {"~0", Getter::FP, "-1"},
    {"1 + 2 == 3", Getter::FP, "1"},
    {"- 0", Getter::FP, "0"},
    {"-0.0", Getter::FP, "-0"},
    {"3 - 1", Getter::FP, "2"},
    {"2 - -1", Getter::FP, "3"},
    {"-2^2", Getter::FP, "4"},
    {"- 2^2", Getter::FP, "-4"},
    {"2^3^2", Getter::FP, "64"},
    {"2 * 3 / 4", Getter::FP, "1.5"},
    {"1 - 2 - 3", Getter::FP, "-4"},
    {"(1 < 2) + (2 <= 2) + (3 > 2) + (2 >= 3) + (1 != 1) + (1 == 1)", Getter::FP, "4"},
    {"~(-9223372036854775808/-1)", Getter::FP, "9.2233720368547758e+18"},
    // A literal without a minus sign is the number it writes, up to 2^64 - 1.
    {"0xFFFFFFFFFFFFFFFF", Getter::FP, "1.8446744073709552e+19"},
    {"10000000000000000000", Getter::FP, "1e+19"},
    {"- 9223372036854775809", Getter::FP, "-9.2233720368547758e+18"},
    {"-9223372036854775808", Getter::FP, "-9.2233720368547758e+18"},
    {"1e300 * 1e300", Getter::FP, "inf"},
    // Signed integers.
    {"-2^2", Getter::SInt, "4"},
    {"- 2^2", Getter::SInt, "-4"},
    {"7/-2", Getter::SInt, "-3"},
    {"-9223372036854775808/-1", Getter::SInt, "-9223372036854775808"},
    {"9223372036854775807 + 1", Getter::SInt, "-9223372036854775808"},
    {"- -9223372036854775808", Getter::SInt, "-9223372036854775808"},
    {"4294967296 * 4294967296", Getter::SInt, "0"},
    {"1e300", Getter::SInt, "9223372036854775807"},
    {"-1e300", Getter::SInt, "-9223372036854775808"},
    {"2.9 * 2", Getter::SInt, "4"},
    {"2^63", Getter::SInt, "9223372036854775807"},
    {"!3 + 1", Getter::SInt, "1"},
    // Conditions: comparisons compare numbers.
    {"2 == 3", Getter::Bool, "false"},
    {"2 == 2", Getter::Bool, "true"},
    {"1 != 2", Getter::Bool, "true"},
    {"0 != 0.5", Getter::Bool, "true"},
    {"1 < 2", Getter::Bool, "true"},
    {"3 <= 2", Getter::Bool, "false"},
    {"0.5", Getter::Bool, "true"},
    {"!0.5", Getter::Bool, "false"},
    {"-0", Getter::Bool, "false"},
    {"~0", Getter::Bool, "true"},
    {"1 + 1", Getter::Bool, kNotValid},
    {"2 * 1", Getter::Bool, kNotValid},
    // Division by zero: the divisor is evaluated first.
    {"1/0", Getter::FP, kDivision + "\n"},
    {"0.0/0", Getter::FP, kDivision + "\n"},
    {"1/-0.0", Getter::FP, kDivision + "\n"},
    {"1/0", Getter::SInt, kDivision},
    {"1/0.5", Getter::SInt, kDivision},
    {"1/0", Getter::UInt, kDivision + "\n"},
    {"x/0", Getter::FP, kDivision + "\n"},
    {"x/0", Getter::UInt, kDivision + "\n"},
    // Names.
    {"pi", Getter::FP, show(std::numbers::pi)},
    {"pi", Getter::SInt, "throws: Error: <Pos>:IdentifierExpression getSInt"},
    {"pi", Getter::UInt, "throws: Error: <Pos>:IdentifierExpression getUInt"},
    {"pi", Getter::Bool, "throws: Error: <Pos>:IdentifierExpression getBool"},
    {"Pi", Getter::FP, "throws: Error: <Pos>:IdentifierExpression getFP"},
};

}  // namespace

// Each row is checked on its own. The text and the getter's position are streamed with a failure
// to identify the row.
TEST(CompilerExpressionTest, Values) {
    for (const ValueCase& c : kValueCases)
        EXPECT_EQ(evaluate(c.text, c.getter), c.expected) << c.text << " as getter " << static_cast<int>(c.getter);
}

// With a space, the minus becomes a negation node applied to 0, and the test expects +0. "-0.0" is
// a single literal that keeps its sign bit. signbit is needed here because -0.0 == 0.0 compares
// equal.
TEST(CompilerExpressionTest, PrefixMinusBeforeZeroGivesPositiveZero) {
    ExpressionParser parser("- 0");
    EXPECT_FALSE(std::signbit(parser.parseExpression()->getFP()));
    ExpressionParser literal("-0.0");
    EXPECT_TRUE(std::signbit(literal.parseExpression()->getFP()));
}

// Each tuple holds the text, the node parseExpression returns, and describe() of the first token
// left unread. A Constant is shown by its SInt value and any other node by its type name. Parsing
// stops without an error at a token that cannot continue an expression; for example, "3-1" yields
// 3 and leaves the token "-1" current.
TEST(CompilerExpressionTest, ExpressionEndsAtTheFirstForeignToken) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"3-1", "3", "116:-1"},          {"2**3", "2", "71"},           {"!a == b", "UnaryExpr", "82"},
        {"-a < b", "UnaryExpr", "96"},   {"1 % 2", "1", "73"},          {"1 << 2", "1", "100"},
        {"1 && 0", "1", "77"},           {"1 | 0", "1", "74"},          {"x[0]", "IdentifierExpr (x)", "54"},
        {"2 ;", "2", "61"},
    };
    for (const auto& [text, node, rest] : cases) {
        ExpressionParser parser(text);
        const ExpressionPtr expression = parser.parseExpression();
        // Constants are shown by value so that rows can tell, for example, "2" from "1".
        const std::string name = expression->getTypeName() == "Constant" ? std::to_string(expression->getSInt())
                                                                         : expression->getTypeName();
        EXPECT_EQ(name, node) << text;
        EXPECT_EQ(describe(parser.current()), rest) << text;
    }
}

// The tree is 1 + (2 == 3), with the comparison as the right child of the addition. That is why
// the value table gives 1 for this text: 1 + 0.
TEST(CompilerExpressionTest, TreeShapes) {
    ExpressionParser parser("1 + 2 == 3");
    const auto add = std::dynamic_pointer_cast<BinaryExpression>(parser.parseExpression());
    ASSERT_TRUE(add);
    EXPECT_EQ(add->op, BinaryExpression::Operator::Add);
    const auto equal = std::dynamic_pointer_cast<BinaryExpression>(add->right);
    ASSERT_TRUE(equal);
    EXPECT_EQ(equal->op, BinaryExpression::Operator::Equal);

    // A minus before a parenthesised operand cannot merge into a literal, so it becomes a
    // UnaryExpression with the Negate operator.
    ExpressionParser negated("-(2 * 3)");
    const auto negate = std::dynamic_pointer_cast<UnaryExpression>(negated.parseExpression());
    ASSERT_TRUE(negate);
    EXPECT_EQ(negate->op, UnaryExpression::Operator::Negate);
    EXPECT_EQ(negate->getTypeName(), "UnaryExpr");
}

TEST(CompilerExpressionTest, SyntaxErrors) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"()", "Error at line 1, column 2: Expected expression, got )."},
        {"(PI/2)", "Error at line 1, column 2: Expected expression, got PI."},
        {"", "Error at line 1, column 1: Expected expression, got EOF."},
        {"1 +", "Error at line 1, column 4: Expected expression, got EOF."},  // the end stands after the "+"
        {"2 * !1", "Error at line 1, column 5: Expected expression, got !."},
        {"- ~1", "Error at line 1, column 3: Expected expression, got ~."},
        {"(1", "Error at line 1, column 3: Expected ')', got 'EOF'.\nExpected(int) '59', got(int) '62'."},
        {"1 + q", "Error at line 1, column 5: Expected expression, got q."},
        {"\n 'ab'", "Error at line 2, column 2: Expected expression, got StringLiteral (\"ab\")."},
    };
    for (const auto& [text, what] : cases) {
        ExpressionParser parser(text);
        // Capture must begin before parsing, because the message is written when the error is
        // raised.
        testing::internal::CaptureStderr();
        try {
            parser.parseExpression();
            // Reached only when no error is thrown.
            ADD_FAILURE() << text;
        } catch (const CompilerError& e) {
            EXPECT_EQ(std::string(e.what()), what) << text;
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), what + "\n") << text;
    }
}

// getUInt on a bare identifier writes two lines to standard output and then throws runtime_error.
// The test checks both the exception and the exact text written.
TEST(CompilerExpressionTest, IdentifierAsIndexWritesAndThrows) {
    ExpressionParser parser("qubit");
    const ExpressionPtr node = parser.parseExpression();
    testing::internal::CaptureStdout();
    EXPECT_THROW(node->getUInt(), std::runtime_error);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "current identifier:qubit\nError: <Pos>:Statement >IdentifierExpression > getUInt\n");
}

// Functions and truth values come from kinds that the TessarIR scanner never
// makes; the grammar takes them from any scanner.
TEST(CompilerExpressionTest, FunctionsAndTruthValuesFromOtherScanners) {
    // Builds a parser over empty text, then replaces its scanner stack with a ReplayScanner of the
    // given tokens. The two scan calls prime the token window so that the first replayed token is
    // current before parseExpression runs.
    auto parse = [](std::vector<Token> tokens) {
        ExpressionParser parser("");
        parser.contextStack().clear();
        parser.push_context(std::make_shared<ReplayScanner>(std::move(tokens)));
        parser.scan();
        parser.scan();
        return parser.parseExpression();
    };
    // Each function kind is paired with the standard library's value at 0.5. EXPECT_EQ compares
    // exactly, so the evaluator must produce the identical double.
    const std::vector<std::pair<Kind, double>> functions{
        {Kind::Sin, std::sin(0.5)}, {Kind::Cos, std::cos(0.5)}, {Kind::Tan, std::tan(0.5)},
        {Kind::Exp, std::exp(0.5)}, {Kind::Ln, std::log(0.5)},  {Kind::Sqrt, std::sqrt(0.5)}};
    for (const auto& [kind, value] : functions) {
        const ExpressionPtr node = parse({make_token(kind), make_token(Kind::LParen),
                                          make_token(Kind::FloatLiteral, 0.5), make_token(Kind::RParen)});
        EXPECT_EQ(node->getFP(), value);
    }
    // sqrt(8) is about 2.83, which truncates to 2 through both integer getters.
    const ExpressionPtr sqrt8 = parse({make_token(Kind::Sqrt), make_token(Kind::LParen),
                                       make_token(Kind::IntegerLiteral, 8), make_token(Kind::RParen)});
    EXPECT_EQ(sqrt8->getSInt(), 2);
    EXPECT_EQ(sqrt8->getUInt(), 2u);
    EXPECT_TRUE(parse({make_token(Kind::True)})->getBool());
    EXPECT_FALSE(parse({make_token(Kind::False)})->getBool());
    // A function kind followed by a literal without "(" is a syntax error. Standard error is
    // captured because the error is printed.
    testing::internal::CaptureStderr();
    EXPECT_THROW(parse({make_token(Kind::Sin), make_token(Kind::IntegerLiteral, 1)}), CompilerError);
    testing::internal::GetCapturedStderr();
}

// A truth constant holds no number, so the numeric getters throw bad_variant_access instead of
// converting. The second argument of Constant::integer selects signed reading: -1 stored unsigned
// reads as 2^64-1 = 18446744073709551615.0, while -3 stored signed stays -3.0.
TEST(CompilerExpressionTest, TruthConstantsHaveNoNumber) {
    const auto truth = Constant::boolean(true);
    EXPECT_THROW(truth->getFP(), std::bad_variant_access);
    EXPECT_THROW(truth->getSInt(), std::bad_variant_access);
    EXPECT_THROW(truth->getUInt(), std::bad_variant_access);
    EXPECT_TRUE(truth->getBool());
    EXPECT_EQ(Constant::integer(-3, true)->getNumericValue(), -3.0);
    EXPECT_EQ(Constant::integer(-1, false)->getNumericValue(), 18446744073709551615.0);
    EXPECT_EQ(Constant::floating(2.5)->getNumericValue(), 2.5);
}

// sqrt(-1) yields NaN. NaN counts as true, and it saturates to 0 through both integer getters.
// Comparisons follow IEEE rules: NaN != NaN gives 1.0 and NaN == NaN gives 0.0.
TEST(CompilerExpressionTest, NaNSaturatesToZeroAndIsTrue) {
    const auto nan = std::make_shared<UnaryExpression>(UnaryExpression::Operator::Sqrt, Constant::floating(-1.0));
    EXPECT_TRUE(std::isnan(nan->getFP()));
    EXPECT_TRUE(nan->getBool());
    EXPECT_EQ(Constant::floating(std::nan(""))->getSInt(), 0);
    EXPECT_EQ(Constant::floating(std::nan(""))->getUInt(), 0u);
    EXPECT_TRUE(Constant::floating(std::nan(""))->getBool());
    const auto notEqual = std::make_shared<BinaryExpression>(BinaryExpression::Operator::NotEqual, nan, nan);
    EXPECT_EQ(notEqual->getFP(), 1.0);
    EXPECT_EQ(std::make_shared<BinaryExpression>(BinaryExpression::Operator::Equal, nan, nan)->getFP(), 0.0);
}

// Operators without a written form, built directly.
TEST(CompilerExpressionTest, OperatorsWithoutSyntax) {
    using Op = BinaryExpression::Operator;
    // Each operand is marked signed exactly when it is negative, so non-negative operands are
    // stored as unsigned constants.
    auto node = [](Op op, std::int64_t l, std::int64_t r) {
        return std::make_shared<BinaryExpression>(op, Constant::integer(l, l < 0), Constant::integer(r, r < 0));
    };
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    // Modulo takes the sign of the dividend: -7 mod 2 = -1 and 7 mod -2 = 1. Modulo by zero
    // returns the dividend, 7. min mod -1 gives 0 under both getters.
    EXPECT_EQ(node(Op::Modulo, -7, 2)->getSInt(), -1);
    EXPECT_EQ(node(Op::Modulo, 7, -2)->getSInt(), 1);
    EXPECT_EQ(node(Op::Modulo, 7, 0)->getSInt(), 7);
    EXPECT_EQ(node(Op::Modulo, min, -1)->getSInt(), 0);
    EXPECT_EQ(node(Op::Modulo, min, -1)->getFP(), 0.0);
    EXPECT_EQ(node(Op::Modulo, 7, 0)->getUInt(), 7u);
    // Here -1 is stored signed, and as UInt it reads as 2^64-1, whose remainder by 10 is 5.
    EXPECT_EQ(node(Op::Modulo, -1, 10)->getUInt(), 5u);  // 2^64 - 1 = 18446744073709551615
    // The shift count wraps at 64, so a shift by 65 acts as a shift by 1 and gives 2. 1 << 63
    // gives the most negative int64.
    EXPECT_EQ(node(Op::ShiftLeft, 1, 65)->getSInt(), 2);
    EXPECT_EQ(node(Op::ShiftLeft, 1, 63)->getSInt(), min);
    // Right shift depends on the getter: arithmetic as SInt (-8 >> 1 = -4), logical as UInt
    // ((2^64-8) >> 1 = 0x7FFFFFFFFFFFFFFC), and -4.0 as FP.
    EXPECT_EQ(node(Op::ShiftRight, -8, 1)->getSInt(), -4);
    EXPECT_EQ(node(Op::ShiftRight, -8, 1)->getUInt(), 0x7FFFFFFFFFFFFFFCu);
    EXPECT_EQ(node(Op::ShiftRight, -8, 1)->getFP(), -4.0);
    // 12 = 1100b and 10 = 1010b, so AND gives 1000b = 8, XOR gives 0110b = 6 and OR gives 1110b =
    // 14.
    EXPECT_EQ(node(Op::BitwiseAnd, 12, 10)->getSInt(), 8);
    EXPECT_EQ(node(Op::BitwiseXor, 12, 10)->getUInt(), 6u);
    EXPECT_EQ(node(Op::BitwiseOr, 12, 10)->getFP(), 14.0);
    // Logical operators give 1 or 0: 2 && 3 is 1 and 0 || 0 is 0.
    EXPECT_EQ(node(Op::LogicalAnd, 2, 3)->getSInt(), 1);
    EXPECT_EQ(node(Op::LogicalOr, 0, 0)->getFP(), 0.0);
    EXPECT_TRUE(node(Op::LogicalOr, 0, 5)->getBool());
    // Some operator and getter pairs are rejected with kNotValid: LogicalAnd through getUInt and
    // Modulo through getBool.
    EXPECT_EQ(evaluate(*node(Op::LogicalAnd, 1, 1), Getter::UInt), kNotValid);
    EXPECT_EQ(evaluate(*node(Op::Modulo, 1, 1), Getter::Bool), kNotValid);

    // The right operand is evaluated only when the left does not decide.
    const auto name = std::make_shared<IdentifierExpression>("x");
    // Evaluating the name x alone throws, as the Names rows show. These calls succeed only because
    // the right operand is skipped once the left decides: 0 && x gives 0, and 1 || x gives true.
    const auto zero = Constant::integer(0, false), one = Constant::integer(1, false);
    EXPECT_EQ(std::make_shared<BinaryExpression>(Op::LogicalAnd, zero, name)->getSInt(), 0);
    EXPECT_EQ(std::make_shared<BinaryExpression>(Op::LogicalAnd, zero, name)->getFP(), 0.0);
    EXPECT_TRUE(std::make_shared<BinaryExpression>(Op::LogicalOr, one, name)->getBool());
}

// Casts the integers 3, 10 and -1 to UnaryExpression::Operator and 19 to
// BinaryExpression::Operator, then expects every getter to report kNotValid.
TEST(CompilerExpressionTest, UnknownOperatorsFail) {
    const auto one = Constant::integer(1, false);
    for (int op : {3, 10, -1}) {
        const UnaryExpression node(static_cast<UnaryExpression::Operator>(op), one);
        for (Getter getter : {Getter::FP, Getter::Bool, Getter::SInt, Getter::UInt})
            EXPECT_EQ(evaluate(node, getter), kNotValid) << op;
    }
    const BinaryExpression node(static_cast<BinaryExpression::Operator>(19), one, one);
    // Through getFP the binary node's message lacks kNotValid's final character, the newline.
    EXPECT_EQ(evaluate(node, Getter::FP), kNotValid.substr(0, kNotValid.size() - 1));
    for (Getter getter : {Getter::Bool, Getter::SInt, Getter::UInt}) EXPECT_EQ(evaluate(node, getter), kNotValid);
}
