#pragma once
// The display texts of the TessarIR token kinds and the keyword rows derived
// from them.

#include <span>
#include <string_view>
#include <utility>

#include "Compiler/Token.h"

namespace CompilerTessarIR {

using KindText = std::pair<CompilerParser::Token::Kind, std::string_view>;

// Every kind with a display text, 120 rows.
std::span<const KindText> tessarir_kind_texts();

// The keyword table's rows: names matched exactly, each with its kind (67 rows).
std::span<const KindText> tessarir_keywords();

class TessarIRTokenHelper {
public:
    TessarIRTokenHelper();

    CompilerParser::Token::KindNamesPtr kindNames;
};

}  // namespace CompilerTessarIR
