#pragma once
// The bound on the parser's recursion: every rule that can recur (an
// expression level, a block) holds a guard while it runs, so that no input
// nests deeper than the parser's limit.

#include <string>

#include "Compiler/Parser.h"

namespace CompilerParser {

inline const std::string kTooDeep = "nesting deeper than 256 levels";

// Counts one level of the grammar's recursion for as long as it lives.
class Parser::NestingGuard {
public:
    explicit NestingGuard(Parser& parser) : parser(parser) {
        if (parser.nesting >= kMaxExpressionDepth) parser.error(parser.current(), kTooDeep);
        ++parser.nesting;
    }
    ~NestingGuard() { --parser.nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    Parser& parser;
};

}  // namespace CompilerParser
