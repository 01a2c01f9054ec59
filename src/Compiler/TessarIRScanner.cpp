/*
 * Specializes the generic scanner for TessarIR: the constructor adds the language's keyword
 * spellings to the inherited keyword map, and next picks a consume method from the current
 * character.
 */
#include "Compiler/TessarIRScanner.h"

#include "CharClass.h"
#include "Compiler/TessarIRTokenHelper.h"

namespace CompilerTessarIR {

using CompilerParser::Token;
namespace CharClass = CompilerParser::CharClass;

TessarIRScanner::TessarIRScanner(std::shared_ptr<std::istream> input, Token::KindNamesPtr kindNames,
                                 std::shared_ptr<DebugCallTree> callTree)
    : Scanner(std::move(input), kindNames, callTree), irKindNames(kindNames), irCallTree(callTree) {
    prepare_scanner_class();
}

void TessarIRScanner::prepare_scanner_class() {
    for (const auto& [kind, name] : tessarir_keywords()) keywords[std::string(name)] = kind;
}

Token TessarIRScanner::next() {
    if (std::optional<Token> annotation = consumeWhitespaceAndComments()) return *annotation;
    if (CharClass::starts_name(ch)) return consumeName();
    if (CharClass::is_digit(ch)) return consumeNumberLiteral();
    // A '-' or '.' followed by a digit starts a number, so "x-1" scans as the name x and the
    // literal -1.
    if ((ch == '.' || ch == '-') && CharClass::is_digit(peek())) return consumeNumberLiteral();
    if (CharClass::is_quote(ch)) return consumeString();
    return consumeSpecialChars();
}

}  // namespace CompilerTessarIR
