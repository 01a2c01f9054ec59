#pragma once
// The compile driver: makes the token table, the scanner and the statement
// parser over one input and compiles the whole input in its constructor. The
// result is the node list of the parser's program builder.

#include <istream>
#include <memory>
#include <vector>

#include "Compiler/DebugCallTree.h"
#include "Compiler/IRQProgNodeCollectorParser.h"
#include "Compiler/Scanner.h"
#include "Compiler/TessarIRTokenHelper.h"
#include "Core/QuantumCircuit/QProg.h"

namespace CompilerTessarIR {

class TessarIRCompiler {
public:
    // Compiles `input` to its end; the first error leaves the constructor.
    TessarIRCompiler(std::shared_ptr<std::istream> input, std::shared_ptr<DebugCallTree> callTree);

    // The top-level node list, valid while the driver lives.
    std::vector<Vexil3::QProgNode>& get_nodes() { return parser->get_collector().get_nodes(); }

private:
    // Destroyed in reverse: the call tree, the parser, the scanner, the table.
    std::shared_ptr<TessarIRTokenHelper> tokenHelper;
    std::shared_ptr<CompilerParser::Scanner> scanner;
    std::shared_ptr<IRQProgNodeCollectorParser> parser;
    std::shared_ptr<DebugCallTree> callTree;
};

}  // namespace CompilerTessarIR
