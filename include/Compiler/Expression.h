#pragma once
// Expression nodes. A node is evaluated in the domain its caller picks:
// `getSInt` computes with signed 64-bit integers all the way down, `getUInt`
// with unsigned ones, `getFP` with doubles and `getBool` with truth values;
// literals convert at the leaves. Integer arithmetic wraps modulo 2^64 and
// conversions from doubles saturate.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace CompilerParser {

class Expression {
public:
    virtual ~Expression() = default;
    virtual std::string getTypeName() const = 0;
    virtual double getFP() const = 0;
    virtual bool getBool() const = 0;
    virtual std::int64_t getSInt() const = 0;
    virtual std::uint64_t getUInt() const = 0;
};

using ExpressionPtr = std::shared_ptr<Expression>;

class Constant : public Expression {
public:
    using Value = std::variant<std::int64_t, double, bool>;

    Constant(Value value, bool isSigned, bool isFloat, bool isBool);
    static std::shared_ptr<Constant> integer(std::int64_t value, bool negative);
    static std::shared_ptr<Constant> floating(double value);
    static std::shared_ptr<Constant> boolean(bool value);

    std::string getTypeName() const override { return "Constant"; }
    double getFP() const override;
    bool getBool() const override;
    std::int64_t getSInt() const override;
    std::uint64_t getUInt() const override;
    virtual double getNumericValue() const;

    Value value;
    bool isSigned;
    bool isFloat;
    bool isBool;
};

class UnaryExpression : public Expression, public std::enable_shared_from_this<UnaryExpression> {
public:
    enum class Operator : std::int32_t { BitwiseNot = 0, LogicalNot = 1, Negate = 2, Sin = 4, Cos, Tan, Exp, Log, Sqrt };

    UnaryExpression(Operator op, ExpressionPtr operand) : operand(std::move(operand)), op(op) {}

    std::string getTypeName() const override { return "UnaryExpr"; }
    double getFP() const override;
    bool getBool() const override;
    std::int64_t getSInt() const override;
    std::uint64_t getUInt() const override;

    ExpressionPtr operand;
    Operator op;
};

class BinaryExpression : public Expression, public std::enable_shared_from_this<BinaryExpression> {
public:
    enum class Operator : std::int32_t {
        Power = 0, Add, Subtract, Multiply, Divide, Modulo, ShiftLeft, ShiftRight,
        Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual,
        BitwiseAnd, BitwiseXor, BitwiseOr, LogicalAnd, LogicalOr,
    };

    BinaryExpression(Operator op, ExpressionPtr left, ExpressionPtr right)
        : op(op), left(std::move(left)), right(std::move(right)) {}

    std::string getTypeName() const override { return "BinaryExpr"; }
    double getFP() const override;
    bool getBool() const override;
    std::int64_t getSInt() const override;
    std::uint64_t getUInt() const override;

    Operator op;
    ExpressionPtr left;
    ExpressionPtr right;
};

// A name. Only "pi" and "PI" have a value, π under `getFP`; every other use
// writes two lines to standard output and throws std::runtime_error.
class IdentifierExpression : public Expression, public std::enable_shared_from_this<IdentifierExpression> {
public:
    explicit IdentifierExpression(std::string name) : name(std::move(name)) {}

    std::string getTypeName() const override { return "IdentifierExpr (" + name + ")"; }
    double getFP() const override;
    bool getBool() const override;
    std::int64_t getSInt() const override;
    std::uint64_t getUInt() const override;

    std::string name;
};

// Names in source order; it has no value under any getter.
class IdentifierList : public Expression, public std::enable_shared_from_this<IdentifierList> {
public:
    explicit IdentifierList(std::vector<std::shared_ptr<IdentifierExpression>> identifiers)
        : identifiers(std::move(identifiers)) {}

    std::string getTypeName() const override { return "IdentifierList"; }
    double getFP() const override;
    bool getBool() const override;
    std::int64_t getSInt() const override;
    std::uint64_t getUInt() const override;

    std::vector<std::shared_ptr<IdentifierExpression>> identifiers;
};

}  // namespace CompilerParser
