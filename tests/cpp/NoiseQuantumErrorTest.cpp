/*
 * Tests QuantumError's factory channels, its two representations (Pauli-string weights and Kraus
 * lists), and the operations that combine errors: tensor, compose and expand, including their
 * in-place forms. It also checks error_circuit, which draws a gate circuit from the Pauli weights.
 * drawn_string turns a drawn circuit back into one letter per qubit, and expect_draws_follow
 * counts many seeded draws against the expected weights. Failure tests force inconsistent member
 * values to reach each error message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "Core/Noise/QuantumError.h"
#include "Core/QuantumMachine/RandomSources.h"
#include "NoiseTestSupport.h"
#include "TestSupport.h"

using namespace Vexil3;
using namespace noise_test;
using C = std::complex<double>;

namespace {

// Pairs a label for SCOPED_TRACE with a one-parameter constructor, so every channel can be checked
// over the same parameter list.
struct Factory {
    std::string name;
    std::function<QuantumError(double)> make;
};

// Decoherence takes T1 = 50, T2 = 70 and a duration of 100 p, so parameters 0 to 1 span durations
// 0 to 100.
const std::vector<Factory> kFactories{
    {"pauli_x", pauli_x_error},
    {"pauli_y", pauli_y_error},
    {"pauli_z", pauli_z_error},
    {"depolarizing", depolarizing_error},
    {"amplitude_damping", amplitude_damping_error},
    {"phase_damping", phase_damping_error},
    {"decoherence", [](double p) { return decoherence_error(50.0, 70.0, 100.0 * p); }},
};

// Includes both end points, 0 and 1, where the weights or Kraus factors reach zero.
const std::vector<double> kParameters{0.0, 0.1, 0.4, 0.75, 1.0};

// The Pauli string a drawn circuit stands for, one letter per qubit.
std::string drawn_string(const QCircuit& circuit, const std::vector<size_t>& qubits) {
    // Qubits that receive no gate keep 'I', so an identity draw reads as all I.
    std::string letters(qubits.size(), 'I');
    for (const QGate& gate : circuit.gate_operations(false)) {
        // Finds the index of the gate's target in `qubits`; a target not in the list gives size()
        // and at() throws.
        const size_t position = std::find(qubits.begin(), qubits.end(), gate.target_qubits().at(0)) - qubits.begin();
        // Takes the first character of the gate's name as the Pauli letter of that qubit.
        letters.at(position) = gate_type_to_name.at(gate.gate_type()).at(0);
    }
    return letters;
}

// Draws `n` circuits and checks each string's count is within 6 sigma of n p.
void expect_draws_follow(const QuantumError& error, const std::vector<size_t>& qubits,
                         const std::map<std::string, double>& expected) {
    // The fixed seed makes the 100000 draws repeatable; it is cleared before any expectation runs.
    set_simulation_seed(20240611);
    const int n = 100000;
    std::map<std::string, int> counts;
    for (int i = 0; i < n; ++i) ++counts[drawn_string(error.error_circuit(qubits), qubits)];
    clear_simulation_seed();
    // Any string drawn that is not among the expected keys fails.
    for (const auto& [key, count] : counts) EXPECT_TRUE(expected.count(key)) << "unexpected draw " << key;
    for (const auto& [key, p] : expected) {
        // Binomial spread: for p = 0.1, n p(1-p) = 9000, sigma is about 94.9, and the count must
        // lie within about 569 of 10000. The 1e-9 keeps the tolerance positive when p is 0 or 1,
        // and counts[key] reads as 0 for a key never drawn.
        const double sigma = std::sqrt(n * p * (1 - p));
        EXPECT_NEAR(counts[key], n * p, 6 * sigma + 1e-9) << key;
    }
}

}  // namespace

// For every factory and parameter the error acts on one qubit, and both its one-qubit and
// two-qubit Kraus lists must have an identity completeness within 1e-12.
TEST(NoiseQuantumError, EveryFactoryIsTracePreserving) {
    for (const Factory& factory : kFactories) {
        for (const double p : kParameters) {
            const QuantumError error = factory.make(p);
            SCOPED_TRACE(factory.name + " " + std::to_string(p));
            EXPECT_EQ(error.qubit_num(), 1u);
            EXPECT_TRUE(completeness(error.karus_matrices()).isIdentity(1e-12));
            EXPECT_TRUE(completeness(error.two_qubit_karus_matrices()).isIdentity(1e-12));
        }
    }
}

// Only Pauli-string errors are compared: on each sample state, weighting the Pauli conjugations
// must give the same state as applying the Kraus list.
TEST(NoiseQuantumError, PauliMapsAndKrausListsDescribeTheSameChannel) {
    for (const Factory& factory : kFactories) {
        for (const double p : kParameters) {
            const QuantumError error = factory.make(p);
            if (error.noise_type() != NoiseOpType::PAULI_STRINGS) continue;
            SCOPED_TRACE(factory.name + " " + std::to_string(p));
            for (const Eigen::MatrixXcd& rho : sample_states()) {
                const Eigen::MatrixXcd by_map = apply_pauli_map(error.error_ops(), rho);
                EXPECT_TRUE(apply_karus(error.karus_matrices(), rho).isApprox(by_map, 1e-12));
            }
        }
    }
}

// pauli_x_error(0.1) puts the identity Kraus operator first, scaled by sqrt(0.9), then X scaled by
// sqrt(0.1).
TEST(NoiseQuantumError, FactoryContents) {
    const QuantumError x = pauli_x_error(0.1);
    EXPECT_EQ(x.noise_type(), NoiseOpType::PAULI_STRINGS);
    EXPECT_EQ(x.error_ops(), (QuantumError::PauliMap{{"X", 0.1}, {"I", 0.9}}));
    ASSERT_EQ(x.karus_matrices().size(), 2u);
    EXPECT_TRUE(dense(x.karus_matrices()[0]).isApprox(std::sqrt(0.9) * pauli('I')));
    EXPECT_TRUE(dense(x.karus_matrices()[1]).isApprox(std::sqrt(0.1) * pauli('X')));

    const QuantumError depolarizing = depolarizing_error(0.4);
    for (const std::string letter : {"X", "Y", "Z"}) EXPECT_NEAR(depolarizing.error_ops().at(letter), 0.1, 1e-15);
    EXPECT_NEAR(depolarizing.error_ops().at("I"), 0.7, 1e-15);
    ASSERT_EQ(depolarizing.karus_matrices().size(), 4u);
    EXPECT_TRUE(dense(depolarizing.karus_matrices()[0]).isApprox(std::sqrt(0.7) * pauli('I')));
    EXPECT_TRUE(dense(depolarizing.karus_matrices()[2]).isApprox(std::sqrt(0.1) * pauli('Y')));

    // Full amplitude damping is stored only as Kraus matrices, with an empty Pauli map; the list
    // holds two flat 2x2 matrices.
    const QuantumError damping = amplitude_damping_error(1.0);
    EXPECT_EQ(damping.noise_type(), NoiseOpType::KARUS_MATRICES);
    EXPECT_TRUE(damping.error_ops().empty());
    EXPECT_EQ(damping.karus_matrices(), (KarusList{{1, 0, 0, 0}, {0, 1, 0, 0}}));

    // Phase damping at 0 matches no Z flip, and at 1 matches Z with weight 0.5.
    EXPECT_EQ(phase_damping_error(0).error_ops(), pauli_z_error(0).error_ops());
    EXPECT_EQ(phase_damping_error(1).error_ops(), pauli_z_error(0.5).error_ops());

    // At t = 0 nothing decays, and the zero operators stay in the list.
    const KarusList at_start{{1, 0, 0, 1}, FlatMatrix(4), FlatMatrix(4), FlatMatrix(4)};
    EXPECT_EQ(decoherence_error(50, 70, 0).karus_matrices(), at_start);
}

// At t = 30 the excited population must fall to exp(-0.6), about 0.549. The coherence of |+> must
// fall to 0.5 exp(-30/70), about 0.326.
TEST(NoiseQuantumError, DecoherenceRelaxesAndDephases) {
    const double t1 = 50, t2 = 70, t = 30;
    const QuantumError error = decoherence_error(t1, t2, t);
    Eigen::MatrixXcd plus(2, 2);
    plus << 0.5, 0.5, 0.5, 0.5;
    Eigen::MatrixXcd excited(2, 2);
    excited << 0, 0, 0, 1;
    // Populations decay with T1, coherences with T2.
    EXPECT_NEAR(apply_karus(error.karus_matrices(), excited)(1, 1).real(), std::exp(-t / t1), 1e-12);
    EXPECT_NEAR(std::abs(apply_karus(error.karus_matrices(), plus)(0, 1)), 0.5 * std::exp(-t / t2), 1e-12);
}

TEST(NoiseQuantumError, MapConstructor) {
    const QuantumError unchecked(QuantumError::PauliMap{{"XY", 0.5}, {"I", 0.5}});
    EXPECT_EQ(unchecked.qubit_num(), unchecked.error_ops().begin()->first.size());
    const std::string report = expect_throw_with<std::runtime_error>(
        [] { QuantumError(QuantumError::PauliMap{{"A", 1.0}}); }, "quantum error ops in [X, Y, Z, I]");
    EXPECT_NE(report.find("QuantumError quantum error ops in [X, Y, Z, I]"), std::string::npos) << report;
    // For an empty map the returned report is expected to be empty, unlike the other failures.
    EXPECT_EQ(expect_throw_with<std::runtime_error>([] { QuantumError(QuantumError::PauliMap{}); },
                                                    "quantum error ops is empty."),
              "");
}

TEST(NoiseQuantumError, TensorActsOnTwoQubits) {
    const QuantumError damping = amplitude_damping_error(0.3);
    const QuantumError flip(KarusList{{std::sqrt(0.8), 0, 0, std::sqrt(0.8)}, {0, std::sqrt(0.2), std::sqrt(0.2), 0}});
    // Both operands are Kraus lists, so the tensor is a two-qubit Kraus error.
    const QuantumError both = damping.tensor(flip);
    EXPECT_EQ(both.qubit_num(), 2u);
    EXPECT_EQ(both.noise_type(), NoiseOpType::KARUS_MATRICES);
    // On a product state the result is the product of the two channels, the
    // first error on the first qubit: the low half of the index.
    const std::vector<Eigen::MatrixXcd> states = sample_states();
    const Eigen::MatrixXcd a = states[4], b = states[2];
    Eigen::MatrixXcd product(4, 4), expected(4, 4);
    const Eigen::MatrixXcd da = apply_karus(damping.karus_matrices(), a), db = apply_karus(flip.karus_matrices(), b);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // a sits on the low index bit (r % 2) and b on the high bit (r / 2), matching damping
            // as the first qubit and flip as the second.
            product(r, c) = b(r / 2, c / 2) * a(r % 2, c % 2);
            expected(r, c) = db(r / 2, c / 2) * da(r % 2, c % 2);
        }
    EXPECT_TRUE(apply_karus(both.karus_matrices(), product).isApprox(expected, 1e-12));

    const QuantumError pauli = pauli_x_error(0.1).tensor(pauli_z_error(0.2));
    EXPECT_EQ(pauli.qubit_num(), 2u);
    // The Pauli form multiplies weights: X 0.1 times Z 0.2 gives "XZ" 0.02.
    EXPECT_NEAR(pauli.error_ops().at("XZ"), 0.02, 1e-15);

    QuantumError in_place = pauli_x_error(0.1);
    in_place.tensor_inplace();
    EXPECT_EQ(in_place.qubit_num(), 2u);
    // tensor_inplace tensors the error with itself: "XX" gets 0.1 * 0.1 = 0.01.
    EXPECT_NEAR(in_place.error_ops().at("XX"), 0.01, 1e-15);
    in_place = damping;
    in_place.tensor_inplace();
    // For a Kraus error, the in-place self-tensor equals the list from two_qubit_karus_matrices.
    EXPECT_EQ(in_place.karus_matrices(), damping.two_qubit_karus_matrices());
}

TEST(NoiseQuantumError, ComposeAndExpandOrder) {
    // Full damping takes |1> to |0>; a certain flip swaps |0> and |1>.
    const QuantumError damping = amplitude_damping_error(1.0);
    // A single Kraus operator swapping |0> and |1>: a certain flip.
    const QuantumError flip(KarusList{{0, 1, 1, 0}});
    const Eigen::MatrixXcd ground = sample_states()[0], excited = sample_states()[1];
    EXPECT_TRUE(apply_karus(damping.compose(flip).karus_matrices(), ground).isApprox(ground));    // flip, then damp
    EXPECT_TRUE(apply_karus(damping.expand(flip).karus_matrices(), ground).isApprox(excited));    // damp, then flip

    // Composing a Pauli-string error with itself yields a Kraus-only error with an empty map that
    // stays complete. expand_inplace must produce exactly the same list.
    QuantumError twice = pauli_x_error(0.25);
    twice.compose_inplace();
    EXPECT_EQ(twice.noise_type(), NoiseOpType::KARUS_MATRICES);
    EXPECT_TRUE(twice.error_ops().empty());
    EXPECT_TRUE(completeness(twice.karus_matrices()).isIdentity(1e-12));
    QuantumError expanded = pauli_x_error(0.25);
    expanded.expand_inplace();
    EXPECT_EQ(expanded.karus_matrices(), twice.karus_matrices());
}

TEST(NoiseQuantumError, PauliStringsWithoutKrausListsCombineAsTheirChannel) {
    const QuantumError flip(QuantumError::PauliMap{{"X", 0.3}, {"I", 0.7}});
    const QuantumError damping = amplitude_damping_error(0.4);
    const KarusList flip_kraus{{std::sqrt(0.7), 0, 0, std::sqrt(0.7)}, {0, std::sqrt(0.3), std::sqrt(0.3), 0}};
    for (const Eigen::MatrixXcd& rho : sample_states()) {
        const Eigen::MatrixXcd flipped = apply_karus(flip_kraus, rho);
        // Both damping.compose(flip) and flip.expand(damping) must act as flip first, then
        // damping.
        EXPECT_TRUE(apply_karus(damping.compose(flip).karus_matrices(), rho)
                        .isApprox(apply_karus(damping.karus_matrices(), flipped), 1e-12));
        EXPECT_TRUE(apply_karus(flip.expand(damping).karus_matrices(), rho)
                        .isApprox(apply_karus(damping.karus_matrices(), flipped), 1e-12));
        EXPECT_TRUE(apply_karus(flip.compose(flip).karus_matrices(), rho)
                        .isApprox(apply_karus(flip_kraus, flipped), 1e-12));
    }
    // A tensor of two Pauli errors holds only strings; composing keeps it.
    const QuantumError pair = pauli_x_error(0.2).tensor(pauli_z_error(0.1));
    const QuantumError both = damping.tensor(damping).compose(pair);
    // A Hermitian matrix with equal nonzero off-diagonals, so a wrong qubit order in the Pauli
    // conjugations would change the result.
    const Eigen::MatrixXcd rho = Eigen::MatrixXcd::Identity(4, 4) / 4.0 + Eigen::MatrixXcd::Constant(4, 4, 0.05);
    Eigen::MatrixXcd by_pair = Eigen::MatrixXcd::Zero(4, 4);
    for (const auto& [key, w] : pair.error_ops()) {
        // Letter 0 acts on qubit 0, the low bit.
        Eigen::MatrixXcd p(4, 4);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) p(r, c) = pauli(key[1])(r / 2, c / 2) * pauli(key[0])(r % 2, c % 2);
        by_pair += w * p * rho * p.adjoint();
    }
    // The composed error must equal applying the Pauli pair first, then the two-qubit damping.
    EXPECT_TRUE(apply_karus(both.karus_matrices(), rho)
                    .isApprox(apply_karus(damping.tensor(damping).karus_matrices(), by_pair), 1e-12));
}

// Each case must throw with its message. `reported` says whether the returned report is expected
// to contain that text.
TEST(NoiseQuantumError, CombinationFailures) {
    const QuantumError two = amplitude_damping_error(0.2).tensor(amplitude_damping_error(0.3));
    const QuantumError map_only(QuantumError::PauliMap{{"X", 1.0}});
    QuantumError odd = map_only;
    // Forces a noise type that tensor and tensor_inplace are expected to reject with "NoiseOpType
    // error.".
    odd.m_noise_type = static_cast<NoiseOpType>(3);
    struct Case {
        std::function<void()> call;
        std::string message;
        bool reported;
    };
    const std::vector<Case> cases{
        {[&] { two.tensor(map_only); }, "tensor qubit num error", false},
        {[&] { pauli_x_error(0.1).tensor(amplitude_damping_error(0.1)); }, "tensor error_type error", false},
        {[&] { odd.tensor(odd); }, "NoiseOpType error.", true},
        {[&] { QuantumError copy = odd; copy.tensor_inplace(); }, "NoiseOpType error.", true},
        {[&] { two.expand(map_only); }, "expand qubit num error", false},
        {[&] { two.compose(map_only); }, "compose qubit num error", false},
    };
    for (const Case& c : cases) {
        const std::string report = expect_throw_with<std::runtime_error>(c.call, c.message);
        EXPECT_EQ(report.find(c.message) != std::string::npos, c.reported) << c.message;
    }
}

TEST(NoiseQuantumError, ErrorCircuitOfCertainErrors) {
    // A certain X flip draws exactly one uncontrolled X gate on the given qubit, and weight 0
    // draws no gate at all.
    const QCircuit flipped = pauli_x_error(1.0).error_circuit({3});
    const std::vector<QGate> gates = flipped.gate_operations(false);
    ASSERT_EQ(gates.size(), 1u);
    EXPECT_EQ(gates[0].gate_type(), X);
    EXPECT_EQ(gates[0].target_qubits(), (std::vector<size_t>{3}));
    EXPECT_TRUE(gates[0].control_qubits().empty());
    EXPECT_TRUE(pauli_x_error(0.0).error_circuit({3}).gate_operations(false).empty());
    EXPECT_EQ(drawn_string(pauli_y_error(1.0).error_circuit({4, 2}), {4, 2}), "YY");
    const QuantumError xz(QuantumError::PauliMap{{"XZ", 1.0}});
    // Letters follow the qubit list, not the qubit numbers: X lands on qubit 5 and Z on qubit 1.
    EXPECT_EQ(drawn_string(xz.error_circuit({5, 1}), {5, 1}), "XZ");
}

TEST(NoiseQuantumError, ErrorCircuitDrawsFollowTheWeights) {
    expect_draws_follow(depolarizing_error(0.4), {0}, {{"X", 0.1}, {"Y", 0.1}, {"Z", 0.1}, {"I", 0.7}});
    const double p = 0.3;
    // A one-qubit Pauli error on two qubits is drawn independently per qubit: for p = 0.3, ZZ has
    // 0.09, ZI and IZ have 0.21 each, and II has 0.49.
    expect_draws_follow(pauli_z_error(p), {0, 1},
                        {{"ZZ", p * p}, {"ZI", p * (1 - p)}, {"IZ", p * (1 - p)}, {"II", (1 - p) * (1 - p)}});
}

TEST(NoiseQuantumError, ErrorCircuitFailures) {
    const QuantumError two(QuantumError::PauliMap{{"XY", 1.0}});
    const QuantumError three(QuantumError::PauliMap{{"XYZ", 1.0}});
    // Claims one qubit while the key "XY" holds two, to reach the consistency check between the
    // map and the qubit count.
    QuantumError mislabelled = two;
    mislabelled.m_qubit_num = 1;
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    const std::string not_pauli = "error_circuit needs an error given by Pauli strings.";
    const std::vector<Case> cases{
        {[&] { two.error_circuit({0}); }, "single gate quantum error qubits != 1."},
        {[&] { three.error_circuit({0, 1}); }, "single gate quantum error qubits != 1."},
        {[&] { mislabelled.error_circuit({0}); }, "error_ops and qubits error."},
        {[&] { pauli_x_error(0.5).error_circuit({0, 1, 2}); }, "error_circuit takes one or two qubits."},
        {[&] { pauli_x_error(0.5).error_circuit({}); }, "error_circuit takes one or two qubits."},
        {[&] { amplitude_damping_error(0.5).error_circuit({0}); }, not_pauli},
        {[&] { amplitude_damping_error(0.5).error_circuit({0, 1}); }, not_pauli},
    };
    for (const Case& c : cases) {
        const std::string report = expect_throw_with<std::runtime_error>(c.call, c.message);
        // Every report must contain "error_circuit " followed by the case's message.
        EXPECT_NE(report.find("error_circuit " + c.message), std::string::npos) << report;
    }
}

TEST(NoiseQuantumError, ErrorKarusAndKrausFit) {
    // error_karus keeps the given qubits and the error's own Kraus list.
    const Karus karus = amplitude_damping_error(0.1).error_karus({1});
    EXPECT_EQ(karus.qubits(), (std::vector<size_t>{1}));
    EXPECT_EQ(karus.karus_matrices(), amplitude_damping_error(0.1).karus_matrices());
    EXPECT_NO_THROW(amplitude_damping_error(0.1).check_fits_gate(H, 1));
    // A one-qubit Kraus list fits only one-qubit gates, while Pauli strings are accepted for CNOT;
    // the rejection's report names check_fits_gate.
    EXPECT_NO_THROW(pauli_x_error(0.1).check_fits_gate(CNOT, 2));  // Pauli strings spread over both qubits
    const std::string report = expect_throw_with<std::runtime_error>(
        [] { amplitude_damping_error(0.1).check_fits_gate(CNOT, 2); },
        "karus error on 1 qubit(s) does not fit gate CNOT on 2 qubit(s).");
    EXPECT_NE(report.find("check_fits_gate"), std::string::npos);
}
