/*
 * Tests how NoiseModel records gate errors and read-out matrices, and how check, get_quantum_error
 * and read_out_error find them again. Errors are registered either on listed qubits or on all
 * qubits, for one gate type or several. Registrations land in the per-type qubit lists
 * (m_single_gate_qubits, m_double_gate_qubits) and in the error tuples, and several tests inspect
 * those members directly. The order of registration matters: qubit-specific and all-qubit errors
 * combine differently depending on which comes first. Each error is identified by its X weight
 * through the tags helper, so a lookup result reads as a list of numbers.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Core/Noise/NoiseModel.h"
#include "TestSupport.h"

using namespace Vexil3;
using Qubits = std::vector<size_t>;

namespace {

// Errors told apart by their flip probability.
const QuantumError e1 = pauli_x_error(0.1);
const QuantumError e2 = pauli_x_error(0.2);

// Reads the "X" weight of each error in list order, so {0.1, 0.2} means e1 then e2; at() throws if
// an error has no "X" string.
std::vector<double> tags(const std::vector<QuantumError>& errors) {
    std::vector<double> result;
    for (const QuantumError& error : errors) result.push_back(error.error_ops().at("X"));
    return result;
}

// Runs the lookup and reduces its result to tags, so tests compare plain weight lists.
std::vector<double> errors_of(const NoiseModel& model, GateType type, const Qubits& qubits) {
    return tags(model.get_quantum_error(type, qubits));
}

}  // namespace

// A fresh model is disabled and no gate type is noisy; adding a read-out matrix enables the model
// without making any gate noisy.
TEST(NoiseModel, DefaultAndReadOutOnly) {
    NoiseModel model;
    EXPECT_FALSE(model.is_enabled());
    for (const GateType type : {X, H, CNOT, CZ, TOFFOLI}) EXPECT_FALSE(model.check(type, {0, 1, 2}));
    model.add_all_qubit_read_out_error({{0.9, 0.1}, {0.2, 0.8}});
    EXPECT_TRUE(model.is_enabled());
    EXPECT_FALSE(model.check(X, {0}));
}

// Two X registrations on different qubits share one qubit list {0, 1}. The lookup on qubit 0 is
// expected to return both errors in registration order, while qubit 1 gets only e2.
TEST(NoiseModel, OneQubitRegistrationsMerge) {
    NoiseModel model;
    model.add_quantum_error(e1, X, {0});
    model.add_quantum_error(e2, X, {1});
    EXPECT_TRUE(model.is_enabled());
    EXPECT_EQ(model.m_single_gate_qubits.at(X), (Qubits{0, 1}));
    EXPECT_EQ(errors_of(model, X, {0}), (std::vector<double>{0.1, 0.2}));
    EXPECT_EQ(errors_of(model, X, {1}), (std::vector<double>{0.2}));
    EXPECT_FALSE(model.check(X, {2}));
    EXPECT_FALSE(model.check(Y, {0}));
}

// An all-qubit error added after a qubit-specific one leaves the qubit list at {0} and adds to
// qubit 0's lookup, but qubit 1 stays noiseless.
TEST(NoiseModel, AllQubitErrorAfterParticularQubits) {
    NoiseModel model;
    model.add_quantum_error(e1, X, {0});
    model.add_all_qubit_quantum_error(e2, X);
    EXPECT_EQ(model.m_single_gate_qubits.at(X), (Qubits{0}));
    EXPECT_EQ(errors_of(model, X, {0}), (std::vector<double>{0.1, 0.2}));
    EXPECT_FALSE(model.check(X, {1}));
}

// When the all-qubit error comes first it matches any qubit, such as 7. A later qubit-0
// registration adds a second tuple and restricts X to qubit 0, whose lookup then returns only the
// all-qubit e2.
TEST(NoiseModel, AllQubitTupleFirstHidesLaterQubit) {
    NoiseModel model;
    model.add_all_qubit_quantum_error(e2, X);
    EXPECT_TRUE(model.check(X, {7}));
    model.add_quantum_error(e1, X, {0});
    EXPECT_EQ(model.m_single_gate_qubits.at(X), (Qubits{0}));
    ASSERT_EQ(model.m_single_error_tuples.size(), 2u);
    // A qubit field of -1 marks the all-qubit tuple.
    EXPECT_EQ(std::get<1>(model.m_single_error_tuples[0]), -1);
    EXPECT_EQ(std::get<1>(model.m_single_error_tuples[1]), 0);
    EXPECT_FALSE(model.check(X, {1}));
    EXPECT_EQ(errors_of(model, X, {0}), (std::vector<double>{0.2}));
}

// A two-qubit gate given three qubits registers every pair of the sorted list: {2, 0, 1} becomes
// {0, 1, 2} with pairs (0,1), (0,2), (1,2). The lookup matches (2, 0) to pair (0,2) regardless of
// order.
TEST(NoiseModel, TwoQubitPairs) {
    NoiseModel model;
    model.add_quantum_error(e1, CZ, {2, 0, 1});
    EXPECT_EQ(model.m_double_gate_qubits.at(CZ), (Qubits{0, 1, 2}));
    ASSERT_EQ(model.m_double_error_tuples.size(), 3u);
    const std::vector<std::pair<int, int>> pairs{{0, 1}, {0, 2}, {1, 2}};
    for (size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(std::get<1>(model.m_double_error_tuples[i]), pairs[i].first);
        EXPECT_EQ(std::get<2>(model.m_double_error_tuples[i]), pairs[i].second);
    }
    EXPECT_TRUE(model.check(CZ, {2, 0}));
    EXPECT_EQ(errors_of(model, CZ, {2, 0}), (std::vector<double>{0.1}));
    EXPECT_FALSE(model.check(CZ, {2, 3}));
}

// Two all-qubit CZ errors merge into one tuple, and any pair (here 5, 3) gets both.
TEST(NoiseModel, TwoQubitAllPairs) {
    NoiseModel every;
    every.add_all_qubit_quantum_error(e1, CZ);
    every.add_all_qubit_quantum_error(e2, CZ);
    ASSERT_EQ(every.m_double_error_tuples.size(), 1u);
    EXPECT_EQ(errors_of(every, CZ, {5, 3}), (std::vector<double>{0.1, 0.2}));

    // A pair error followed by an all-qubit error empties the qubit list but keeps two tuples:
    // pair (1, 0) gets both errors, while any other pair gets only the all-qubit one.
    NoiseModel model;
    model.add_quantum_error(e1, CZ, {0, 1});
    model.add_all_qubit_quantum_error(e2, CZ);
    EXPECT_TRUE(model.m_double_gate_qubits.at(CZ).empty());
    ASSERT_EQ(model.m_double_error_tuples.size(), 2u);
    EXPECT_EQ(errors_of(model, CZ, {1, 0}), (std::vector<double>{0.1, 0.2}));
    EXPECT_EQ(errors_of(model, CZ, {4, 6}), (std::vector<double>{0.2}));
    EXPECT_TRUE(model.check(CZ, {4, 6}));
}

// Types are registered in list order until one fails: X is recorded before TOFFOLI throws, so Y is
// never reached.
TEST(NoiseModel, SeveralTypesStopAtTheFirstFailure) {
    NoiseModel model;
    const std::vector<GateType> types{X, TOFFOLI, Y};
    expect_throw_with<std::runtime_error>([&] { model.add_quantum_error(e1, types, {0}); },
                                          "add_quantum_error gate type error.");
    EXPECT_TRUE(model.check(X, {0}));
    EXPECT_FALSE(model.check(Y, {0}));
    model.add_all_qubit_quantum_error(e2, std::vector<GateType>{H, CNOT});
    EXPECT_TRUE(model.check(H, {3}) && model.check(CNOT, {3, 4}));
}

// Each case must throw with its message. `reported` says whether the string returned by
// expect_throw_with is expected to contain that message text.
TEST(NoiseModel, RegistrationFailures) {
    NoiseModel model;
    struct Case {
        std::function<void()> call;
        std::string message;
        bool reported;
    };
    const std::vector<Case> cases{
        {[&] { model.add_quantum_error(e1, CZ, {3}); }, "double gate error at least 2 qubits.", false},
        {[&] { model.add_quantum_error(e1, TOFFOLI, {0, 1, 2}); }, "add_quantum_error gate type error.", true},
        {[&] { model.add_quantum_error(amplitude_damping_error(0.1), CNOT, {0, 1}); },
         "karus error on 1 qubit(s) does not fit gate CNOT on 2 qubit(s).", true},
        {[&] { model.set_single_gate_error(CNOT, e1, {0}); }, "set qubits error", false},
        {[&] { model.set_double_gate_error(X, e1, {0, 1}); }, "set qubits error", false},
        {[&] { model.update_error_tuple(CNOT, 0, e1); }, "update quantum error tuple error", false},
        {[&] { model.update_error_tuple(X, 0, 1, e1); }, "update quantum error tuple error", false},
        {[&] { model.add_read_out_error({{0.9, 0.1}, {0.2, 0.8}, {0.5, 0.5}}, 0); },
         "add_read_out_error arg error.", true},
        {[&] { model.add_read_out_error({{0.9, 0.2}, {0.2, 0.8}}, 0); }, "single qubit read out arg error.", true},
        {[&] { model.add_read_out_error({{0.9, 0.1, 0.0}, {0.2, 0.8}}, 0); }, "single qubit read out arg error.", true},
        {[&] { model.add_read_out_error({{-0.5, 1.5}, {0.0, 1.0}}, 0); }, "single qubit read out arg error.", true},
    };
    for (const Case& c : cases) {
        const std::string report = expect_throw_with<std::runtime_error>(c.call, c.message);
        EXPECT_EQ(report.find(c.message) != std::string::npos, c.reported) << c.message;
    }
    // No failing call leaves a partial registration behind.
    EXPECT_FALSE(model.is_enabled());  // nothing was recorded
    EXPECT_TRUE(model.m_double_gate_qubits.empty());
}

TEST(NoiseModel, LookupsWithoutAMatch) {
    NoiseModel model;
    model.add_quantum_error(e1, X, {0});
    model.add_quantum_error(e1, CNOT, {0, 1});
    model.add_all_qubit_quantum_error(e1, SWAP);
    // Too few qubits for the type are never noisy and never read past the list.
    EXPECT_FALSE(model.check(X, {}));
    EXPECT_FALSE(model.check(CNOT, {0}));
    // The all-qubit SWAP tuple makes check true even for one qubit, yet the loop below expects
    // get_quantum_error to throw for SWAP on {0}.
    EXPECT_TRUE(model.check(SWAP, {0}));  // every pair: the qubits are not read
    for (const auto& [type, qubits] : std::vector<std::pair<GateType, Qubits>>{
             {X, {1}}, {X, {}}, {CNOT, {0, 2}}, {CNOT, {0}}, {SWAP, {0}}, {Y, {0}}})
        expect_throw_with<std::runtime_error>([&] { model.get_quantum_error(type, qubits); }, "get_quantum_error");
}

// Without any registration read_out_error returns an empty optional.
TEST(NoiseModel, ReadOutErrors) {
    NoiseModel model;
    EXPECT_FALSE(model.read_out_error(2).has_value());
    const NoiseModel::ReadOutMatrix every{{0.9, 0.1}, {0.2, 0.8}}, second{{0.7, 0.3}, {0.4, 0.6}};
    model.add_all_qubit_read_out_error(every);
    model.add_read_out_error({{1.0, 0.0}, {0.0, 1.0}}, 2);
    // The map keeps two entries after three additions because this matrix overwrites the earlier
    // qubit-2 identity.
    model.add_read_out_error(second, 2);  // replaces the earlier matrix
    EXPECT_EQ(model.m_read_out_errors.size(), 2u);
    EXPECT_EQ(model.read_out_error(2), second);
    // Qubit 3 has no matrix of its own and falls back to the all-qubit one.
    EXPECT_EQ(model.read_out_error(3), every);
}

// Qubit 2^32 + 1 truncated to 32 bits would equal 1, so a match here would mean the lookup key had
// been cut. Registering that qubit must throw, and the message names the largest qubit the model
// accepts.
TEST(NoiseModel, QubitsBeyondTheKeyRangeNeverAliasSmallOnes) {
    NoiseModel model;
    model.add_quantum_error(pauli_x_error(0.5), H, {1});
    model.add_read_out_error({{0.9, 0.1}, {0.2, 0.8}}, 1);
    const size_t aliased = (size_t{1} << 32) + 1;  // 1 once cut to 32 bits
    EXPECT_FALSE(model.check(H, {aliased}));
    EXPECT_FALSE(model.read_out_error(aliased).has_value());
    expect_throw_with<std::runtime_error>([&] { model.add_quantum_error(pauli_x_error(0.5), X, {aliased}); },
                                          "add_quantum_error: qubit 4294967297 is beyond the largest qubit a noise "
                                          "model holds (2147483647)");
}
