/*
 * Tests the scanner on its own. A table of inputs is scanned with scan_all, and each is compared
 * both with the describe_all text of its tokens and with what it reports on standard error.
 * Recoverable problems are reported and scanning goes on, while numbers out of range throw a
 * positioned CompilerError. Further tests check token start and end positions, the negative and
 * value fields of literals, string scanning, repeated end of input and float reading under a
 * comma-decimal locale.
 */
#include <clocale>
#include <locale>

#include "CompilerTestSupport.h"

using namespace compiler_test;

namespace {

struct ScanCase {
    std::string input;
    std::string tokens;  // describe_all of every token
    std::string errors;  // standard error
};

// A NUL inside a string literal would end a C string when converted, so the byte is built with the
// count constructor and joined with +.
std::string nul_char() { return std::string(1, '\0'); }

// Points the table pins down: "0x" alone reads as 0, and an upper-case X or B is a base prefix
// while "0O17" splits into 0 and a name. A minus directly before a digit joins the literal, even
// in "1-2", whereas a spaced minus is its own token. A hexadecimal float or negative still yields
// a token after its report. Unknown bytes are reported as signed values, so 0xff shows as -1, and
// each yields a token of its own.
const std::vector<ScanCase> kScanCases{
    {"QINIT 2", "129 116:2 62", ""},
    {"h q[0];", "113:h 131 54 116:0 55 61 62", ""},
    {"0x1F 0XfF 0b101 0B11 0o17 1_000 0x", "116:31 116:255 116:5 116:3 116:15 116:1000 116:0 62", ""},
    {"0O17", "116:0 113:O17 62", ""},
    {"-3 - 3 1-2", "116:-3 69 116:3 116:1 116:-2 62", ""},
    // The widest literals: 2^64 - 1 (its 64 bits read as signed) and -2^63.
    {"18446744073709551615 -9223372036854775808 0xFFFFFFFFFFFFFFFF 000000000000000000000000001",
     "116:-1 116:-9223372036854775808 116:-1 116:1 62", ""},
    {".5 5. 2e3 1e-2 2.5E+1 1e-400 -.25 -0.0", "117:0.5 117:5 117:2000 117:0.01 117:25 117:0 69 117:0.25 117:-0 62", ""},
    {"0x1.8", "117:1.8 62", "Error at line 1, column 4: Float literals are only allowed in base 10\n"},
    {"0x.", "117:0 62",
     "Error at line 1, column 3: Float literals are only allowed in base 10\n"
     "Error at line 1, column 4: Unable to parse float literal\n"},
    {"0x-5", "116:-5 62", "Error at line 1, column 3: Negative numbers are only allowed in base 10\n"},
    {"a->b **= ** *= * << <<= <= < >> >>= >= > -= -> ++ += && &= & || |= | == = != ! %= % /= / ^= ^ ~= ~",
     "113:a 66 113:b 95 71 86 70 100 92 97 96 101 93 99 98 85 66 68 84 77 88 76 75 89 74 82 65 83 81 94 73 87 72 91 "
     "78 90 80 62",
     ""},
    {"[]{}():;.,@", "54 55 56 57 58 59 60 61 63 64 79 62", ""},
    {"#a", "0 62", "Error at line 1, column 1: Unknown character '35'\n"},
    {"\xff", "0 62", "Error at line 1, column 1: Unknown character '-1'\n"},
    {"\xef\xbb\xbf" "1", "0 0 62",
     "Error at line 1, column 1: Unknown character '-17'\nError at line 1, column 3: Unknown character '-65'\n"},
    // A NUL byte starts no token; inside a comment or a string it is text.
    {"1" + nul_char() + "2", "116:1 0 62", "Error at line 1, column 2: Unknown character '0'\n"},
    {nul_char() + "x 3", "0 116:3 62", "Error at line 1, column 1: Unknown character '0'\n"},
    {"// a" + nul_char() + "b\n/*" + nul_char() + "*/ 7 'c" + nul_char() + "d'",
     "116:7 115:c" + nul_char() + "d 62", ""},
    {"/* open", "62",
     "Error at line 1, column 8: Expected '42', got '" + nul_char() + "'\nError at line 1, column 8: Expected '47', got '" +
         nul_char() + "'\n"},
    {"/* a */ 1 /**/ 2", "116:1 116:2 62", ""},
    {"\"abc", "115:abc 62", "Error at line 1, column 5: Expected '34', got '" + nul_char() + "'\n"},
    {"'a b' \"x\ny\"", "115:a b 115:x\ny 62", ""},
    {"// q i 0 1", "124:// q i 0 1 62", ""},
    {"// this is a comment\n7", "116:7 62", ""},
    {"// o 3\n", "125:// o 3 62", ""},
    {"// do 5 shots", "125:// do 5 shots 62", ""},
    {"//i1\n// i x\n1 / 2", "116:1 72 116:2 62", ""},
};

}  // namespace

