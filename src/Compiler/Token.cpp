/*
 * Renders tokens as text for messages: the kind's name comes from a shared kind-name map, and
 * names, annotations and literals append their value in parentheses.
 */
#include "Compiler/Token.h"

#include <iostream>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace CompilerParser {

std::string Token::kindToString(Kind kind, KindNamesPtr kindNames) {
    // A null map or a kind absent from it ends in std::runtime_error carrying the kind's number.
    if (kindNames) {
        const auto it = kindNames->find(kind);
        if (it != kindNames->end()) return it->second;
    }
    std::cout << "int(Kind::FloatLiteral):" << kind_number(Kind::FloatLiteral) << "\n";
    throw std::runtime_error(
        "Error: CompilerParser::Token::kindToString | The kind is without string. The kind's enum val is " +
        std::to_string(kind_number(kind)));
}

std::string Token::toString(KindNamesPtr kindNames) const {
    std::string result = kindToString(kind, std::move(kindNames));
    switch (kind) {
        case Kind::Identifier:
        case Kind::InputAnnotation:
        case Kind::OutputAnnotation:
            return result + " (" + text + ")";
        case Kind::StringLiteral:
            return result + " (\"" + text + "\")";
        case Kind::IntegerLiteral:
            return result + " (" + std::to_string(intValue) + ")";
        case Kind::FloatLiteral: {
            std::ostringstream value;
            // The classic locale keeps '.' as the decimal point; the default precision of six
            // significant digits prints 1234567.0 as "1.23457e+06".
            value.imbue(std::locale::classic());
            value << floatValue;
            return result + " (" + value.str() + ")";
        }
        default:
            return result;
    }
}

}  // namespace CompilerParser
