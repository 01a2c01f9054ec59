// The general statement grammar in the TessarIR parser: blocks read TessarIR
// statements, which go straight to the program builder, and the keywords of
// the general grammar are never found in TessarIR text.

#include <functional>
#include <memory>
#include <string>

#include "CompilerTestSupport.h"
#include "Compiler/IRQProgNodeCollectorParser.h"
#include "Compiler/TessarIRTokenHelper.h"

using namespace CompilerParser;
using CompilerTessarIR::IRQProgNodeCollectorParser;
using compiler_test::compiler_error;
using Kind = Token::Kind;

namespace {

// A TessarIR parser over `text` with its window primed: the first token is current.
std::unique_ptr<IRQProgNodeCollectorParser> tessarir_parser(const std::string& text) {
    const CompilerTessarIR::TessarIRTokenHelper helper;
    auto parser = std::make_unique<IRQProgNodeCollectorParser>(compiler_harness::make_scanner(text, helper.kindNames),
                                                               helper.kindNames, std::make_shared<DebugCallTree>("test"));
    while (parser->current().kind == Kind::None) parser->scan();
    return parser;
}

std::vector<Vexil3::GateType> gate_types(IRQProgNodeCollectorParser& parser) {
    std::vector<Vexil3::GateType> types;
    for (const Vexil3::QProgNode& node : parser.get_collector().get_nodes())
        types.push_back(std::get<Vexil3::QGate>(node).gate_type());
    return types;
}

}  // namespace

TEST(CompilerGeneralStatementTessarIRTest, BracedBlockFeedsTheProgramBuilder) {
    auto parser = tessarir_parser("QINIT 2\n{ H q[0]\n CNOT q[0], q[1] }");
    parser->parseStatement();  // QINIT 2
    const StatementList entries = parser->parseBlockOrStatement();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0]);
    EXPECT_FALSE(entries[1]);
    EXPECT_EQ(gate_types(*parser), (std::vector<Vexil3::GateType>{Vexil3::H, Vexil3::CNOT}));
    EXPECT_TRUE(parser->atEnd());
}

TEST(CompilerGeneralStatementTessarIRTest, UnbracedBlockIsOneStatement) {
    auto parser = tessarir_parser("QINIT 2\nX q[1]\nH q[0]");
    parser->parseStatement();
    EXPECT_EQ(parser->parseBlockOrStatement().size(), 1u);
    EXPECT_EQ(gate_types(*parser), std::vector<Vexil3::GateType>{Vexil3::X});
}

// A closing keyword of TessarIR inside braces is read by no statement: the
// block ends there, with the "}" it lacks.
TEST(CompilerGeneralStatementTessarIRTest, ClosingKeywordInsideBracesExpectsTheBrace) {
    auto parser = tessarir_parser("QINIT 2\n{ H q[0]\n  ENDDAGGER }");
    parser->parseStatement();
    const auto [error, stderrText] = compiler_error([&] { parser->parseBlockOrStatement(); });
    EXPECT_EQ(error.message, "Expected '}', got 'ENDDAGGER'.\nExpected(int) '57', got(int) '176'.");
    EXPECT_EQ(error.debugInfo->line, 3u);
    EXPECT_EQ(error.debugInfo->column, 3u);
}

TEST(CompilerGeneralStatementTessarIRTest, GeneralKeywordsAreNotFoundInTessarIRText) {
    const std::vector<std::function<void(IRQProgNodeCollectorParser&)>> operations = {
        [](IRQProgNodeCollectorParser& p) { p.parseGateDefinition(); },
        [](IRQProgNodeCollectorParser& p) { p.parseIfStatement(); },
        [](IRQProgNodeCollectorParser& p) { p.parseResetStatement(); },
        [](IRQProgNodeCollectorParser& p) { p.parseMeasureStatement(); },
    };
    for (const auto& operation : operations) {
        auto parser = tessarir_parser("RESET q[0]");
        testing::internal::CaptureStdout();
        EXPECT_THROW(operation(*parser), std::runtime_error);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(parser->current().kind, Kind::KwRESET);  // stopped at the first step
    }
    auto parser = tessarir_parser("RESET q[0]");
    EXPECT_FALSE(parser->parseQuantumStatement());
    EXPECT_EQ(parser->current().kind, Kind::KwRESET);
}