TEST(CompilerScannerTest, TokensAndReports) {
    for (const ScanCase& c : kScanCases) {
        // Standard error is captured once per input, so each report is compared with the case that
        // caused it, and << c.input names that case on failure.
        testing::internal::CaptureStderr();
        const std::string tokens = describe_all(scan_all(c.input));
        EXPECT_EQ(tokens, c.tokens) << c.input;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.errors) << c.input;
    }
}

TEST(CompilerScannerTest, Positions) {
    // Ten tokens: QINIT, 2, X, q, [, 0, ], ;, H and the end of input.
    const std::vector<Token> tokens = scan_all("QINIT 2\nX q[0];\n  H");
    ASSERT_EQ(tokens.size(), 10u);
    auto span = [](const Token& t) {
        return std::vector<std::uint64_t>{t.startLine, t.startColumn, t.endLine, t.endColumn};
    };
    EXPECT_EQ(span(tokens[0]), (std::vector<std::uint64_t>{1, 1, 1, 6}));
    EXPECT_EQ(span(tokens[1]), (std::vector<std::uint64_t>{1, 7, 2, 0}));
    EXPECT_EQ(span(tokens[2]), (std::vector<std::uint64_t>{2, 1, 2, 2}));
    EXPECT_EQ(span(tokens[7]), (std::vector<std::uint64_t>{2, 7, 3, 0}));
    EXPECT_EQ(span(tokens[8]), (std::vector<std::uint64_t>{3, 3, 3, 4}));
    // The end of input starts and ends where "H" ends.
    EXPECT_EQ(span(tokens[9]), (std::vector<std::uint64_t>{3, 4, 3, 4}));
}

// A token's end is the position after its last character, also when the scan
// looked past the end of the input; the end of input starts there as well.
TEST(CompilerScannerTest, LastTokenEndsAfterItsLastCharacter) {
    // Every expected column is the input length plus one: "0x1F" has four characters, so its last
    // token ends at column 5 and the end of input starts there.
    const std::vector<std::pair<std::string, std::uint64_t>> cases{
        {"=", 2}, {">>", 3}, {"x ^", 4}, {"0", 2}, {"x", 2}, {"**=", 4}, {"0x1F", 5}, {"(-7", 4},
    };
    for (const auto& [text, column] : cases) {
        const std::vector<Token> tokens = scan_all(text);
        ASSERT_GE(tokens.size(), 2u) << text;
        // The token before the end of input is the last real one.
        const Token& last = tokens[tokens.size() - 2];
        const Token& end = tokens.back();
        EXPECT_EQ(std::vector<std::uint64_t>({last.endLine, last.endColumn, end.startLine, end.startColumn}),
                  std::vector<std::uint64_t>({1, column, 1, column}))
            << text;
    }
}

TEST(CompilerScannerTest, LiteralFlags) {
    const std::vector<Token> tokens = scan_all("-3 3 -2.5 0x10 0xFFFFFFFFFFFFFFFF");
    // Only the integer literal sets negative. The float -2.5 carries its sign in floatValue, keeps
    // intValue at 0 and leaves negative false, and integers also fill floatValue.
    EXPECT_TRUE(tokens[0].negative);
    EXPECT_EQ(tokens[0].floatValue, -3.0);
    EXPECT_FALSE(tokens[1].negative);
    EXPECT_FALSE(tokens[2].negative);
    EXPECT_EQ(tokens[2].floatValue, -2.5);
    EXPECT_EQ(tokens[2].intValue, 0);
    EXPECT_EQ(tokens[2].endColumn, tokens[2].startColumn);  // a float's end stays at its start
    EXPECT_EQ(tokens[3].floatValue, 16.0);
    EXPECT_EQ(tokens[4].intValue, -1);  // the 64 bits of 2^64 - 1
    EXPECT_EQ(tokens[4].floatValue, 18446744073709551615.0);
}

