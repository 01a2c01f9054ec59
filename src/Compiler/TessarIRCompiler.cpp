/*
 * Builds a TessarIR scanner and parser that share one kind-name table and one call tree, and
 * parses the whole program inside the constructor.
 */
#include "Compiler/TessarIRCompiler.h"

#include "Compiler/TessarIRScanner.h"

namespace CompilerTessarIR {

TessarIRCompiler::TessarIRCompiler(std::shared_ptr<std::istream> input, std::shared_ptr<DebugCallTree> callTree) {
    // Set first because the parameter is moved from and the scanner and parser receive the member.
    this->callTree = std::move(callTree);
    tokenHelper = std::make_shared<TessarIRTokenHelper>();
    scanner = std::make_shared<TessarIRScanner>(std::move(input), tokenHelper->kindNames, this->callTree);
    parser = std::make_shared<IRQProgNodeCollectorParser>(scanner, tokenHelper->kindNames, this->callTree);
    parser->parseProgram();
}

}  // namespace CompilerTessarIR
