// Building Kraus channels, their text form, channel equality and the error
// texts of the channel classes.

#include <gtest/gtest.h>

#include "QIChannelTestSupport.h"
#include "QuantumInformation/DensityMatrix.h"
#include "QuantumInformation/StateVector.h"
#include "TestSupport.h"

using namespace Vexil3::QuantumInformation;
using namespace qi_channel_test;

namespace {

const Dense kA = dense({{1, 2}, {3, 4}});
const Dense kB = dense({{0, I}, {-I, 0}});
const Dense kC = dense({{2, 0}, {0, 5}});
const Dense kD = dense({{0, 1}, {1, 1}});
// A 4 x 4 operator that clashes with the 2 x 2 constants, used to trigger every dimension refusal.
const Dense kWide = Dense::Identity(4, 4);

using Eigens = std::vector<Eigen::MatrixXcd>;

// The same text is used for a mismatched operator in either list of the constructor.
const std::string kSizeMessage =
    "\nError: \t<Code Pos> Kraus Kraus::Kraus\n\t<Requestment> Dim of input should be same with existing Kraus.\n"
    "\t<Problem> Dim of input is different from existing Kraus.\n";
// push_back, emplace_back and append all throw this text, which names push_back.
const std::string kPushMessage =
    "\nError: \t<Code Pos> Kraus Kraus::push_back\n\t<Requestment> Dim of input should be same with existing "
    "Kraus.\n\t<Problem> Dim of input is different from existing Kraus.\n";
const std::string kLengthMessage =
    "\nError: \t<Code Pos> Kraus Kraus::Kraus\n\t<Requestment> The right Kraus list should be empty or as long as "
    "the left one.\n\t<Problem> The two Kraus lists have different lengths.\n";

// The ASSERT ends the helper on a length mismatch before the loop could index past the shorter
// list.
void expect_operators(const std::vector<ComplexMatrix>& list, const std::vector<Dense>& expected) {
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < list.size(); ++i) expect_near(list[i], expected[i]);
}

// A channel whose tag names no form, standing in for corrupted data.
struct UnknownForm : QuantumChannel {
    // Tag 7 lies outside the five forms. evolve goes to the base _evolve, which the error-text
    // test expects to fail with the matrix_as message.
    UnknownForm() : QuantumChannel(static_cast<Representation>(7), 2, 2) {}
    DensityMatrix evolve(const State& state) const override { return _evolve(state); }
};

}  // namespace

TEST(QIChannelKraus, ListConstructorsKeepOrderAndPairs) {
    const Kraus single(Eigens{kA, kB});
    expect_operators(single.left(), {kA, kB});
    EXPECT_TRUE(single.right().empty());
    EXPECT_EQ(single.get_output_dim(), 2u);
    // An operator given directly is classified on entry: a 2 x 2 non-identity is SQUARE, unlike
    // operators produced by conversion.
    EXPECT_EQ(single.left()[0].status(), MatrixShape::SQUARE);
    const Kraus pairs(std::vector<ComplexMatrix>{CMatrix(kA), CMatrix(kB)}, {CMatrix(kC), CMatrix(kD)});
    expect_operators(pairs.left(), {kA, kB});
    expect_operators(pairs.right(), {kC, kD});
    // Rows give the output dimension and columns the input dimension.
    const Kraus rectangular(Dense(Dense::Ones(3, 2)));
    EXPECT_EQ(rectangular.get_output_dim(), 3u);
    EXPECT_EQ(rectangular.get_input_dim(), 2u);
    const Kraus empty;
    EXPECT_EQ(empty.get_input_dim(), 0u);
    EXPECT_TRUE(empty.left().empty());
}

