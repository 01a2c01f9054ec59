/*
 * Formats a compiler error as one line carrying its line and column, writes such lines to standard
 * error, and gives CompilerError a what-text built from its message and, when present, the
 * position in its debug info.
 */
#include "Compiler/CompilerError.h"

#include <iostream>

namespace CompilerParser {

std::string errorText(std::uint64_t line, std::uint64_t column, const std::string& message) {
    return "Error at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

void writeErrorLine(std::uint64_t line, std::uint64_t column, const std::string& message) {
    std::cerr << errorText(line, column, message) << "\n";
}

CompilerError::CompilerError(std::string message, std::shared_ptr<DebugInfo> debugInfo)
    : message(std::move(message)), debugInfo(std::move(debugInfo)) {
    whatText = this->debugInfo ? errorText(this->debugInfo->line, this->debugInfo->column, this->message)
                               : this->message;
}

}  // namespace CompilerParser
