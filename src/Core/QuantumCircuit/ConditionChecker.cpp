/*
 * ConditionChecker holds one of several checkers in a variant and forwards each call to it with
 * std::visit. next_branch maps a classical value to a branch index, where -1 means no branch
 * applies. A counter limits how many times a branch is taken, and reset restores the checker's
 * state.
 */
#include "Core/QuantumCircuit/ConditionChecker.h"

namespace Vexil3 {

std::int32_t ConditionCheckerBase::next_branch(std::uint64_t value) {
    // An exhausted counter gives -1; a value with no branch also gives -1 and leaves the counter
    // as it was.
    if (counter == 0) return -1;
    const auto found = branches.find(value);
    if (found == branches.end()) return -1;
    --counter;
    return found->second;
}

std::int32_t ConditionCheckerBase::decide_once(std::uint64_t value) {
    if (counter == 0) return -1;
    // The counter is spent even when neither the value nor kDefaultBranch has a branch.
    --counter;
    if (const auto found = branches.find(value); found != branches.end()) return found->second;
    if (const auto fallback = branches.find(kDefaultBranch); fallback != branches.end()) return fallback->second;
    return -1;
}

std::int32_t QWhileChecker::next_branch(std::uint64_t value) {
    // The counter is not consulted, so the loop runs for as long as the value keeps matching.
    const auto found = branches.find(value);
    return found == branches.end() ? -1 : found->second;
}

// The value is ignored; branch 0 is returned until the counter reaches zero.
std::int32_t QForChecker::next_branch(std::uint64_t) {
    if (counter == 0) return -1;
    --counter;
    return 0;
}

std::int32_t ConditionChecker::next_branch(std::uint64_t value) {
    return std::visit([value](auto& checker) { return checker.next_branch(value); }, m_checker);
}

void ConditionChecker::reset() {
    std::visit([](auto& checker) { checker.reset(); }, m_checker);
}

std::int32_t ConditionChecker::get_type() const {
    return std::visit([](const auto& checker) { return checker.type_code; }, m_checker);
}

std::vector<CBit> ConditionChecker::get_operand() const {
    return std::visit([](const auto& checker) { return checker.operands; }, m_checker);
}

}  // namespace Vexil3
