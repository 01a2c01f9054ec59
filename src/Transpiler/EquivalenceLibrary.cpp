// The equivalence library and its depth-first search for translation chains.

#include "Transpiler/EquivalenceLibrary.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>

namespace Vexil3 {

namespace {

using RuleFunctionPointer = std::vector<QGate> (*)(const QGate&);

// Two functions are the same rule when they hold the same function.
bool same_rule(const RuleFunction& a, const RuleFunction& b) {
    // Only plain function pointers compare equal. A RuleFunction holding any other callable never
    // matches, not even itself, so such repeats survive without_repeats.
    const auto* first = a.target<RuleFunctionPointer>();
    const auto* second = b.target<RuleFunctionPointer>();
    return first != nullptr && second != nullptr && *first == *second;
}

bool is_basic(const GateKindSet& basis, GateType kind) { return basis.count(kind) != 0; }

// The path with repeated (kind, rule) entries removed, keeping the last copy
// of each: a later copy runs after the steps that may create its kind again.
SearchPath without_repeats(const SearchPath& path) {
    std::vector<bool> dropped(path.size(), false);
    // Walking from the end, each surviving entry marks every earlier equal copy. For example, [A
    // r1, B r2, A r1] becomes [B r2, A r1].
    for (size_t i = path.size(); i-- > 1;) {
        if (dropped[i]) continue;
        for (size_t j = 0; j < i; ++j)
            if (path[j].first == path[i].first && same_rule(path[j].second, path[i].second)) dropped[j] = true;
    }
    SearchPath kept;
    for (size_t i = 0; i < path.size(); ++i)
        if (!dropped[i]) kept.push_back(path[i]);
    return kept;
}

// Example: a rule giving {CNOT, H} scores 101 against a basis holding both kinds, and 1 against a
// basis holding only H.
size_t target_weight(GateType kind) { return kind == CNOT || kind == CZ || kind == CP ? 100 : 1; }

}  // namespace

std::uint64_t Hasher::operator()(const GateKindSet& kinds) const {
    std::uint64_t hash = 0;
    // XOR does not depend on iteration order, so sets that are equal under LibraryNodeEqual hash
    // alike.
    for (const GateType kind : kinds) hash ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(kind));
    return hash;
}

bool LibraryNodeEqual::operator()(const GateKindSet& a, const GateKindSet& b) const {
    return a.size() == b.size() && std::all_of(a.begin(), a.end(), [&](GateType kind) { return b.count(kind) != 0; });
}

EquivalenceLibrary::EquivalenceLibrary() { m_rules.max_load_factor(1.0f); }

void EquivalenceLibrary::add_equivalence(GateType source, GateKindSet targets, RuleFunction function) {
    // Rules are stored under the one-kind set {source}, the same key form that rules_of looks up.
    m_rules[GateKindSet{source}].emplace_back(std::move(targets), std::move(function));
}

const std::vector<EquivalenceRule>* EquivalenceLibrary::rules_of(GateType source) const {
    const auto found = m_rules.find(GateKindSet{source});
    return found == m_rules.end() ? nullptr : &found->second;
}

RuleRanking calculate_score(const std::vector<EquivalenceRule>& rules, const GateKindSet& basis) {
    RuleRanking ranking;
    for (const EquivalenceRule& rule : rules) {
        size_t score = 0;
        for (const GateType target : rule.first)
            if (is_basic(basis, target)) score += target_weight(target);
        ranking.emplace(score, rule);  // after the equal scores already there
    }
    return ranking;
}

