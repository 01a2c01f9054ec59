#pragma once
// A parser of the general statement grammar over a replayed token stream.
// Its statement step picks the rule by the statement's first token (and, for
// a name, the one after it: an index or an assignment operator makes an
// assignment, anything else a gate call); a token that begins no statement
// gives an empty statement and is left unread. Shared by the unit tests and
// the fuzz targets.

#include <memory>
#include <stdexcept>
#include <vector>

#include "Compiler/Parser.h"
#include "Compiler/TessarIRTokenHelper.h"
#include "ReplayScanner.h"

namespace compiler_harness {

// The TessarIR token table, made once: nothing changes it.
inline CompilerParser::Token::KindNamesPtr tessarir_kind_names() {
    static const CompilerParser::Token::KindNamesPtr names = CompilerTessarIR::TessarIRTokenHelper().kindNames;
    return names;
}

class StatementParser : public CompilerParser::Parser {
public:
    using Token = CompilerParser::Token;
    using Kind = Token::Kind;
    using StatementPtr = CompilerParser::StatementPtr;
    using StatementList = CompilerParser::StatementList;

    // A parser over `tokens` with its window primed: the first token is current.
    explicit StatementParser(std::vector<Token> tokens) : Parser(tessarir_kind_names(), std::make_shared<DebugCallTree>("test")) {
        push_context(std::make_shared<ReplayScanner>(std::move(tokens)));
        while (current().kind == Kind::None && !atEnd()) scan();
    }

    StatementList parseProgram() override { throw std::logic_error("programs are not parsed here"); }

    StatementPtr parseStatement() override {
        switch (current().kind) {
            case Kind::Version: return parseVersionDeclaration();
            case Kind::Gate: return parseGateDefinition();
            case Kind::Opaque: return parseOpaqueGateDefinition();
            case Kind::If: return parseIfStatement();
            case Kind::Measure: return parseMeasureStatement();
            case Kind::KwInclude: parseInclude(); return {};
            case Kind::Identifier:
                if (begins_assignment(contexts.back().nextToken.kind)) return parseAssignmentStatement();
                return parseQuantumStatement();
            default: return parseQuantumStatement();
        }
    }

    // include "name" ";"
    void parseInclude() override {
        expect(Kind::KwInclude);
        expect(Kind::StringLiteral);
        expect(Kind::Semicolon);
    }

    std::shared_ptr<CompilerParser::IdentifierList> parseIdentifierList() override { return identifierList(); }

private:
    static bool begins_assignment(Kind next) {
        return next == Kind::LBracket || CompilerParser::assignment_operator_code(next).has_value();
    }
};

}  // namespace compiler_harness
