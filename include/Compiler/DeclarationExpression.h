#pragma once
// The value of an assignment: an expression, or the measurement of an operand.

#include <cstdint>
#include <memory>
#include <string>

#include "Compiler/Expression.h"
#include "Compiler/GateModifier.h"

namespace CompilerParser {

// "measure q[i]" as an expression. Its numbers are those of the operand's
// index; an operand without index (or no operand) has none, and the numeric
// getters then throw the not-valid error. It is never true.
class MeasureExpression : public Expression, public std::enable_shared_from_this<MeasureExpression> {
public:
    explicit MeasureExpression(GateOperandPtr operand) : operand(std::move(operand)) {}

    // The operand's name.
    std::string getTypeName() const override;
    double getFP() const override;
    bool getBool() const override { return false; }
    std::int64_t getSInt() const override;
    std::uint64_t getUInt() const override;

    GateOperandPtr operand;

private:
    const Expression& index() const;
};

// The right-hand side of an assignment. Not itself an expression node: each
// getter forwards to `expression` (the not-valid error when it is empty).
class DeclarationExpression {
public:
    explicit DeclarationExpression(ExpressionPtr expression) : expression(std::move(expression)) {}

    virtual double getFP() const;
    virtual bool getBool() const;
    virtual std::int64_t getSInt() const;
    virtual std::uint64_t getUInt() const;
    virtual ~DeclarationExpression() = default;

    ExpressionPtr expression;

private:
    const Expression& value() const;
};

using DeclarationExpressionPtr = std::shared_ptr<DeclarationExpression>;

}  // namespace CompilerParser
