// Fuzz target: expressions parsed one after another from the input, each
// evaluated with the four getters.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ExpressionParserHarness.h"
#include "FuzzSupport.h"

namespace {

template <typename Getter>
void evaluate(Getter getter) {
    try {
        (void)getter();
    } catch (const std::exception&) {
        // Evaluation errors: division by zero, names, truth values as numbers.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::silence_library_output();
    try {
        compiler_harness::ExpressionParser parser(std::string(reinterpret_cast<const char*>(data), size));
        while (!parser.atEnd()) {
            const CompilerParser::ExpressionPtr node = parser.parseExpression();
            evaluate([&] { return node->getFP(); });
            evaluate([&] { return node->getBool(); });
            evaluate([&] { return node->getSInt(); });
            evaluate([&] { return node->getUInt(); });
            (void)node->getTypeName();
            if (!parser.atEnd()) parser.scan();  // the token that ended the expression
        }
    } catch (const std::exception&) {
        // Syntax errors end the input.
    }
    return 0;
}
