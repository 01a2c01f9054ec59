// A program compiled from TessarIR text or from a TessarIR file.

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "Compiler/TessarIRCompiler.h"
#include "Core/QuantumCircuit/NameGenerator.h"
#include "Core/QuantumCircuit/QProg.h"

namespace Vexil3 {

QProg::QProg(const std::string& text, bool is_file)
    : quantum_register(0, "", {}), name(NameGenerator::generate_name("QProg")) {
    const auto call_tree = std::make_shared<DebugCallTree>("Vexil3::Compiler::construct qprog from ir");
    // A file that cannot be opened reads as empty text.
    std::shared_ptr<std::istream> input;
    if (is_file)
        input = std::make_shared<std::ifstream>(text);
    else
        input = std::make_shared<std::istringstream>(text);
    {
        CompilerTessarIR::TessarIRCompiler compiler(input, call_tree);
        from_qprog_nodes(compiler.get_nodes());
    }
    if (operation_list.empty()) throw std::runtime_error("Constructed a empty QProg object.\n");
}

}  // namespace Vexil3
