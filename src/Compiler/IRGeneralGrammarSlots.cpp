// The slots of the general statement grammar. TessarIR text never reaches
// them: the statement step reads TessarIR alone. Until that grammar is
// offered, calling one is refused rather than answered with an empty result.

#include <stdexcept>
#include <string>

#include "Compiler/IRQProgNodeCollectorParser.h"

namespace CompilerTessarIR {

using namespace CompilerParser;

namespace {

// Marked noreturn so the slot bodies below need no return statement for their pointer results; the
// message names the refused operation after the class prefix.
[[noreturn]] void not_offered(const char* operation) {
    throw std::runtime_error(std::string("IRQProgNodeCollectorParser::") + operation +
                             ": the general statement grammar is not offered for TessarIR text");
}

}  // namespace

// Each slot throws a runtime_error naming itself, e.g. calling parseQuantumStatement reports
// IRQProgNodeCollectorParser::parseQuantumStatement followed by the not-offered text.
StatementPtr IRQProgNodeCollectorParser::parseVersionDeclaration() { not_offered("parseVersionDeclaration"); }
StatementPtr IRQProgNodeCollectorParser::parseQuantumStatement() { not_offered("parseQuantumStatement"); }
StatementPtr IRQProgNodeCollectorParser::parseAssignmentStatement() { not_offered("parseAssignmentStatement"); }
StatementPtr IRQProgNodeCollectorParser::parseMeasureStatement() { not_offered("parseMeasureStatement"); }
StatementPtr IRQProgNodeCollectorParser::parseResetStatement() { not_offered("parseResetStatement"); }
StatementPtr IRQProgNodeCollectorParser::parseBarrierStatement() { not_offered("parseBarrierStatement"); }
// The flag is unnamed because the slot refuses before any use of it.
StatementPtr IRQProgNodeCollectorParser::parseDeclaration(bool) { not_offered("parseDeclaration"); }
StatementPtr IRQProgNodeCollectorParser::parseGateDefinition() { not_offered("parseGateDefinition"); }
StatementPtr IRQProgNodeCollectorParser::parseOpaqueGateDefinition() { not_offered("parseOpaqueGateDefinition"); }
StatementPtr IRQProgNodeCollectorParser::parseGateCallStatement() { not_offered("parseGateCallStatement"); }
std::shared_ptr<GateModifier> IRQProgNodeCollectorParser::parseGateModifier() { not_offered("parseGateModifier"); }
std::shared_ptr<GateOperand> IRQProgNodeCollectorParser::parseGateOperand() { not_offered("parseGateOperand"); }
std::shared_ptr<DeclarationExpression> IRQProgNodeCollectorParser::parseDeclarationExpression() {
    not_offered("parseDeclarationExpression");
}
ExpressionPtr IRQProgNodeCollectorParser::parseMeasureExpression() { not_offered("parseMeasureExpression"); }
// The one slot that answers: it returns the base parser's identifierList result instead of
// refusing.
std::shared_ptr<IdentifierList> IRQProgNodeCollectorParser::parseIdentifierList() { return identifierList(); }
ExpressionPtr IRQProgNodeCollectorParser::parseTypeDesignator() { not_offered("parseTypeDesignator"); }
StatementPtr IRQProgNodeCollectorParser::parseIfStatement() { not_offered("parseIfStatement"); }
// TessarIR blocks are read by parse_body and its callers, which never come through this slot.
StatementList IRQProgNodeCollectorParser::parseBlockOrStatement() { not_offered("parseBlockOrStatement"); }

}  // namespace CompilerTessarIR
