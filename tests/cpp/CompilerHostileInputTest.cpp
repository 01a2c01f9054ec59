// Inputs built to exhaust the stack, the heap or the patience of the compiler
// end promptly in their errors.

#include "CompilerTestSupport.h"

using namespace compiler_test;
using CompilerParser::CompilerError;

namespace {

// Appends piece to itself times times, so repeat("+1", 3) gives "+1+1+1" and a zero count gives an
// empty string; the single reserve lets the hundred-thousand and million-fold inputs below grow
// without repeated reallocation.
std::string repeat(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// The message of the CompilerError that parsing `text` raises, or "" when it parses.
std::string parse_error(const std::string& text) {
    ExpressionParser parser(text);
    // The parser's error reports go to standard error and are swallowed here. Both exits read the
    // capture back, because googletest allows only one standard-error capturer at a time and the
    // next call would otherwise fail.
    testing::internal::CaptureStderr();
    try {
        parser.parseExpression();
    } catch (const CompilerError& e) {
        testing::internal::GetCapturedStderr();
        return e.message;
    }
    testing::internal::GetCapturedStderr();
    return "";
}

const std::string kTooDeep = "nesting deeper than 256 levels";

}  // namespace

// Each case nests 100000 levels, far past the limit, through a different grammar path: grouping,
// prefix operators with and without spaces, chains of binary operators, and complements of groups.
// The unclosed case shows that the depth error comes before the missing closers are ever reported.
TEST(CompilerHostileInputTest, DeepInputsEndInTheDepthError) {
    const std::size_t n = 100000;
    const std::vector<std::pair<std::string, std::string>> cases{
        {"parentheses", repeat("(", n) + "1" + repeat(")", n)},
        {"prefix minus signs", repeat("-", n) + "1"},
        {"spaced minus signs", repeat("- ", n) + "1"},
        {"sums", "1" + repeat("+1", n - 1)},
        {"powers", "2" + repeat("^2", n - 1)},
        {"comparisons", "1" + repeat("<1", n - 1)},
        {"complements", repeat("~(", n) + "1" + repeat(")", n)},
        {"unclosed parentheses", repeat("(", n)},
    };
    for (const auto& [name, text] : cases) EXPECT_EQ(parse_error(text), kTooDeep) << name;
}

TEST(CompilerHostileInputTest, DepthLimitIsExact) {
    // The outermost expression is one level; each parenthesis adds one.
    EXPECT_EQ(parse_error(repeat("(", 255) + "1" + repeat(")", 255)), "");
    // With 256 parentheses the outermost level plus 256 gives 257 levels, one past the limit.
    EXPECT_EQ(parse_error(repeat("(", 256) + "1" + repeat(")", 256)), kTooDeep);
    // A sum of n terms is a tree n levels deep.
    ExpressionParser sum("1" + repeat(" + 1", 255));
    // 256 terms make 256 levels, the deepest sum accepted, and 256 ones add up to 256.
    EXPECT_EQ(sum.parseExpression()->getSInt(), 256);
    EXPECT_EQ(parse_error("1" + repeat(" + 1", 256)), kTooDeep);
    // The unary boundary is checked on its own: 255 spaced minus signs inside one pair of
    // parentheses pass, and 256 do not.
    EXPECT_EQ(parse_error("(" + repeat("- ", 255) + "1)"), "");
    EXPECT_EQ(parse_error("(" + repeat("- ", 256) + "1)"), kTooDeep);
}

TEST(CompilerHostileInputTest, DepthErrorStandsAtTheOperator) {
    ExpressionParser parser("1" + repeat("+1", 300));
    testing::internal::CaptureStderr();
    try {
        parser.parseExpression();
        FAIL();
    } catch (const CompilerError& e) {
        // In "1+1+1..." the k-th "+" stands at column 2k. The 256th "+" brings in the 257th term,
        // so the error sits at column 2 + 2 * 255 = 512.
        EXPECT_EQ(e.debugInfo->column, 2u + 2 * 255);  // the 256th "+"
    }
    testing::internal::GetCapturedStderr();
}

TEST(CompilerHostileInputTest, LongCommentIsOneToken) {
    const std::string comment = "// i" + repeat(" 1", 500000);
    // Tokens are the annotation, the 7 and the end of input. The annotation's text spans the whole
    // comment however long it is.
    const std::vector<Token> tokens = scan_all(comment + "\n7");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].kind, Kind::InputAnnotation);
    EXPECT_EQ(tokens[0].text.size(), comment.size());
    ExpressionParser parser(comment + "\n7");
    // The parser passes over the annotation and evaluates only the literal.
    EXPECT_EQ(parser.parseExpression()->getSInt(), 7);
}

TEST(CompilerHostileInputTest, ManyCommentLines) {
    const std::vector<Token> tokens = scan_all(repeat("// c\n", 1000000) + "5");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].intValue, 5);
    EXPECT_EQ(tokens[0].startLine, 1000001u);
    EXPECT_EQ(scan_all(repeat("/**/", 250000)).size(), 1u);
}

TEST(CompilerHostileInputTest, LongLiteralsAndNames) {
    testing::internal::CaptureStderr();
    // Lengths: 300000 digits, a space, 300000 underscores, " 0." and 300000 ones, a space and a
    // quote, and 300000 letters come to 1200006 characters. So the unclosed string is reported at
    // column 1200007, just past the input.
    const std::vector<Token> tokens = scan_all(repeat("0", 299999) + "9 " + repeat("_", 300000) + " 0." +
                                               repeat("1", 300000) + " \"" + repeat("s", 300000));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("Error at line 1, column 1200007: Expected '34', got '") + '\0' + "'\n");
    ASSERT_EQ(tokens.size(), 5u);
    // Leading zeros, however many, do not overflow: the digits read as 9.
    EXPECT_EQ(tokens[0].intValue, 9);
    EXPECT_EQ(tokens[1].text.size(), 300000u);
    // "0." followed by 300000 ones reads as 0.111..., which is 1/9 to double precision. The
    // unterminated string still yields a fourth token holding all its letters.
    EXPECT_DOUBLE_EQ(tokens[2].floatValue, 1.0 / 9);
    EXPECT_EQ(tokens[3].text.size(), 300000u);
}
