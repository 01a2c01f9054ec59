#pragma once
// Statement nodes of the general statement grammar, and the visitor through
// which a statement dispatches on its kind. Nodes are made by std::make_shared
// and owned by shared pointers; `accept` hands the visitor a shared pointer to
// the node itself, so it throws std::bad_weak_ptr on a node owned otherwise.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Compiler/CompilerError.h"
#include "Compiler/DeclarationExpression.h"
#include "Compiler/Expression.h"
#include "Compiler/GateModifier.h"
#include "Compiler/Token.h"

namespace CompilerParser {

class StatementVisitor;

class Statement {
public:
    explicit Statement(std::shared_ptr<DebugInfo> debugInfo) : debugInfo(std::move(debugInfo)) {}
    virtual ~Statement() = default;
    virtual void accept(StatementVisitor& visitor) = 0;

    // Where the statement begins.
    std::shared_ptr<DebugInfo> debugInfo;
};

// The statements that act on qubits.
class QuantumStatement : public Statement {
public:
    using Statement::Statement;
};

using StatementPtr = std::shared_ptr<Statement>;
using StatementList = std::vector<StatementPtr>;
using QuantumStatementPtr = std::shared_ptr<QuantumStatement>;

class VersionDeclaration : public Statement, public std::enable_shared_from_this<VersionDeclaration> {
public:
    VersionDeclaration(double version, std::shared_ptr<DebugInfo> debugInfo)
        : Statement(std::move(debugInfo)), version(version) {}
    ~VersionDeclaration() override;
    void accept(StatementVisitor& visitor) override;

    double version;
};

// The assignment-operator code of `kind`: "=" 0, "+=" 1, "-=" 2, "*=" 3, "/=" 4,
// "&=" 5, "|=" 6, "~=" 7, "^=" 8, "<<=" 9, ">>=" 10, "%=" 11, "**=" 12;
// none for any other kind.
std::optional<std::int32_t> assignment_operator_code(Token::Kind kind);

// `target[index] op value`; a measurement "measure q -> c" is one with op 0.
class AssignmentStatement : public Statement, public std::enable_shared_from_this<AssignmentStatement> {
public:
    AssignmentStatement(std::int32_t op, std::shared_ptr<IdentifierExpression> target, ExpressionPtr index,
                        DeclarationExpressionPtr value, std::shared_ptr<DebugInfo> debugInfo)
        : Statement(std::move(debugInfo)),
          op(op),
          target(std::move(target)),
          index(std::move(index)),
          value(std::move(value)) {}
    ~AssignmentStatement() override;
    void accept(StatementVisitor& visitor) override;

    std::int32_t op;
    std::shared_ptr<IdentifierExpression> target;
    ExpressionPtr index;  // empty when the target has none
    DeclarationExpressionPtr value;
};

class ResetStatement : public QuantumStatement, public std::enable_shared_from_this<ResetStatement> {
public:
    ResetStatement(GateOperandPtr operand, std::shared_ptr<DebugInfo> debugInfo)
        : QuantumStatement(std::move(debugInfo)), operand(std::move(operand)) {}
    ~ResetStatement() override;
    void accept(StatementVisitor& visitor) override;

    GateOperandPtr operand;
};

class BarrierStatement : public QuantumStatement, public std::enable_shared_from_this<BarrierStatement> {
public:
    BarrierStatement(std::vector<GateOperandPtr> operands, std::shared_ptr<DebugInfo> debugInfo)
        : QuantumStatement(std::move(debugInfo)), operands(std::move(operands)) {}
    ~BarrierStatement() override;
    void accept(StatementVisitor& visitor) override;

    std::vector<GateOperandPtr> operands;  // source order, possibly none
};

class GateCallStatement : public QuantumStatement, public std::enable_shared_from_this<GateCallStatement> {
public:
    GateCallStatement(std::string name, std::vector<GateModifierPtr> modifiers, std::vector<ExpressionPtr> arguments,
                      std::vector<GateOperandPtr> operands, std::shared_ptr<DebugInfo> debugInfo)
        : QuantumStatement(std::move(debugInfo)),
          name(std::move(name)),
          modifiers(std::move(modifiers)),
          arguments(std::move(arguments)),
          operands(std::move(operands)) {}
    ~GateCallStatement() override;
    void accept(StatementVisitor& visitor) override;

    std::string name;
    std::vector<GateModifierPtr> modifiers;  // source order
    std::vector<ExpressionPtr> arguments;
    std::vector<GateOperandPtr> operands;
};

// A gate definition with its body, or an opaque declaration without one.
class GateDeclaration : public Statement, public std::enable_shared_from_this<GateDeclaration> {
public:
    GateDeclaration(std::string name, std::shared_ptr<IdentifierList> parameters,
                    std::shared_ptr<IdentifierList> qubits, std::vector<QuantumStatementPtr> body, bool isOpaque,
                    std::shared_ptr<DebugInfo> debugInfo)
        : Statement(std::move(debugInfo)),
          name(std::move(name)),
          parameters(std::move(parameters)),
          qubits(std::move(qubits)),
          body(std::move(body)),
          isOpaque(isOpaque) {}
    ~GateDeclaration() override;
    void accept(StatementVisitor& visitor) override;

    std::string name;
    std::shared_ptr<IdentifierList> parameters;  // never empty: no list gives a list without names
    std::shared_ptr<IdentifierList> qubits;
    std::vector<QuantumStatementPtr> body;
    bool isOpaque;
};

class IfStatement : public Statement, public std::enable_shared_from_this<IfStatement> {
public:
    IfStatement(ExpressionPtr condition, const StatementList& thenBody, const StatementList& elseBody,
                std::shared_ptr<DebugInfo> debugInfo)
        : Statement(std::move(debugInfo)), condition(std::move(condition)), thenBody(thenBody), elseBody(elseBody) {}
    ~IfStatement() override;
    void accept(StatementVisitor& visitor) override;

    ExpressionPtr condition;
    StatementList thenBody;
    StatementList elseBody;  // empty without an else part
};

// One operation per statement kind. The three `reserved` operations are
// called by no node; they do nothing unless overridden.
class StatementVisitor {
public:
    virtual ~StatementVisitor() = default;
    virtual void visit(std::shared_ptr<GateDeclaration> node) = 0;
    virtual void visit(std::shared_ptr<VersionDeclaration> node) = 0;
    virtual void reserved1(std::shared_ptr<Statement> /*node*/) {}
    virtual void reserved2(std::shared_ptr<Statement> /*node*/) {}
    virtual void reserved3(std::shared_ptr<Statement> /*node*/) {}
    virtual void visit(std::shared_ptr<GateCallStatement> node) = 0;
    virtual void visit(std::shared_ptr<AssignmentStatement> node) = 0;
    virtual void visit(std::shared_ptr<BarrierStatement> node) = 0;
    virtual void visit(std::shared_ptr<ResetStatement> node) = 0;
    virtual void visit(std::shared_ptr<IfStatement> node) = 0;
};

}  // namespace CompilerParser
