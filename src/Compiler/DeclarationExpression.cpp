/*
 * Gives the measurement and declaration wrapper nodes their values by forwarding to an inner
 * expression. A measurement reads its numbers from the index of its operand and its type name from
 * the operand's identifier. A declaration reads from the expression it holds. Each accessor first
 * checks that the inner node exists and throws the not-valid error if not.
 */
#include "Compiler/DeclarationExpression.h"

#include "ExpressionArithmetic.h"

namespace CompilerParser {

const Expression& MeasureExpression::index() const {
    if (!operand || !operand->index) Arithmetic::not_valid();
    return *operand->index;
}

std::string MeasureExpression::getTypeName() const {
    if (!operand) Arithmetic::not_valid();
    return operand->identifier;
}

double MeasureExpression::getFP() const { return index().getFP(); }
std::int64_t MeasureExpression::getSInt() const { return index().getSInt(); }
std::uint64_t MeasureExpression::getUInt() const { return index().getUInt(); }

const Expression& DeclarationExpression::value() const {
    if (!expression) Arithmetic::not_valid();
    return *expression;
}

double DeclarationExpression::getFP() const { return value().getFP(); }
bool DeclarationExpression::getBool() const { return value().getBool(); }
std::int64_t DeclarationExpression::getSInt() const { return value().getSInt(); }
std::uint64_t DeclarationExpression::getUInt() const { return value().getUInt(); }

}  // namespace CompilerParser
