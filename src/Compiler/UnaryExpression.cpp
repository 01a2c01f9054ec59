/*
 * Evaluates a unary expression in four views of its value: floating point, boolean, signed and
 * unsigned integer. Bitwise not, logical not and negation work directly on the matching view of
 * the operand, while the other operators are <cmath> functions chosen through function_of and
 * applied to the operand's value in the view asked for.
 */
#include <cmath>

#include "Compiler/Expression.h"
#include "ExpressionArithmetic.h"

namespace CompilerParser {

namespace {

using Op = UnaryExpression::Operator;
using Function = double (*)(double);

// The function of a function operator; null for every other operator.
Function function_of(Op op) {
    switch (op) {
        // Captureless lambdas convert to plain function pointers, which is what Function holds.
        case Op::Sin: return [](double x) { return std::sin(x); };
        case Op::Cos: return [](double x) { return std::cos(x); };
        case Op::Tan: return [](double x) { return std::tan(x); };
        case Op::Exp: return [](double x) { return std::exp(x); };
        case Op::Log: return [](double x) { return std::log(x); };
        case Op::Sqrt: return [](double x) { return std::sqrt(x); };
        default: return nullptr;
    }
}

Function checked_function(Op op) {
    if (Function f = function_of(op)) return f;
    Arithmetic::not_valid();
}

}  // namespace

double UnaryExpression::getFP() const {
    switch (op) {
        // Bitwise not is taken on the signed view: an operand of 5 gives -6.0.
        case Op::BitwiseNot: return static_cast<double>(~operand->getSInt());
        case Op::LogicalNot: return operand->getBool() ? 0.0 : 1.0;
        case Op::Negate: return 0.0 - operand->getFP();
        default: return checked_function(op)(operand->getFP());
    }
}

bool UnaryExpression::getBool() const {
    if (op == Op::LogicalNot) return !operand->getBool();
    // Other operators are true when their floating value is nonzero, so Sin of 0 is false.
    return getFP() != 0.0;
}

std::int64_t UnaryExpression::getSInt() const {
    switch (op) {
        case Op::BitwiseNot: return ~operand->getSInt();
        case Op::LogicalNot: return operand->getBool() ? 0 : 1;
        case Op::Negate: return Arithmetic::wrapping_negate(operand->getSInt());
        default: {
            const Function f = checked_function(op);
            // The operand's integer is converted to double for the function, and the result comes
            // back through saturate_signed.
            return Arithmetic::saturate_signed(f(static_cast<double>(operand->getSInt())));
        }
    }
}

std::uint64_t UnaryExpression::getUInt() const {
    switch (op) {
        case Op::BitwiseNot: return ~operand->getUInt();
        case Op::LogicalNot: return operand->getBool() ? 0 : 1;
        // Unsigned negation wraps: an operand of 1 gives 2^64 - 1.
        case Op::Negate: return 0 - operand->getUInt();
        default: {
            const Function f = checked_function(op);
            return Arithmetic::saturate_unsigned(f(static_cast<double>(operand->getUInt())));
        }
    }
}

}  // namespace CompilerParser