TEST(CompilerScannerTest, StringWithoutQuoteIsReported) {
    const CompilerTessarIR::TessarIRTokenHelper helper;
    // The scanner is built directly with the helper's kind names so that consumeString can be
    // called without going through a parser.
    const auto scanner = compiler_harness::make_scanner("abc", helper.kindNames);
    testing::internal::CaptureStderr();
    // Input that does not open with a quote yields a token of kind None and a report, and the
    // scanner position stays where it was.
    EXPECT_EQ(scanner->consumeString().kind, Kind::None);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error at line 1, column 1: expected `\"` or `'`\n");
    EXPECT_EQ(scanner->next().text, "abc");  // nothing consumed
}

TEST(CompilerScannerTest, EndOfInputRepeats) {
    const CompilerTessarIR::TessarIRTokenHelper helper;
    const auto scanner = compiler_harness::make_scanner("x", helper.kindNames);
    EXPECT_EQ(scanner->next().kind, Kind::Identifier);
    // After the input runs out, every further next() returns the end-of-file kind again.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(scanner->next().kind, Kind::EndOfFile);
}

TEST(CompilerScannerTest, NumberOutOfRangeIsAPositionedError) {
    const std::vector<std::string> texts{
        "1e999", "  -1e999", "1" + std::string(400, '0') + ".0",
        // Integers beyond 64 bits: from 2^64 up, and below -2^63.
        "18446744073709551616", "0x10000000000000000", "0b1" + std::string(64, '0'), "0o2" + std::string(21, '0'),
        "  -9223372036854775809", "99999999999999999999", std::string(300000, '9'),
    };
    for (const std::string& text : texts) {
        testing::internal::CaptureStderr();
        try {
            scan_all("\n" + text);
            FAIL() << text;
        } catch (const CompilerParser::CompilerError& e) {
            // The error stands at the literal's first non-blank character: "  -1e999" has its
            // minus at column 3.
            const std::uint64_t column = text.find_first_not_of(' ') + 1;
            EXPECT_EQ(e.message, "number out of range");
            EXPECT_EQ(e.debugInfo->line, 2u);
            EXPECT_EQ(e.debugInfo->column, column);
            EXPECT_EQ(std::string(e.what()), "Error at line 2, column " + std::to_string(column) + ": number out of range");
        }
        // Besides throwing, the scanner writes the same positioned report to standard error.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Error at line 2, column " + std::to_string(text.find_first_not_of(' ') + 1) +
                      ": number out of range\n");
    }
    // Underflow is not an error: a 1 after 400 zeros and 1e-999999999999 both read as 0.
    EXPECT_EQ(describe_all(scan_all("0." + std::string(400, '0') + "1 1e-999999999999")), "117:0 117:0 62");
}

// Float literals read the same under a locale whose decimal mark is a comma.
TEST(CompilerScannerTest, FloatsIgnoreCommaDecimalLocale) {
    // The full C locale name is saved so it can be restored at the end. Candidates are then tried
    // for LC_NUMERIC until one is installed, and the test is skipped when none is.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* chosen = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"})
        if (std::setlocale(LC_NUMERIC, name)) {
            chosen = name;
            break;
        }
    if (!chosen) GTEST_SKIP() << "no comma-decimal locale installed";
    // Setting the named global C++ locale also sets the C locale, and the ASSERT below confirms
    // that the decimal mark really is a comma.
    const std::locale savedGlobal = std::locale::global(std::locale(chosen));
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    // Under the comma locale, "2,5" still splits into 2, a comma token and 5, so a comma never
    // acts as a decimal mark.
    const std::vector<Token> tokens = scan_all("0.5 1e-3 2,5");
    const CompilerTessarIR::TessarIRTokenHelper helper;
    // toString is called before the locale is restored, so the formatting of the float is checked
    // under the comma locale as well.
    const std::string text = tokens[0].toString(helper.kindNames);
    // The C++ global locale is restored first, because restoring it also resets the C locale.
    // setlocale then puts back the full saved C locale.
    std::locale::global(savedGlobal);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(describe_all(tokens), "117:0.5 117:0.001 116:2 64 116:5 62");
    EXPECT_EQ(text, "FloatLiteral (0.5)");
}
