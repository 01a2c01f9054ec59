#pragma once
// The TessarIR scanner: the keyword table and the token dispatch of the
// circuit language.

#include "Compiler/Scanner.h"

namespace CompilerTessarIR {

class TessarIRScanner : public CompilerParser::Scanner {
public:
    TessarIRScanner(std::shared_ptr<std::istream> input, CompilerParser::Token::KindNamesPtr kindNames,
                    std::shared_ptr<DebugCallTree> callTree);

    CompilerParser::Token next() override;

    // Fills the keyword table with its 67 rows.
    void prepare_scanner_class();

private:
    CompilerParser::Token::KindNamesPtr irKindNames;
    std::shared_ptr<DebugCallTree> irCallTree;
};

}  // namespace CompilerTessarIR
