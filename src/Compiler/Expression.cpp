// Leaves of expression trees: constants, names and name lists.

#include "Compiler/Expression.h"

#include <iostream>
#include <numbers>
#include <stdexcept>

#include "ExpressionArithmetic.h"

namespace CompilerParser {

Constant::Constant(Value value, bool isSigned, bool isFloat, bool isBool)
    : value(value), isSigned(isSigned), isFloat(isFloat), isBool(isBool) {}

// isSigned is taken from the literal's minus sign, so the stored 64 bits are only read as signed
// when a minus was written; a non-negative literal keeps isSigned false even when its bits have
// the top bit set.
std::shared_ptr<Constant> Constant::integer(std::int64_t value, bool negative) {
    return std::make_shared<Constant>(value, negative, false, false);
}

// A float is flagged signed, but every getter tests isFloat first, so that flag is never read for
// floats.
std::shared_ptr<Constant> Constant::floating(double value) { return std::make_shared<Constant>(value, true, true, false); }

std::shared_ptr<Constant> Constant::boolean(bool value) { return std::make_shared<Constant>(value, false, false, true); }

// An integer literal written without a minus sign holds up to 2^64 - 1, so
// its 64 bits are read as unsigned; a negative one reads them as signed.
double Constant::getFP() const {
    if (isFloat) return std::get<double>(value);
    const std::int64_t integer = std::get<std::int64_t>(value);
    return isSigned ? static_cast<double>(integer) : static_cast<double>(Arithmetic::bits(integer));
}

bool Constant::getBool() const {
    if (isBool) return std::get<bool>(value);
    if (isFloat) return std::get<double>(value) != 0.0;
    return std::get<std::int64_t>(value) != 0;
}

// Integers return their stored bits as signed, so an unsigned literal 2^64 - 1 gives -1. Floats
// saturate toward zero, e.g. -2.7 gives -2 and 1e30 gives the int64 maximum.
std::int64_t Constant::getSInt() const {
    if (isFloat) return Arithmetic::saturate_signed(std::get<double>(value));
    return std::get<std::int64_t>(value);
}

// A stored negative integer returns its bits, so -1 gives 2^64 - 1. A negative float gives 0
// through saturation instead.
std::uint64_t Constant::getUInt() const {
    if (isFloat) return Arithmetic::saturate_unsigned(std::get<double>(value));
    return static_cast<std::uint64_t>(std::get<std::int64_t>(value));
}

// The getter is picked by the flags, so the literal 2^64 - 1 gives about 1.8e19 here rather than
// -1.
double Constant::getNumericValue() const {
    if (isFloat) return getFP();
    return isSigned ? static_cast<double>(getSInt()) : static_cast<double>(getUInt());
}

namespace {

// The failure of a node without a value: the lines on standard output, then
// the error "Error: <Pos>:<node> <getter>".
[[noreturn]] void no_value(const std::string& node, const std::string& getter) {
    std::cout << "Error: <Pos>:Statement >" << node << " > " << getter << "\n";
    throw std::runtime_error("Error: <Pos>:" + node + " " + getter);
}

// Prints the offending name before the shared failure, so the trace shows which identifier had no
// value.
[[noreturn]] void unknown_identifier(const std::string& name, const std::string& getter) {
    std::cout << "current identifier:" << name << "\n";
    no_value("IdentifierExpression", getter);
}

}  // namespace

double IdentifierExpression::getFP() const {
    // Only the names pi and PI have a value, and only as a double. Any other name, or pi read as a
    // bool or an integer, fails.
    if (name == "pi" || name == "PI") return std::numbers::pi;
    unknown_identifier(name, "getFP");
}

bool IdentifierExpression::getBool() const { unknown_identifier(name, "getBool"); }
std::int64_t IdentifierExpression::getSInt() const { unknown_identifier(name, "getSInt"); }
std::uint64_t IdentifierExpression::getUInt() const { unknown_identifier(name, "getUInt"); }

// A list of names is never a value: every getter fails and reports the node as IdentifierList.
double IdentifierList::getFP() const { no_value("IdentifierList", "getFP"); }
bool IdentifierList::getBool() const { no_value("IdentifierList", "getBool"); }
std::int64_t IdentifierList::getSInt() const { no_value("IdentifierList", "getSInt"); }
std::uint64_t IdentifierList::getUInt() const { no_value("IdentifierList", "getUInt"); }

}  // namespace CompilerParser
