/*
 * Tests the token kind table of TessarIRTokenHelper, the text Token gives for each kind, the
 * keyword table as seen through scanning, and the default state of a Token. kindNames maps a kind
 * to its display text, and both Token::kindToString and Token::toString look kinds up in it. A
 * kind with no entry makes kindToString write a line to standard output and then throw. Scanned
 * input is compared through describe_all, which writes each token as its kind number followed by
 * any name or value.
 */
#include <set>

#include "CompilerTestSupport.h"
#include "Compiler/TessarIRTokenHelper.h"

using namespace compiler_test;
using CompilerTessarIR::TessarIRTokenHelper;

namespace {

// Both ends are included, so numbers(54, 101) holds 48 values.
std::set<int> numbers(int first, int last) {
    std::set<int> result;
    for (int n = first; n <= last; ++n) result.insert(n);
    return result;
}

}  // namespace

TEST(CompilerTokenTest, KindTableHoldsExactlyTheKindsWithText) {
    // Kind 0 plus five inclusive ranges: 1 + 48 + 4 + 3 + 60 + 4 = 120, which is the size checked
    // below.
    std::set<int> expected{0};
    for (auto range : {std::pair{54, 101}, {110, 113}, {115, 117}, {126, 185}, {188, 191}})
        expected.merge(numbers(range.first, range.second));
    const TessarIRTokenHelper helper;
    std::set<int> actual;
    // kind_number turns each kind key into its int so it can be compared with the expected set.
    for (const auto& [kind, text] : *helper.kindNames) actual.insert(CompilerParser::kind_number(kind));
    EXPECT_EQ(helper.kindNames->size(), 120u);
    EXPECT_EQ(actual, expected);
}

TEST(CompilerTokenTest, KindTexts) {
    const TessarIRTokenHelper helper;
    const std::vector<std::pair<int, std::string>> cases{
        {0, "None"},   {54, "["},          {62, "EOF"},        {66, "->"},       {95, "**="},
        {101, ">>"},   {110, "\""},        {111, "'"},         {112, "\\"},      {113, "Identifier"},
        {115, "StringLiteral"}, {116, "Integer_Literal"}, {117, "FloatLiteral"}, {126, "tessarir"},
        {128, "PI"},   {150, "RPhi"},      {183, "ENDQWHILE"}, {184, "MEASURE_KEY"}, {185, "RESET"},
        {188, "REALEXP"}, {191, "*/"}};
    for (const auto& [number, text] : cases)
        EXPECT_EQ(Token::kindToString(static_cast<Kind>(number), helper.kindNames), text) << number;
}

TEST(CompilerTokenTest, KindWithoutTextWritesAndThrows) {
    const TessarIRTokenHelper helper;
    // Every number here falls in a gap between the ranges above or just past their ends, so none
    // has a table entry.
    for (int number : {1, 52, 114, 118, 124, 125, 186}) {
        testing::internal::CaptureStdout();
        try {
            Token::kindToString(static_cast<Kind>(number), helper.kindNames);
            FAIL() << number;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Error: CompilerParser::Token::kindToString | The kind is without string. The kind's enum val is " +
                          std::to_string(number));
        }
        // Every failed lookup is expected to write this same line, whatever kind was asked for.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "int(Kind::FloatLiteral):117\n");
    }
}

TEST(CompilerTokenTest, KeywordTableHas67RowsAndItsSpellings) {
    EXPECT_EQ(CompilerTessarIR::tessarir_keywords().size(), 67u);
    // Keywords go by the spellings in the keyword table, not by the kind texts. RPHI and RPhi both
    // give 150, and MEASURE gives 184. MEASURE_KEY and Integer_Literal, the texts of kinds 184 and
    // 116, scan as identifiers, while the words IntegerLiteral and FloatLiteral give literals of
    // value 0. The final 62 is the end token.
    EXPECT_EQ(describe_all(scan_all("RPHI RPhi MEASURE MEASURE_KEY measure h cnot IntegerLiteral FloatLiteral "
                                    "tessarir include PI q c REALEXP Integer_Literal")),
              "150 150 184 113:MEASURE_KEY 113:measure 113:h 113:cnot 116:0 117:0 126 127 128 131 132 188 "
              "113:Integer_Literal 62");
}

TEST(CompilerTokenTest, TextForms) {
    const TessarIRTokenHelper helper;
    // make_token fills both the integer and the floating field from one double, so each literal
    // kind has its value in the field it prints.
    Token integer = make_token(Kind::IntegerLiteral, 5);
    EXPECT_EQ(integer.toString(helper.kindNames), "Integer_Literal (5)");
    Token name = make_token(Kind::Identifier);
    name.text = "h";
    EXPECT_EQ(name.toString(helper.kindNames), "Identifier (h)");
    Token string = make_token(Kind::StringLiteral);
    string.text = "abc";
    EXPECT_EQ(string.toString(helper.kindNames), "StringLiteral (\"abc\")");
    // Floating values print with six significant digits and switch to exponent form for large
    // magnitudes.
    EXPECT_EQ(make_token(Kind::FloatLiteral, 1.0 / 3).toString(helper.kindNames), "FloatLiteral (0.333333)");
    EXPECT_EQ(make_token(Kind::FloatLiteral, 2.5e10).toString(helper.kindNames), "FloatLiteral (2.5e+10)");
    EXPECT_EQ(make_token(Kind::KwPI).toString(helper.kindNames), "PI");
    EXPECT_EQ(make_token(Kind::RParen).toString(helper.kindNames), ")");
}

TEST(CompilerTokenTest, DefaultTokenIsEmpty) {
    const Token token;
    EXPECT_EQ(token.kind, Kind::None);
    EXPECT_EQ(token.startLine + token.startColumn + token.endLine + token.endColumn, 0u);
    EXPECT_EQ(token.intValue, 0);
    EXPECT_EQ(token.floatValue, 0.0);
    EXPECT_FALSE(token.negative);
    EXPECT_TRUE(token.text.empty());
}
