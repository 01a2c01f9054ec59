// Fuzz target: the TessarIR scanner run to the end of its input, every token
// named in its text form.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "Compiler/TessarIRScanner.h"
#include "Compiler/TessarIRTokenHelper.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::silence_library_output();
    using CompilerParser::Token;
    try {
        const CompilerTessarIR::TessarIRTokenHelper helper;
        CompilerTessarIR::TessarIRScanner scanner(
            std::make_shared<std::istringstream>(std::string(reinterpret_cast<const char*>(data), size)),
            helper.kindNames, std::make_shared<DebugCallTree>("fuzz"));
        for (;;) {
            const Token token = scanner.next();
            try {
                (void)token.toString(helper.kindNames);
            } catch (const std::exception&) {
                // Annotation kinds have no display text.
            }
            if (token.kind == Token::Kind::EndOfFile) break;
        }
    } catch (const std::exception&) {
        // A number out of range.
    }
    return 0;
}
