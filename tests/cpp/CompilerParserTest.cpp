/*
 * Exercises ExpressionParser's token window and its error reporting. expect either consumes a
 * matching token or raises a CompilerError whose positioned message is also written to standard
 * error. Each entry of the context stack holds a scanner and the previous, current and next
 * tokens. When an included input ends, its context is popped and the include chain of DebugInfo
 * moves to the parent. Identifier lists and their refusal to yield values are covered last.
 */
#include "CompilerTestSupport.h"

using namespace compiler_test;
using CompilerParser::CompilerError;

TEST(CompilerParserTest, ExpectReportsTwoLinesWithPosition) {
    // The message has two lines: the kinds by name first, then the same kinds as integers.
    const std::string message = "Expected ';', got 'Integer_Literal'.\nExpected(int) '61', got(int) '116'.";
    ExpressionParser parser("\n    3");
    const auto [error, stderrText] = compiler_error([&] { parser.expect(Kind::Semicolon); });
    EXPECT_EQ(stderrText, "Error at line 2, column 5: " + message + "\n");
    EXPECT_EQ(error.message, message);
    ASSERT_TRUE(error.debugInfo);
    EXPECT_EQ(error.debugInfo->line, 2u);
    EXPECT_EQ(error.debugInfo->column, 5u);
    EXPECT_EQ(error.debugInfo->file, "<input>");
    // With no includes set, the error carries the default file name and no parent. Only what()
    // adds the position prefix; message does not.
    EXPECT_FALSE(error.debugInfo->parent);
    EXPECT_EQ(std::string(error.what()), "Error at line 2, column 5: " + message);
    EXPECT_EQ(parser.current().kind, Kind::IntegerLiteral);  // nothing consumed
}

TEST(CompilerParserTest, ExpectWithNote) {
    ExpressionParser parser("\n    3");
    const auto [error, stderrText] = compiler_error([&] { parser.expect(Kind::Semicolon, "after index"); });
    // The note is appended to the first sentence, before the line of integers.
    EXPECT_EQ(error.message,
              "Expected ';', got 'Integer_Literal'. after index\nExpected(int) '61', got(int) '116'.");
}

TEST(CompilerParserTest, ExpectMatchingTokenMovesOn) {
    ExpressionParser parser("a ; b");
    const Token a = parser.expect(Kind::Identifier);
    EXPECT_EQ(a.text, "a");
    parser.expect(Kind::Semicolon);
    // The active window is the last context on the stack. After consuming "a" and ";", it has
    // moved so that ";" is previous, "b" is current and the end of input is next.
    const auto& context = parser.contextStack().back();
    EXPECT_EQ(context.previousToken.kind, Kind::Semicolon);
    EXPECT_EQ(context.currentToken.text, "b");
    EXPECT_EQ(context.nextToken.kind, Kind::EndOfFile);
}

TEST(CompilerParserTest, ExpectingAKindWithoutTextFailsInTheLookup) {
    ExpressionParser parser("3");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // A kind value the name table cannot render throws std::runtime_error from the lookup before
    // any report is made. Standard error stays empty, and the only output is the line on standard
    // output.
    EXPECT_THROW(parser.expect(static_cast<Kind>(50)), std::runtime_error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "int(Kind::FloatLiteral):117\n");
}

TEST(CompilerParserTest, AtEndStaysAtEnd) {
    ExpressionParser parser("x");
    EXPECT_FALSE(parser.atEnd());
    // A single name leaves the end of input current after one scan, and further scans keep it
    // there.
    for (int i = 0; i < 3; ++i) {
        parser.scan();
        EXPECT_TRUE(parser.atEnd());
    }
}

TEST(CompilerParserTest, WithoutScannerNothingWorks) {
    ExpressionParser parser("x");
    auto expect_no_scanner = [&](const std::string& setting) {
        // Each action sits in its own std::function so that it runs in a separate try block and
        // every one of them is checked to throw.
        for (auto action : std::vector<std::function<void()>>{[&] { parser.scan(); }, [&] { parser.current(); },
                                                              [&] { parser.atEnd(); },
                                                              [&] { parser.expect(Kind::Identifier); }}) {
            try {
                action();
                // Reached only if the action returned instead of throwing.
                ADD_FAILURE() << setting;
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "No scanner available") << setting;
            }
        }
    };
    // Clearing the stack leaves no context at all. Pushing nullptr afterwards gives a context
    // whose scanner is null, and both states must give the same error.
    parser.contextStack().clear();
    expect_no_scanner("no context");
    parser.push_context(nullptr);
    expect_no_scanner("a context without scanner");
}

