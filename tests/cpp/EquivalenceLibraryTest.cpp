// The equivalence library: the standard table, the ranking, the chains the
// search chooses for the worked examples, and its failures.

#include <gtest/gtest.h>

#include "TranslationTestSupport.h"
#include "Transpiler/EquivalenceLibrary.h"
#include "Transpiler/TranslationRules.h"

namespace {

using namespace translation_test;

using RulePointer = std::vector<QGate> (*)(const QGate&);

// The rule functions a chain's steps hold, in order.
std::vector<RulePointer> chain_rules(const TranslationChains& chains, GateType kind) {
    // Each std::function step is unwrapped to its basic_search_step closure, and the rule inside
    // it to a plain function pointer, so chains can be compared by rule identity.
    std::vector<RulePointer> rules;
    for (const TranslationStep& step : chains.at(kind)) {
        const auto* closure = step.target<basic_search_step>();
        EXPECT_NE(closure, nullptr);
        rules.push_back(*closure->rule.target<RulePointer>());
    }
    return rules;
}

std::string search_error(GateKindSet types, std::vector<GateType> basis) {
    // Returns the runtime_error's message, or "no error" when the search succeeds.
    try {
        EquivalenceLibrary::get_std_library().basic_search(types, basis);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

TEST(EquivalenceLibrary, StandardLibraryHoldsSixtyRules) {
    const EquivalenceLibrary library = EquivalenceLibrary::get_std_library();
    size_t rules = 0;
    // Every key in the standard table is a set holding a single kind.
    for (const auto& [key, list] : library.rules()) {
        EXPECT_EQ(key.size(), 1u);
        rules += list.size();
    }
    EXPECT_EQ(rules, 60u);
    EXPECT_EQ(library.rules_of(U3)->size(), 3u);  // rules 1, 2, 11 in that order
    EXPECT_EQ(*library.rules_of(U3)->at(1).second.target<RulePointer>(), &translate_u3_to_u4);
    // A kind with no rules gives a null pointer rather than an empty list.
    EXPECT_EQ(library.rules_of(TOFFOLI), nullptr);
}

TEST(EquivalenceLibrary, HasherAndEqualityIgnoreOrder) {
    // The hash is the XOR of the kind values, so it ignores order and the empty set hashes to 0.
    // Equality compares the sets as sets.
    EXPECT_EQ(Hasher{}(GateKindSet{}), 0u);
    EXPECT_EQ(Hasher{}(GateKindSet{RZ, RX}), std::uint64_t(RZ ^ RX));
    EXPECT_TRUE(LibraryNodeEqual{}(GateKindSet{RZ, RX}, GateKindSet{RX, RZ}));
    EXPECT_FALSE(LibraryNodeEqual{}(GateKindSet{RZ}, GateKindSet{RZ, RX}));
}

TEST(EquivalenceLibrary, ScoresWeighTwoQubitBasisKindsAndKeepRegistrationOrder) {
    const EquivalenceLibrary library = EquivalenceLibrary::get_std_library();
    const RuleRanking ranking = calculate_score(*library.rules_of(CNOT), {CZ, RZ, X1});
    ASSERT_EQ(ranking.size(), 2u);
    // The ranking is ordered by score, so begin gives the best-ranked rule.
    EXPECT_EQ(ranking.begin()->first, 102u);
    const RuleRanking ties = calculate_score(*library.rules_of(H), {CNOT, U3});
    std::vector<RulePointer> order;
    for (const auto& [score, rule] : ties) order.push_back(*rule.second.target<RulePointer>());
    // When the scores tie, the rules keep the order in which they were registered.
    EXPECT_EQ(order, (std::vector<RulePointer>{translate_h_to_RZ_X1, translate_h_to_u2, translate_h_to_rx_ry}));
}

TEST(EquivalenceLibrary, SearchGivesTheWorkedChains) {
    const EquivalenceLibrary library = EquivalenceLibrary::get_std_library();
    const auto cx_u3 = library.basic_search({RZ, X, H, CONTROLLED_RZ, CNOT}, {CNOT, U3});
    // CNOT is already in the basis, so it gets no chain.
    EXPECT_EQ(cx_u3.count(CNOT), 0u);
    EXPECT_EQ(chain_rules(cx_u3, RZ), (std::vector<RulePointer>{translate_rz_to_u1, translate_u1_to_u3}));
    EXPECT_EQ(chain_rules(cx_u3, X), (std::vector<RulePointer>{translate_x_to_u3}));
    // CRZ is first rewritten to CNOT and RZ, and the RZ then follows its own chain through U1 to
    // U3.
    EXPECT_EQ(chain_rules(cx_u3, CONTROLLED_RZ),
              (std::vector<RulePointer>{translate_crz_to_cx_rz, translate_rz_to_u1, translate_u1_to_u3}));
    const auto h_chain = chain_rules(cx_u3, H);
    EXPECT_EQ(h_chain.front(), &translate_h_to_RZ_X1);
    EXPECT_EQ(h_chain.size(), 5u);

    // H through its chain: U3(0, 0, pi/2), U3(pi/2, -pi/2, pi/2), U3(0, 0, pi/2).
    const auto gates = apply_chain(cx_u3, QGate(H, {4}, {}));
    // The chain's output stays on the gate's qubit 4, and its parameters are compared within
    // 1e-12.
    ASSERT_EQ(gates.size(), 3u);
    const std::vector<std::vector<double>> expected{{0, 0, kPi / 2}, {kPi / 2, -kPi / 2, kPi / 2}, {0, 0, kPi / 2}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(gates[k].gate_type(), U3);
        EXPECT_EQ(gates[k].target_qubits(), std::vector<size_t>{4});
        for (size_t p = 0; p < 3; ++p) EXPECT_NEAR(gates[k].parameters()[p], expected[k][p], 1e-12);
    }

    // When one rule reaches the basis directly, the chain has a single step.
    EXPECT_EQ(chain_rules(library.basic_search({CNOT}, {CZ, RZ, X1}), CNOT),
              (std::vector<RulePointer>{translate_cx_to_cz_rz_x1}));
    EXPECT_EQ(chain_rules(library.basic_search({CNOT}, {CP, U3}), CNOT),
              (std::vector<RulePointer>{translate_cx_to_cp_u3}));
    const auto rotations = library.basic_search({X, H, U3}, {RX, RY, RZ, CNOT});
    EXPECT_EQ(chain_rules(rotations, X), (std::vector<RulePointer>{translate_x_to_rx}));
    EXPECT_EQ(chain_rules(rotations, H), (std::vector<RulePointer>{translate_h_to_rx_ry}));
    EXPECT_EQ(chain_rules(rotations, U3), (std::vector<RulePointer>{translate_u3_to_rx_rz}));
}

TEST(EquivalenceLibrary, RepeatedStepsKeepTheirLastCopy) {
    // ISWAP reaches RZ below S and below H: the later copies of the RZ and U1
    // steps stay, so every RZ the S and H steps make ends as U3.
    const auto chains = EquivalenceLibrary::get_std_library().basic_search({ISWAP}, {CNOT, U3});
    const auto rules = chain_rules(chains, ISWAP);
    // Exactly one RZ-to-U1 step remains in the chain.
    EXPECT_EQ(std::count(rules.begin(), rules.end(), &translate_rz_to_u1), 1);
    const auto gates = apply_chain(chains, QGate(ISWAP, {0, 1}, {}));
    EXPECT_EQ(kinds_of(gates), (std::set<GateType>{CNOT, U3}));
    // The rewritten gates use only basis kinds and match ISWAP's unitary up to a global phase.
    EXPECT_LT(distance_up_to_phase(unitary_of(gates, 2), unitary_of({QGate(ISWAP, {0, 1}, {})}, 2)), 1e-9);
}

TEST(EquivalenceLibrary, EmptyTypesAndBasicKindsGetNoChain) {
    const EquivalenceLibrary library = EquivalenceLibrary::get_std_library();
    EXPECT_TRUE(library.basic_search({}, {CNOT}).empty());
    // Kinds that are already in the basis need no chain, so the result is empty.
    EXPECT_TRUE(library.basic_search({CNOT, U3}, {CNOT, U3}).empty());
}

TEST(EquivalenceLibrary, FailuresNameTheirCause) {
    // The message is compared as exact text, including the kind name that runs directly into "gate
    // type".
    EXPECT_EQ(search_error({TOFFOLI}, {CNOT, U3}), "gate typeTOFFOLI cannot convert to the current basic gates");
    EXPECT_EQ(search_error({H}, {}), "Cannot convert to the current basic gates");
    // Extra basis kinds that no chain uses cause no error.
    EXPECT_EQ(search_error({CNOT}, {CNOT, U3, H}), "no error");
}

TEST(EquivalenceLibrary, CycleWithoutBasisMemberFails) {
    // U3 -> {RZ, RX} -> RZ -> {U1} -> U1 -> {U3} closes a cycle; with none of
    // these kinds basic the search ends in failure.
    EXPECT_EQ(search_error({U3, RZ, U1, RX}, {CNOT}), "Cannot convert to the current basic gates");
}

TEST(EquivalenceLibrary, StepRewritesOnlyItsKind) {
    const basic_search_step step{RZ, translate_rz_to_u1};
    // Gates of other kinds pass through unchanged and keep their place in the list.
    const auto gates = step({QGate(H, {0}, {}), QGate(RZ, {1}, {0.5})});
    ASSERT_EQ(gates.size(), 2u);
    EXPECT_EQ(gates[0].gate_type(), H);
    EXPECT_EQ(gates[1].gate_type(), U1);
    const basic_search_step empty{RZ, nullptr};
    // A step with no rule throws bad_function_call only when it meets a gate of its kind.
    EXPECT_THROW(empty({QGate(RZ, {1}, {0.5})}), std::bad_function_call);
}

}  // namespace
