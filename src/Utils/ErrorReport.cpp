/*
 * Writes "file line function message" to stderr and flushes it, with the file reduced to its last
 * path component; report_error writes that line, then throws runtime_error carrying the message
 * alone.
 */
#include "Utils/ErrorReport.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>

namespace Vexil3 {

// Tries '/' before '\\': "a/b\\c.cpp" yields "b\\c.cpp".
std::string source_file_name(const char* path) {
    if (const char* slash = std::strrchr(path, '/')) return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\')) return backslash + 1;
    return path;
}

void write_error_line(const char* file, int line, const char* function, const std::string& message) {
    const std::string text = fmt::format("{} {} {} {}\n", source_file_name(file), line, function, message);
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

void report_error(const char* file, int line, const char* function, const std::string& message) {
    write_error_line(file, line, function, message);
    throw std::runtime_error(message);
}

}  // namespace Vexil3
