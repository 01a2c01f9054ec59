#pragma once
// The pieces of a gate call in the syntax tree: the modifiers written before
// the gate name ("inv @", "pow(2) @", "ctrl(1) @") and the operands after it.

#include <memory>
#include <string>

#include "Compiler/Expression.h"

namespace CompilerParser {

class GateModifier : public std::enable_shared_from_this<GateModifier> {
public:
    virtual ~GateModifier() = default;
};

class InvGateModifier : public GateModifier, public std::enable_shared_from_this<InvGateModifier> {};

class PowGateModifier : public GateModifier, public std::enable_shared_from_this<PowGateModifier> {
public:
    explicit PowGateModifier(ExpressionPtr exponent) : exponent(std::move(exponent)) {}

    ExpressionPtr exponent;
};

class CtrlGateModifier : public GateModifier, public std::enable_shared_from_this<CtrlGateModifier> {
public:
    CtrlGateModifier(bool fromKind44, ExpressionPtr argument) : fromKind44(fromKind44), argument(std::move(argument)) {}

    // Which of the two control keywords (kinds 44 and 45) was written.
    bool fromKind44;
    // Empty when no parenthesised expression follows the keyword.
    ExpressionPtr argument;
};

// A qubit operand: a name, optionally with one index ("q" or "q[2]").
struct GateOperand {
    std::string identifier;
    ExpressionPtr index;  // empty without "["
};

using GateModifierPtr = std::shared_ptr<GateModifier>;
using GateOperandPtr = std::shared_ptr<GateOperand>;

}  // namespace CompilerParser