TEST(QIChannelKraus, ListConstructorsRefuseMismatchedOperatorsAndLists) {
    struct Case {
        const char* name;
        Eigens left, right;
        const std::string& message;
    };
    // The cases show the order of the checks. An operator of the wrong size in an equal-length
    // right list is a size error, while a right list with no left list is a length error.
    const Case cases[] = {
        {"left sizes differ", {kA, kWide}, {}, kSizeMessage},
        {"right size differs", {kA}, {kWide}, kSizeMessage},
        {"right list shorter", {kA, kB}, {kC}, kLengthMessage},
        {"right list longer", {kA}, {kB, kC}, kLengthMessage},
        {"right list without left", {}, {kA}, kLengthMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_throw_with<std::runtime_error>([&] { Kraus(c.left, c.right); }, c.message);
    }
}

TEST(QIChannelKraus, PushBackChecksAgainstEveryOperatorHeld) {
    Kraus k(kA);
    EXPECT_TRUE(k.push_back(CMatrix(kB), Kraus::LEFT));
    EXPECT_TRUE(k.emplace_back(CMatrix(kC), Kraus::RIGHT));
    // Each new operator is checked against everything held in both lists, whatever the position.
    // So kWide fails for left, right and the out-of-range position 5 alike.
    for (const auto pos : {Kraus::LEFT, Kraus::RIGHT, static_cast<Kraus::POS>(5)}) {
        expect_throw_with<std::runtime_error>([&] { k.push_back(CMatrix(kWide), pos); }, kPushMessage);
        expect_throw_with<std::runtime_error>([&] { k.emplace_back(CMatrix(kWide), pos); }, kPushMessage);
    }
    k.push_back(CMatrix(kD), static_cast<Kraus::POS>(5));  // any non-zero position is the right list
    expect_operators(k.left(), {kA, kB});
    expect_operators(k.right(), {kC, kD});
    // clear empties both lists and resets the dimensions to 0. The next push_back, even into the
    // right list, sets them afresh to 4.
    k.clear();
    EXPECT_TRUE(k.left().empty() && k.right().empty());
    EXPECT_EQ(k.get_input_dim(), 0u);
    k.push_back(CMatrix(kWide), Kraus::RIGHT);
    EXPECT_EQ(k.get_output_dim(), 4u);
    EXPECT_EQ(k.get_input_dim(), 4u);
}

TEST(QIChannelKraus, AppendCopiesListsAndChecksDimensions) {
    Kraus k(Eigens{kA}, Eigens{kB});
    // Appending k to itself doubles each list once: {kA} becomes {kA, kA} and {kB} becomes {kB,
    // kB}.
    EXPECT_TRUE(k.append(k));
    expect_operators(k.left(), {kA, kA});
    expect_operators(k.right(), {kB, kB});
    // A refused append leaves k untouched, still holding two left operators.
    expect_throw_with<std::runtime_error>([&] { k.append(Kraus(kWide)); }, kPushMessage);
    EXPECT_EQ(k.left().size(), 2u);
    Kraus empty;
    // An empty Kraus takes the dimensions of what it appends. Appending an empty Kraus changes
    // nothing and still returns true.
    EXPECT_TRUE(empty.append(Kraus(kWide)));
    EXPECT_EQ(empty.get_input_dim(), 4u);
    EXPECT_TRUE(empty.append(Kraus()));
    EXPECT_EQ(empty.left().size(), 1u);
}

// to_string(true) puts each matrix row and each list on its own line, while false joins them with
// spaces.
TEST(QIChannelKraus, TextForm) {
    const Kraus identity(Dense(Dense::Identity(2, 2)));
    EXPECT_EQ(identity.to_string(true),
              "[Kraus:\n[Kraus_left:\n[ [1+0j 0+0j]\n[0+0j 1+0j]\n] \n]\n[Kraus_right:\n]\n]\n");
    EXPECT_EQ(identity.to_string(false), "[Kraus:[Kraus_left:[ [1+0j 0+0j] [0+0j 1+0j] ]  ][Kraus_right:]]");
    // Entries print as real+imagj, and a negative imaginary part keeps the '+' before its sign, as
    // in 0.5+-0.25j.
    const Kraus row(Dense(Dense::Constant(1, 2, cd(0.5, -0.25))));
    EXPECT_EQ(row.to_string(true), "[Kraus:\n[Kraus_left:\n[ [0.5+-0.25j 0.5+-0.25j]\n] \n]\n[Kraus_right:\n]\n]\n");
    const Kraus pairs(Eigens{dense({{1}}), dense({{2}})}, Eigens{dense({{3}}), dense({{0.1}})});
    EXPECT_EQ(pairs.to_string(false),
              "[Kraus:[Kraus_left:[ [1+0j] ]  [ [2+0j] ]  ][Kraus_right:[ [3+0j] ]   [ [0.1+0j] ]  ]]");
}

TEST(QIChannelKraus, EqualityWithinToleranceOfSameFormOnly) {
    const Kraus ab(Eigens{kA, kB});
    EXPECT_TRUE(ab.is_equal_with(Kraus(Eigens{kA, kB})));
    // Operator order matters, and a paired list never equals a single list, even with the same
    // left operators.
    EXPECT_FALSE(ab.is_equal_with(Kraus(Eigens{kB, kA})));
    EXPECT_FALSE(ab.is_equal_with(Kraus(Eigens{kA, kB}, Eigens{kA, kB})));
    const Dense zero = Dense::Zero(2, 2);
    Dense near = zero, off = zero, imag = zero;
    // A difference of 0.5e-4 in one entry compares equal. A difference of 1e-4, in either the real
    // or the imaginary part, does not.
    near(1, 0) = 0.5e-4;
    off(1, 0) = 1e-4;
    imag(0, 1) = cd(0, 1e-4);
    EXPECT_TRUE(Kraus(zero).is_equal_with(Kraus(near)));
    EXPECT_FALSE(Kraus(zero).is_equal_with(Kraus(off)));
    EXPECT_FALSE(Kraus(zero).is_equal_with(Kraus(imag)));
    // Status takes part: the converted operator is UNSET, the given one SQUARE.
    EXPECT_FALSE(Kraus(kA).is_equal_with(Kraus(Choi(Kraus(kA)))));

    const Choi choi(ab);
    const SuperOp superop(ab);
    testing::internal::CaptureStderr();
    // Calling the base QuantumChannel::is_equal_with across two forms returns false and prints a
    // warning, matched verbatim from stderr.
    EXPECT_FALSE(choi.QuantumChannel::is_equal_with(superop));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warrning: QuantumChannel | is_equal_with | This function is just for compare inner data of same type "
              "QuantumChannel. Returned false.\n");
    testing::internal::CaptureStderr();
    // When the dimensions differ, false comes back with nothing printed, even across forms and
    // from the derived comparison.
    EXPECT_FALSE(choi.QuantumChannel::is_equal_with(SuperOp(Kraus(kWide))));
    EXPECT_FALSE(Choi(Kraus(kWide)).is_equal_with(choi));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A default DensityMatrix is one qubit in |0><0|. X must send it to |1><1| through every form,
// keep qubit list {0} and pass the state's own equality.
TEST(QIChannelKraus, EvolveOfXFlipsTheGroundStateInEveryForm) {
    const Kraus x(dense({{0, 1}, {1, 0}}));
    for (const auto& f : all_forms()) {
        SCOPED_TRACE(f.name);
        const DensityMatrix flipped = f.convert(x)->evolve(DensityMatrix());
        expect_near(flipped, dense({{0, 0}, {0, 1}}), 1e-12);
        EXPECT_EQ(flipped.qubits(), std::vector<size_t>{0});
        EXPECT_TRUE(flipped.is_equal_with(DensityMatrix(dense({{0, 0}, {0, 1}}))));
    }
}

TEST(QIChannelKraus, ErrorTextsNameTheClass) {
    const Kraus x(dense({{0, 1}, {1, 0}}));
    const DensityMatrix two_qubits(2);
    const StateVector two_qubit_vector(2);
    const UnknownForm unknown;
    // The class whose input dim each form's evolve message names, in all_forms order. Kraus and
    // Chi both name Chi.
    const std::string dim_owner[] = {"Chi", "Choi", "SuperOp", "Chi", "PTM"};
    const auto forms = all_forms();
    for (size_t i = 0; i < forms.size(); ++i) {
        const std::string& name = forms[i].name;
        SCOPED_TRACE(name);
        const auto channel = forms[i].convert(x);
        const std::string evolve_message = "\nError: \t<Code Pos> " + name + " " + name +
                                           "::evolve\n\t<Requestment>The count of state's qbits should be same "
                                           "with " + dim_owner[i] + "'s input dim.\n\t<Problem> Here, they are "
                                           "different..\n";
        // A one-qubit channel given a two-qubit state, as a density matrix or a vector, must throw
        // the same text.
        expect_throw_with<std::runtime_error>([&] { channel->evolve(two_qubits); }, evolve_message);
        expect_throw_with<std::runtime_error>([&] { channel->evolve(two_qubit_vector); }, evolve_message);
        // Converting a channel with an unknown tag is refused by the target form's constructor,
        // which names itself three times.
        expect_throw_with<std::runtime_error>(
            [&] { forms[i].convert(unknown); },
            "\nError: \t<Code Pos> " + name + " " + name + "::" + name +
                "\n\t<Requestment>Supported QuantumChannel representation are Choi, Kraus, Chi, SuperOp, PTM.\n"
                "\t<Problem> The input other is not in these.\n");
    }
    const std::string matrix_as_message =
        "\nError: \t<Code Pos> QuantumChannel QuantumChannel::matrix_as\n\t<Requestment> The target should be a "
        "matrix form: Choi, SuperOp, Chi or PTM, and the channel of a known form.\n\t<Problem> Here, one of them "
        "is not.\n";
    // matrix_as refuses KRAUS as a target because it is not a matrix form.
    expect_throw_with<std::runtime_error>([&] { x.matrix_as(QuantumChannel::Representation::KRAUS); },
                                          matrix_as_message);
    // The unknown-form channel reaches the same matrix_as refusal when evolved.
    expect_throw_with<std::runtime_error>([&] { unknown.evolve(DensityMatrix()); }, matrix_as_message);
    // An empty Kraus has input dimension 0, so evolving a one-qubit state fails the dimension
    // check.
    expect_throw_with<std::runtime_error>([] { Kraus().evolve(DensityMatrix()); },
                                          "\nError: \t<Code Pos> Kraus Kraus::evolve\n\t<Requestment>The count of "
                                          "state's qbits should be same with Chi's input dim.\n\t<Problem> Here, "
                                          "they are different..\n");
}

TEST(QIChannelKraus, DecompositionToleranceIsRelativeToTheChoiNorm) {
    const auto relative_error = [](const Dense& got, const Dense& want) { return (got - want).norm() / want.norm(); };
    // A tiny completely positive map keeps its operators instead of becoming the zero map.
    const Operators tiny{1e-7 * Dense::Identity(2, 2)};
    // The Choi matrix is 1e-14 vec(I) vec(I)^dagger, whose only non-zero eigenvalue is 2e-14. A
    // fixed cutoff would discard it and give the zero map, while one scaled by the Choi norm keeps
    // it.
    const Kraus tiny_back{Choi{Kraus(Eigens(tiny.begin(), tiny.end()))}};
    EXPECT_LT(relative_error(Choi{tiny_back}.dense_copy(), reference_choi(tiny)), 1e-12);
    EXPECT_TRUE(tiny_back.right().empty());

    // Maps near 1e-6 that are not Hermitian-preserving, and ones with a small
    // negative Choi eigenvalue, take the exact pairs.
    const Operators left{1e-6 * kA, 1e-6 * kD}, right{1e-6 * kB, 1e-6 * kC};
    Dense pairs_choi = Dense::Zero(4, 4);
    // The expected Choi matrix of the pairs is the sum of vec(L_i) vec(R_i)^dagger, with entries
    // of order 1e-12. It must still be rebuilt to 1e-12 relative error.
    for (size_t i = 0; i < left.size(); ++i) pairs_choi += vec(left[i]) * vec(right[i]).adjoint();
    const Kraus from_pairs{Choi{Kraus(Eigens(left.begin(), left.end()), Eigens(right.begin(), right.end()))}};
    EXPECT_FALSE(from_pairs.right().empty());
    EXPECT_LT(relative_error(Choi{from_pairs}.dense_copy(), pairs_choi), 1e-12);

    // The pairs (K, K) of a channel and (-eps D, D): a Hermitian Choi matrix
    // with one eigenvalue just below zero.
    Operators cptp = random_cptp(2, 2, 7);
    Eigens with_left(cptp.begin(), cptp.end()), with_right(cptp.begin(), cptp.end());
    with_left.push_back(-5e-5 * kD);
    with_right.push_back(kD);
    // vec(kD) has squared norm 3, so the subtracted term has norm 1.5e-4. That is small beside the
    // channel's Choi matrix, yet dropping it would break the 1e-12 relative bound.
    const Dense hermitian_choi = reference_choi(cptp) - 5e-5 * vec(kD) * vec(kD).adjoint();
    const Kraus indefinite{Choi{Kraus(with_left, with_right)}};
    EXPECT_FALSE(indefinite.right().empty());
    EXPECT_LT(relative_error(Choi{indefinite}.dense_copy(), hermitian_choi), 1e-12);
}

TEST(QIChannelKraus, NonFiniteMatricesAreRefusedBeforeAnyDecomposition) {
    Dense op = kA;
    op(1, 0) = std::nan("");
    // The NaN must be reported by the finiteness check rather than reach the eigen-decomposition.
    // L2 refuses an infinity with the same text.
    expect_throw_with<std::runtime_error>([&] { Kraus{Choi{Kraus(Eigens{op})}}; }, "matrix is not finite");
    op(1, 0) = std::numeric_limits<double>::infinity();
    expect_throw_with<std::runtime_error>([&] { ComplexMatrix(op).L2(); }, "matrix is not finite");
}

TEST(QIChannelKraus, UnpairedListsAreRefusedWhereTheyAreUsed) {
    // push_back lets the lists reach unequal lengths, which the constructor would refuse.
    // Conversion and evolution therefore check again and report both counts.
    Kraus unpaired(Eigens{kA, kD});
    unpaired.push_back(ComplexMatrix(kB), Kraus::RIGHT);
    const std::string message =
        "\nError: \t<Code Pos> Kraus Kraus::convert\n\t<Requestment> The right Kraus list should be empty or as long "
        "as the left one.\n\t<Problem> Here, the left list holds 2 operators and the right list 1.\n";
    expect_throw_with<std::runtime_error>([&] { Choi{unpaired}; }, message);
    expect_throw_with<std::runtime_error>([&] { unpaired.evolve(DensityMatrix()); }, message);
    // Once the right list also holds two operators, the same conversion succeeds.
    unpaired.push_back(ComplexMatrix(kC), Kraus::RIGHT);
    EXPECT_NO_THROW(Choi{unpaired});
}
