// A program as TessarIR text: its flattened operations, one gate or
// measurement after another, each gate inside its own blocks.

#include <iostream>
#include <type_traits>

#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/TessarIRText.h"

namespace Vexil3 {

namespace {

// The language has no Kraus operation: it is written as a comment.
std::string karus_line() {
    std::cerr << "Warrning: \n"
              << "\t<Code Pos> QProg\n"
              << "\t<Note> The QProg Node is Karus, it will not be show\n";
    return "// Karus\n";
}

}  // namespace

std::string QProg::ir_str(size_t& max_qubit, size_t& max_cbit, std::uint32_t precision) const {
    std::string text;
    for (const QProgOp& operation : flatten_operations()) {
        text += std::visit(
            [&](const auto& op) -> std::string {
                using T = std::decay_t<decltype(op)>;
                if constexpr (std::is_same_v<T, Karus>)
                    return karus_line();
                else if constexpr (std::is_same_v<T, QMeasure>)
                    return op.ir_str(max_qubit, max_cbit);
                else if constexpr (std::is_same_v<T, QProg>)
                    return op.ir_str(max_qubit, max_cbit, precision);
                else
                    return op.ir_str(max_qubit, precision);
            },
            operation);
    }
    return text;
}

std::string QProg::tessarir(std::uint32_t precision) const {
    size_t max_qubit = 0;
    size_t max_cbit = 0;
    const std::string body = ir_str(max_qubit, max_cbit, precision);
    return ir_header(max_qubit, max_cbit) + body;
}

}  // namespace Vexil3
