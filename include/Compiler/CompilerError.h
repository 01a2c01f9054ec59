#pragma once
// Source positions and the exception of syntax errors.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace CompilerParser {

struct DebugInfo {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    std::string file = "<input>";
    // Where the current input was entered from; empty for the top-level input.
    std::shared_ptr<DebugInfo> parent;
};

class CompilerError : public std::exception {
public:
    CompilerError(std::string message, std::shared_ptr<DebugInfo> debugInfo);

    // "Error at line L, column C: " followed by the message.
    const char* what() const noexcept override { return whatText.c_str(); }

    std::string message;
    std::shared_ptr<DebugInfo> debugInfo;

private:
    std::string whatText;
};

// "Error at line L, column C: <message>": the text of every error the scanner
// and the parser report.
std::string errorText(std::uint64_t line, std::uint64_t column, const std::string& message);

// That text and a line break on standard error.
void writeErrorLine(std::uint64_t line, std::uint64_t column, const std::string& message);

}  // namespace CompilerParser