// Searches for rule chains that turn every non-basic kind in `current` into basic kinds. `marks`
// flags the sets on the current recursion path, so a rule leading back to one of them is skipped
// and cycles end. Each flag is cleared on return, so other branches may use that set again.
bool dfs(const EquivalenceLibrary& library, const GateKindSet& current, const GateKindSet& basis,
         InProgressMarks& marks, SearchPath& path) {
    marks[current] = true;
    const bool all_basic =
        std::all_of(current.begin(), current.end(), [&](GateType kind) { return is_basic(basis, kind); });
    if (all_basic) {
        marks[current] = false;
        return true;
    }
    bool result = true;
    for (const GateType kind : current) {
        if (is_basic(basis, kind)) continue;
        const std::vector<EquivalenceRule>* rules = library.rules_of(kind);
        // A non-basic kind with no rules at all throws instead of returning false.
        if (rules == nullptr)
            throw std::runtime_error("gate type" + gate_type_to_name.at(kind) +
                                     " cannot convert to the current basic gates");
        const size_t entry_length = path.size();
        bool ok = false;
        for (const auto& [score, rule] : calculate_score(*rules, basis)) {
            const auto mark = marks.find(rule.first);
            if (mark != marks.end() && mark->second) continue;
            // The step for `kind` is pushed before the steps found for the rule's targets, so
            // applying the path in order rewrites a gate before its products.
            path.emplace_back(kind, rule.second);
            if (dfs(library, rule.first, basis, marks, path)) {
                ok = true;
                break;
            }
            path.resize(entry_length);
        }
        // One kind failing makes the result false, but the loop still goes on to the remaining
        // kinds.
        result = result && ok;
    }
    marks[current] = false;
    return result;
}

// Each requested kind gets its own search with fresh marks. A kind already in the basis yields an
// empty path, so no chain entry is made and apply_chain leaves those gates unchanged.
TranslationChains EquivalenceLibrary::basic_search(GateKindSet types, std::vector<GateType> basis) const {
    const GateKindSet basis_set(basis.begin(), basis.end());
    TranslationChains chains;
    for (const GateType kind : types) {
        InProgressMarks marks;
        SearchPath path;
        if (!dfs(*this, GateKindSet{kind}, basis_set, marks, path))
            throw std::runtime_error("Cannot convert to the current basic gates");
        for (auto& [step_kind, function] : without_repeats(path))
            chains[kind].push_back(basic_search_step{step_kind, std::move(function)});
    }
    return chains;
}

namespace {

// Each gate of `kind` replaced by the rule's gates, the others copied from a
// const list or moved from a list the caller gave up.
template <typename Gates>
std::vector<QGate> rewrite(Gates& gates, GateType kind, const RuleFunction& rule) {
    std::vector<QGate> output;
    output.reserve(gates.size());
    for (auto& gate : gates) {
        if (gate.gate_type() != kind) {
            if constexpr (std::is_const_v<Gates>) output.push_back(gate);
            else output.push_back(std::move(gate));
            continue;
        }
        std::vector<QGate> replaced = rule(gate);
        output.insert(output.end(), std::make_move_iterator(replaced.begin()), std::make_move_iterator(replaced.end()));
    }
    return output;
}

}  // namespace

std::vector<QGate> basic_search_step::operator()(const std::vector<QGate>& gates) const {
    return rewrite(gates, kind, rule);
}

std::vector<QGate> basic_search_step::operator()(std::vector<QGate>&& gates) const {
    return rewrite(gates, kind, rule);
}

std::vector<QGate> run_step(const TranslationStep& step, std::vector<QGate>&& gates) {
    // A basic_search_step receives the list by move; any other step is called with it as an
    // lvalue.
    if (const auto* search_step = step.target<basic_search_step>()) return (*search_step)(std::move(gates));
    return step(gates);
}

const std::vector<TranslationStep>* chain_of(const TranslationChains& chains, GateType kind) {
    const auto found = chains.find(kind);
    // A kind with no entry, or with an empty chain, gives nullptr, and apply_chain then returns
    // the gate alone.
    return found == chains.end() || found->second.empty() ? nullptr : &found->second;
}

std::vector<QGate> apply_chain(const TranslationChains& chains, const QGate& gate) {
    const std::vector<TranslationStep>* steps = chain_of(chains, gate.gate_type());
    if (steps == nullptr) return {gate};
    std::vector<QGate> gates{gate};
    for (const TranslationStep& step : *steps) gates = run_step(step, std::move(gates));
    // For a daggered gate each result is daggered and the list reversed, following (AB)† = B†A†.
    if (gate.is_dagger()) {
        for (QGate& result : gates) result.dagger_in_place();
        std::reverse(gates.begin(), gates.end());
    }
    return gates;
}

}  // namespace Vexil3