// Annotation comments are comments to the parser: the window never holds them.
TEST(CompilerParserTest, ScanPassesOverAnnotationComments) {
    // The three comments are annotations, yet the sum is still 1 + 2 = 3 and nothing is left after
    // it.
    ExpressionParser parser("// do 5 shots\n1 // i 0 1\n + // o 2\n 2");
    EXPECT_EQ(parser.parseExpression()->getSInt(), 3);
    EXPECT_TRUE(parser.atEnd());
}

TEST(CompilerParserTest, DebugInfoCarriesFileAndIncludeChain) {
    ExpressionParser parser("x");
    auto outer = std::make_shared<CompilerParser::DebugInfo>();
    outer->line = 7;
    parser.includes() = outer;
    parser.contextStack().back().file = "lib.ir";
    const auto info = parser.makeDebugInfo(parser.current());
    EXPECT_EQ(info->file, "lib.ir");
    EXPECT_EQ(info->parent, outer);
    EXPECT_EQ(info->line, 1u);
    EXPECT_EQ(info->column, 1u);
}

TEST(CompilerParserTest, FinishedIncludedInputIsLeft) {
    ExpressionParser parser("outer");
    auto outer = std::make_shared<CompilerParser::DebugInfo>();
    auto inner = std::make_shared<CompilerParser::DebugInfo>();
    inner->parent = outer;
    parser.includes() = inner;
    // The replay context lies on top of the one reading "outer" and yields a single identifier.
    parser.push_context(std::make_shared<ReplayScanner>(std::vector<Token>{make_token(Kind::Identifier)}));
    EXPECT_FALSE(parser.scan());  // current: the empty start token; next: the name
    EXPECT_FALSE(parser.scan());  // current: the name
    EXPECT_TRUE(parser.scan());   // current: end of the included input, which is left
    EXPECT_EQ(parser.contextStack().size(), 1u);
    // Leaving the included input also replaces includes() with inner's parent, so the chain
    // shrinks together with the stack.
    EXPECT_EQ(parser.includes(), outer);
    EXPECT_EQ(parser.current().text, "outer");
}

TEST(CompilerParserTest, IdentifierList) {
    ExpressionParser parser("alpha, beta ,gamma;");
    // Commas separate names regardless of the spaces around them. Parsing stops at the semicolon
    // and leaves it as the current token.
    const auto list = parser.parseIdentifierList();
    ASSERT_EQ(list->identifiers.size(), 3u);
    EXPECT_EQ(list->identifiers[0]->name, "alpha");
    EXPECT_EQ(list->identifiers[1]->name, "beta");
    EXPECT_EQ(list->identifiers[2]->name, "gamma");
    EXPECT_EQ(parser.current().kind, Kind::Semicolon);
    EXPECT_EQ(list->getTypeName(), "IdentifierList");
}

TEST(CompilerParserTest, IdentifierListRefusesKeywordsAndTrailingComma) {
    // "q" and "c" are scanned as their own kinds, not as identifiers, so they are refused as
    // names. A trailing comma makes the parser meet the end of input where a name must follow.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"q", "Expected 'Identifier', got 'q'.\nExpected(int) '113', got(int) '131'."},
        {"a, c", "Expected 'Identifier', got 'c'.\nExpected(int) '113', got(int) '132'."},
        {"a, b, 1", "Expected 'Identifier', got 'Integer_Literal'.\nExpected(int) '113', got(int) '116'."},
        {"a,", "Expected 'Identifier', got 'EOF'.\nExpected(int) '113', got(int) '62'."},
    };
    for (const auto& [text, message] : cases) {
        ExpressionParser parser(text);
        EXPECT_EQ(compiler_error([&] { parser.parseIdentifierList(); }).first.message, message) << text;
    }
}

TEST(CompilerParserTest, IdentifierListHasNoValue) {
    ExpressionParser parser("a, b");
    const auto list = parser.parseIdentifierList();
    const std::vector<std::pair<std::string, std::function<void()>>> getters{
        {"getFP", [&] { list->getFP(); }},
        {"getBool", [&] { list->getBool(); }},
        {"getSInt", [&] { list->getSInt(); }},
        {"getUInt", [&] { list->getUInt(); }},
    };
    for (const auto& [name, getter] : getters) {
        // Each getter prints a line to standard output before throwing, so the capture is started
        // anew for every getter.
        testing::internal::CaptureStdout();
        try {
            getter();
            ADD_FAILURE() << name;
        } catch (const std::runtime_error& e) {
            // The thrown text and the printed line differ in form: the printed one adds a
            // Statement prefix and ">" separators.
            EXPECT_EQ(std::string(e.what()), "Error: <Pos>:IdentifierList " + name);
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: <Pos>:Statement >IdentifierList > " + name + "\n");
    }
}
