#pragma once
// A parser over TessarIR text for the expression grammar and the
// identifier-list rule; it has no program or statement step of its own. Shared by the unit tests
// and the fuzz targets.

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Compiler/Parser.h"
#include "Compiler/TessarIRScanner.h"
#include "Compiler/TessarIRTokenHelper.h"

namespace compiler_harness {

using CompilerParser::Token;

inline std::shared_ptr<CompilerTessarIR::TessarIRScanner> make_scanner(const std::string& text,
                                                                        const Token::KindNamesPtr& kindNames) {
    return std::make_shared<CompilerTessarIR::TessarIRScanner>(std::make_shared<std::istringstream>(text), kindNames,
                                                               std::make_shared<DebugCallTree>("test"));
}

// Every token of `text`, the final end-of-input token included.
inline std::vector<Token> scan_all(const std::string& text) {
    const CompilerTessarIR::TessarIRTokenHelper helper;
    const auto scanner = make_scanner(text, helper.kindNames);
    std::vector<Token> tokens;
    do {
        tokens.push_back(scanner->next());
    } while (tokens.back().kind != Token::Kind::EndOfFile);
    return tokens;
}

class ExpressionParser : public CompilerParser::Parser {
public:
    // A parser over `text` with its window primed: the first token is current.
    explicit ExpressionParser(const std::string& text)
        : Parser(CompilerTessarIR::TessarIRTokenHelper().kindNames, std::make_shared<DebugCallTree>("test")) {
        push_context(make_scanner(text, kindNames));
        while (current().kind == Token::Kind::None) scan();
    }

    using StatementPtr = CompilerParser::StatementPtr;
    using StatementList = CompilerParser::StatementList;

    StatementList parseProgram() override { refuse(); }
    StatementPtr parseStatement() override { refuse(); }
    void parseInclude() override { refuse(); }
    std::shared_ptr<CompilerParser::IdentifierList> parseIdentifierList() override { return identifierList(); }

    // Access for tests that drive the context stack directly.
    std::deque<Context>& contextStack() { return contexts; }
    std::shared_ptr<CompilerParser::DebugInfo>& includes() { return includeChain; }

private:
    [[noreturn]] static void refuse() { throw std::logic_error("statements are not parsed here"); }
};

}  // namespace compiler_harness
