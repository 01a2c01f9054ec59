/*
 * Gives each statement node visitor double dispatch, where accept calls the visit overload for the
 * node's own type, and maps the assignment operator token kinds to integer codes. accept relies on
 * shared_from_this, so a node must already be owned by a std::shared_ptr when it is visited.
 */
#include "Compiler/Statement.h"

#include <array>
#include <utility>

namespace CompilerParser {

namespace {

using Kind = Token::Kind;

// Codes run in table order from 0 for plain "=" to 12 for "**=".
constexpr std::array<std::pair<Kind, std::int32_t>, 13> kAssignmentCodes{{
    {Kind::Equals, 0},
    {Kind::PlusEqual, 1},
    {Kind::MinusEqual, 2},
    {Kind::AsteriskEqual, 3},
    {Kind::SlashEqual, 4},
    {Kind::AmpersandEqual, 5},
    {Kind::PipeEqual, 6},
    {Kind::TildeEqual, 7},
    {Kind::CaretEqual, 8},
    {Kind::LeftShiftEqual, 9},
    {Kind::RightShiftEqual, 10},
    {Kind::PercentEqual, 11},
    {Kind::DoubleAsteriskEqual, 12},
}};

}  // namespace

// Linear search; any kind that is not an assignment operator, "==" included, yields no code.
std::optional<std::int32_t> assignment_operator_code(Token::Kind kind) {
    for (const auto& [operatorKind, code] : kAssignmentCodes)
        if (operatorKind == kind) return code;
    return std::nullopt;
}

// Each node hands the visitor a shared pointer to itself, released when
// `visit` returns.
VersionDeclaration::~VersionDeclaration() = default;
void VersionDeclaration::accept(StatementVisitor& visitor) { visitor.visit(shared_from_this()); }

AssignmentStatement::~AssignmentStatement() = default;
void AssignmentStatement::accept(StatementVisitor& visitor) { visitor.visit(shared_from_this()); }

ResetStatement::~ResetStatement() = default;
void ResetStatement::accept(StatementVisitor& visitor) { visitor.visit(shared_from_this()); }

BarrierStatement::~BarrierStatement() = default;
void BarrierStatement::accept(StatementVisitor& visitor) { visitor.visit(shared_from_this()); }

GateCallStatement::~GateCallStatement() = default;
void GateCallStatement::accept(StatementVisitor& visitor) { visitor.visit(shared_from_this()); }

GateDeclaration::~GateDeclaration() = default;
void GateDeclaration::accept(StatementVisitor& visitor) { visitor.visit(shared_from_this()); }

IfStatement::~IfStatement() = default;
void IfStatement::accept(StatementVisitor& visitor) { visitor.visit(shared_from_this()); }

}  // namespace CompilerParser
