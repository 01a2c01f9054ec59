#pragma once
// The library's error report: one line on standard error naming the source
// file, line and function, then a std::runtime_error carrying the message.

#include <string>

namespace Vexil3 {

// Base name of a source path: the text after the last '/', else after the
// last '\\', else the whole path.
std::string source_file_name(const char* path);

// Writes "<file> <line> <function> <message>" to standard error, flushed.
void write_error_line(const char* file, int line, const char* function, const std::string& message);

[[noreturn]] void report_error(const char* file, int line, const char* function, const std::string& message);

}  // namespace Vexil3

#define VEXIL3_REPORT_ERROR(function, message) \
    ::Vexil3::report_error(__FILE__, __LINE__, function, message)
