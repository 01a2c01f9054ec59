#pragma once
// Branch deciders of dynamic circuits: given the classical value of a
// program's condition, each answers the branch to take next, or -1.

#include <cstdint>
#include <unordered_map>
#include <variant>
#include <vector>

#include "Core/QuantumCircuit/QMeasure.h"

namespace Vexil3 {

class ConditionCheckerBase {
public:
    // The key of the default (else) branch.
    static constexpr std::uint64_t kDefaultBranch = 2147483647;

    // Base rule: while decisions remain, a known value uses one and answers its branch.
    virtual std::int32_t next_branch(std::uint64_t value);
    virtual void reset() = 0;

    std::vector<CBit> operands;
    std::unordered_map<std::uint64_t, std::int32_t> branches;
    std::int32_t counter = 1;
    std::int32_t type_code = 0;

protected:
    ~ConditionCheckerBase() = default;
    // Uses one decision, then answers the value's branch, else the default branch, else -1.
    std::int32_t decide_once(std::uint64_t value);
};

class QIfChecker final : public ConditionCheckerBase {
public:
    std::int32_t next_branch(std::uint64_t value) override { return decide_once(value); }
    void reset() override { counter = 1; }
};

class QWhileChecker final : public ConditionCheckerBase {
public:
    QWhileChecker() { counter = 0; }
    std::int32_t next_branch(std::uint64_t value) override;
    void reset() override { counter = 0; }
};

class QSwitchChecker final : public ConditionCheckerBase {
public:
    std::int32_t next_branch(std::uint64_t value) override { return decide_once(value); }
    void reset() override { counter = 1; }
};

class QForChecker final : public ConditionCheckerBase {
public:
    explicit QForChecker(std::int32_t loop_count = 0) : loop_count(loop_count) { counter = loop_count; }
    std::int32_t next_branch(std::uint64_t value) override;
    void reset() override { counter = loop_count; }

    std::int32_t loop_count;
};

// Holds exactly one checker; a program starts with a fresh if-checker.
class ConditionChecker {
public:
    using Alternative = std::variant<QIfChecker, QWhileChecker, QSwitchChecker, QForChecker>;

    ConditionChecker() = default;
    explicit ConditionChecker(Alternative checker) : m_checker(std::move(checker)) {}

    std::int32_t next_branch(std::uint64_t value);
    void reset();
    std::int32_t get_type() const;
    std::vector<CBit> get_operand() const;

    Alternative m_checker;
};

}  // namespace Vexil3
