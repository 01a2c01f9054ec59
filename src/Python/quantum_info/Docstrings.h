#pragma once
// Docstrings in the module's one frame: a line break, "@brief " and the
// brief text, each further line after a line break, then a closing tail.

#include <initializer_list>
#include <string>
#include <string_view>

namespace quantum_info_python {

inline constexpr std::string_view kMemberTail = "\n            ";   // methods and constructors
inline constexpr std::string_view kFunctionTail = "\n        ";   // module functions

inline std::string doc(std::string_view brief, std::initializer_list<std::string_view> lines = {},
                       std::string_view tail = kMemberTail) {
    std::string text = "\n@brief ";
    text += brief;
    for (std::string_view line : lines) {
        text += '\n';
        text += line;
    }
    text += tail;
    return text;
}

}  // namespace quantum_info_python
