#pragma once
// The gate-equivalence library of basis translation: rules that rewrite one
// gate of a source kind into gates of a target set, and the depth-first
// search that finds, for each gate kind of a circuit, a chain of rules ending
// in a basis of gate kinds.

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Core/QuantumCircuit/GateType.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Vexil3 {

using GateKindSet = std::unordered_set<GateType>;

// The XOR of the members' values; the empty set hashes to 0.
struct Hasher {
    std::uint64_t operator()(const GateKindSet& kinds) const;
};

// Equal sizes and every member of the first in the second.
struct LibraryNodeEqual {
    bool operator()(const GateKindSet& a, const GateKindSet& b) const;
};

using RuleFunction = std::function<std::vector<QGate>(const QGate&)>;
using EquivalenceRule = std::pair<GateKindSet, RuleFunction>;  // target set, function
using TranslationStep = std::function<std::vector<QGate>(const std::vector<QGate>&)>;
using TranslationChains = std::unordered_map<GateType, std::vector<TranslationStep>>;
using InProgressMarks = std::unordered_map<GateKindSet, bool, Hasher, LibraryNodeEqual>;
using SearchPath = std::vector<std::pair<GateType, RuleFunction>>;
using RuleRanking = std::multimap<size_t, EquivalenceRule, std::greater<size_t>>;

class EquivalenceLibrary {
public:
    using RuleMap = std::unordered_map<GateKindSet, std::vector<EquivalenceRule>, Hasher, LibraryNodeEqual>;

    EquivalenceLibrary();

    // Appends a rule under the key {source}; nothing is checked.
    void add_equivalence(GateType source, GateKindSet targets, RuleFunction function);

    // A fresh library holding the 60 standard rules in registration order.
    static EquivalenceLibrary get_std_library();

    // For every kind of `types` that is not in `basis`, the ordered steps that
    // rewrite a one-gate list of that kind into basis kinds; basic kinds get
    // no entry. Fails with "Cannot convert to the current basic gates", or
    // with "gate type<NAME> cannot convert to the current basic gates" for a
    // kind without rules.
    TranslationChains basic_search(GateKindSet types, std::vector<GateType> basis) const;

    // The rules stored under {source} in registration order, or null.
    const std::vector<EquivalenceRule>* rules_of(GateType source) const;

    const RuleMap& rules() const { return m_rules; }

private:
    RuleMap m_rules;
};

// Whether every kind of `current` can be made basic; appends the chosen rules
// to `path` (a rule before the rules that rewrite its output).
bool dfs(const EquivalenceLibrary& library, const GateKindSet& current, const GateKindSet& basis,
         InProgressMarks& marks, SearchPath& path);

// The rules ranked by score: 100 for each basic CNOT, CZ or CP target, 1 for
// any other basic target; equal scores keep registration order.
RuleRanking calculate_score(const std::vector<EquivalenceRule>& rules, const GateKindSet& basis);

// One step of a chain: rewrites every gate of `kind` in a list by the rule,
// copying the others.
struct basic_search_step {
    GateType kind;
    RuleFunction rule;

    std::vector<QGate> operator()(const std::vector<QGate>& gates) const;
    // The same on a list the caller gives up: its other gates are moved.
    std::vector<QGate> operator()(std::vector<QGate>&& gates) const;
};

// The gate passed through its kind's steps (a kind without steps passes
// unchanged); the rules ignore the dagger flag, so for a daggered gate every
// result is daggered in turn and the list reversed.
std::vector<QGate> apply_chain(const TranslationChains& chains, const QGate& gate);

// One step applied to a list the caller gives up (moved through a search step).
std::vector<QGate> run_step(const TranslationStep& step, std::vector<QGate>&& gates);

// The steps of a kind, or null when the kind has none (the table is not changed).
const std::vector<TranslationStep>* chain_of(const TranslationChains& chains, GateType kind);

}  // namespace Vexil3
