// Binary nodes. Each getter evaluates the left operand before the right one,
// except that division evaluates and tests its divisor first and the logical
// operators evaluate the right operand only when the left does not decide.

#include <cmath>

#include "Compiler/Expression.h"
#include "ExpressionArithmetic.h"

namespace CompilerParser {

namespace {

using Op = BinaryExpression::Operator;
namespace A = Arithmetic;

// Comparisons take up one contiguous run of the enumeration, from Less to NotEqual, and this range
// test relies on that order.
bool is_comparison(Op op) { return op >= Op::Less && op <= Op::NotEqual; }
// Known operators run from Power to LogicalOr in the enumeration; each getter refuses any operator
// outside that run.
bool is_known(Op op) { return op >= Op::Power && op <= Op::LogicalOr; }

template <typename T>
bool compare(Op op, T l, T r) {
    switch (op) {
        case Op::Less: return l < r;
        case Op::LessEqual: return l <= r;
        case Op::Greater: return l > r;
        case Op::GreaterEqual: return l >= r;
        case Op::Equal: return l == r;
        // NotEqual falls to the default, as does any other operator that reaches this point; the
        // getters reach it only after every non-comparison has been handled.
        default: return l != r;
    }
}

// Bitwise operators, shared by both integer domains.
template <typename T>
T bitwise(Op op, T l, T r) {
    switch (op) {
        case Op::BitwiseAnd: return l & r;
        case Op::BitwiseXor: return l ^ r;
        default: return l | r;
    }
}

bool is_bitwise(Op op) { return op >= Op::BitwiseAnd && op <= Op::BitwiseOr; }

// The floating-point and unsigned divisions pass true and so end the message with a newline; the
// signed division passes false.
[[noreturn]] void divide_by_zero(bool lineBreak) {
    throw std::runtime_error(A::kDivisionByZero + (lineBreak ? "\n" : ""));
}

}  // namespace

double BinaryExpression::getFP() const {
    // In division the divisor is evaluated and tested first, so a zero divisor throws before the
    // left operand is evaluated at all.
    switch (op) {
        case Op::Divide: {
            const double r = right->getFP();
            if (r == 0.0) divide_by_zero(true);
            return left->getFP() / r;
        }
        case Op::Modulo:
        case Op::ShiftLeft:
        case Op::ShiftRight:
        case Op::BitwiseAnd:
        case Op::BitwiseXor:
        case Op::BitwiseOr:
            // Integer-only operators are computed in the signed domain and then converted, so 7 %
            // 3 gives getSInt() = 1 and returns 1.0.
            return static_cast<double>(getSInt());
        case Op::LogicalAnd:
            // The operands are tested through getSInt rather than getBool, and && and || skip the
            // right operand once the left decides.
            return left->getSInt() != 0 && right->getSInt() != 0 ? 1.0 : 0.0;
        case Op::LogicalOr:
            return left->getSInt() != 0 || right->getSInt() != 0 ? 1.0 : 0.0;
        default:
            break;
    }
    // Throws with kNotValid less its final character, where the other getters call not_valid()
    // instead.
    if (!is_known(op)) throw std::runtime_error(A::kNotValid.substr(0, A::kNotValid.size() - 1));
    const double l = left->getFP();
    const double r = right->getFP();
    switch (op) {
        case Op::Power: return std::pow(l, r);
        case Op::Add: return l + r;
        case Op::Subtract: return l - r;
        case Op::Multiply: return l * r;
        // Only comparisons remain at this point; a true result gives 1.0, so 2 < 3 yields 1.0.
        default: return compare(op, l, r) ? 1.0 : 0.0;
    }
}

bool BinaryExpression::getBool() const {
    if (op == Op::LogicalAnd) return left->getBool() && right->getBool();
    if (op == Op::LogicalOr) return left->getBool() || right->getBool();
    // A comparison is decided in floating point and is true when getFP gives a nonzero value.
    if (is_comparison(op)) return getFP() != 0.0;
    // Arithmetic and bitwise operators have no boolean value here.
    A::not_valid();
}

std::int64_t BinaryExpression::getSInt() const {
    switch (op) {
        case Op::Divide: {
            const std::int64_t r = right->getSInt();
            if (r == 0) divide_by_zero(false);
            return A::signed_quotient(left->getSInt(), r);
        }
        // The operands are read as booleans, and the result is 1 or 0.
        case Op::LogicalAnd: return left->getBool() && right->getBool() ? 1 : 0;
        case Op::LogicalOr: return left->getBool() || right->getBool() ? 1 : 0;
        default: break;
    }
    if (!is_known(op)) A::not_valid();
    const std::int64_t l = left->getSInt();
    const std::int64_t r = right->getSInt();
    switch (op) {
        // The power is computed in double, so 2^10 is pow(2.0, 10.0) = 1024.0, and saturate_signed
        // turns the result back into an int64.
        case Op::Power: return A::saturate_signed(std::pow(static_cast<double>(l), static_cast<double>(r)));
        case Op::Add: return A::wrapping_add(l, r);
        case Op::Subtract: return A::wrapping_subtract(l, r);
        case Op::Multiply: return A::wrapping_multiply(l, r);
        case Op::Modulo: return A::signed_remainder(l, r);
        case Op::ShiftLeft: return A::signed_shift_left(l, r);
        case Op::ShiftRight: return A::signed_shift_right(l, r);
        // compare returns a bool, which becomes 1 or 0.
        default: return is_bitwise(op) ? bitwise(op, l, r) : compare(op, l, r);
    }
}

std::uint64_t BinaryExpression::getUInt() const {
    if (op == Op::Divide) {
        const std::uint64_t r = right->getUInt();
        if (r == 0) divide_by_zero(true);
        return left->getUInt() / r;
    }
    // The logical operators have no unsigned value, so they are refused along with unknown
    // operators.
    if (!is_known(op) || op == Op::LogicalAnd || op == Op::LogicalOr) A::not_valid();
    const std::uint64_t l = left->getUInt();
    const std::uint64_t r = right->getUInt();
    switch (op) {
        case Op::Power: return A::saturate_unsigned(std::pow(static_cast<double>(l), static_cast<double>(r)));
        case Op::Add: return l + r;
        // Unsigned arithmetic wraps modulo 2^64 by language rule, so 0 - 1 gives 2^64 - 1.
        case Op::Subtract: return l - r;
        case Op::Multiply: return l * r;
        case Op::Modulo: return A::unsigned_remainder(l, r);
        // Every shift count first passes through shift_count.
        case Op::ShiftLeft: return l << A::shift_count(r);
        case Op::ShiftRight: return l >> A::shift_count(r);
        default: return is_bitwise(op) ? bitwise(op, l, r) : compare(op, l, r);
    }
}

}  // namespace CompilerParser
