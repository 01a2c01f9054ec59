#pragma once
// A scanner that replays a given token list, then gives end of input for
// ever. Shared by the unit tests and the fuzz targets that parse token streams.

#include <cstddef>
#include <utility>
#include <vector>

#include "Compiler/Scanner.h"

namespace compiler_harness {

class ReplayScanner : public CompilerParser::Scanner {
public:
    using Token = CompilerParser::Token;

    explicit ReplayScanner(std::vector<Token> tokens) : Scanner(nullptr, nullptr, nullptr), tokens(std::move(tokens)) {}

    Token next() override {
        if (position < tokens.size()) return tokens[position++];
        Token end;
        end.kind = Token::Kind::EndOfFile;
        return end;
    }

private:
    std::vector<Token> tokens;
    std::size_t position = 0;
};

}  // namespace compiler_harness
