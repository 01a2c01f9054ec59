// Fuzz target: the input compiled as TessarIR text into a program. Every text
// ends in a program or in an error derived from std::exception.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Core/QuantumCircuit/QProg.h"
#include "FuzzSupport.h"

namespace {

// Each all-qubits operand expands to up to 4096 gates; two bytes (",q") make
// one, so the input is cut here to keep a program within a few hundred MB.
constexpr std::size_t kMaxInput = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::silence_library_output();
    const std::string text(reinterpret_cast<const char*>(data), std::min(size, kMaxInput));
    try {
        const Vexil3::QProg program(text, false);
        (void)program.tessarir(17);
    } catch (const std::exception&) {
        // Syntax, index and builder errors, and programs without operations.
    }
    return 0;
}
