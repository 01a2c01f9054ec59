/*
 * Tests the Hellinger distance and fidelity, the KL divergence over discrete lists and over
 * densities sampled across a range, and the finite-difference Gradient over uniform spacing, over
 * sample points and along one axis of a flattened grid. It also tests the Divergence sum of
 * partial derivatives. Each refusal is checked against the full exception text. These texts are
 * built from shared heads and small helpers, so indices, distribution names and numbers appear as
 * the library prints them. Helpers in the unnamed namespace compute reference values: the
 * Bhattacharyya coefficient for the Hellinger pair, and function samples at chosen points for the
 * gradient checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "QuantumInformation/Analysis.h"
#include "QuantumInformation/Gradient.h"
#include "TestSupport.h"

using namespace Vexil3::QuantumInformation;

namespace {

constexpr double kPi = 3.14159265358979323846;

// These texts are matched exactly as written, including leading newlines and the differing spacing
// between the negative-value and sum messages, so they must follow any change to the library's
// wording.
const std::string kHellingerNegativeP =
    "\nError: \t<Code Pos> Analysis hellinger_distance\n\t<Requestment>Probability vals should be no negative.\n"
    "\t<Problem> Here be negative numbers in the first input probability distribution.\n";
const std::string kHellingerNegativeQ =
    "\nError: \t<Code Pos> Analysis hellinger_distance\n\t<Requestment>Probability vals should be no negative.\n"
    "\t<Problem> Here be negative numbers in the second input probability distribution.\n";
const std::string kHellingerSumP =
    "Error:\n\t<Code Pos> Analysis hellinger_distance\n\t<Request> Probability values'sum should be 1\n"
    "\t<Problem> Here, the probability values'sum of p is not 1 using +- 1e-6 as tolerance \n";
const std::string kHellingerSumQ =
    "\nError:\n\t<Code Pos> Analysis hellinger_distance\n\t<Request> Probability values'sum should be 1\n"
    "\t<Problem> Here, the probability values'sum of q is not 1 using +- 1e-6 as tolerance \n";

const std::string kKLHead = "Error:\n\t<Code Pos> Analysis KL_divergence\n";
// Builds the sum error for the named distribution, so kl_sum_error('q') reads "values'sum of q is
// not 1".
std::string kl_sum_error(char name) {
    return kKLHead + "\t<Request> Probability values'sum should be 1\n\t<Problem> Here, the probability "
                     "values'sum of " +
           std::string(1, name) + " is not 1 using +- 1e-6 as tolerance \n";
}
// The index is zero-based and printed with a bare "th", so kl_negative_error(1, 'p') reads "the
// 1th probability value of p is negative".
std::string kl_negative_error(size_t index, char name) {
    return kKLHead + "\t<Request> Probability values should not be negative\n\t<Problem> Here, the " +
           std::to_string(index) + "th probability value of " + std::string(1, name) + " is negative\n";
}

// Shared prefix of the Gradient input errors; each case appends its own detail.
const std::string kGradientHead =
    "Warrning: {Position:QuantumInformation > Analysis > Gradient > operator()}, {Problem: The input parameters "
    "are incorrect. > ";

// Distance and fidelity through the Bhattacharyya coefficient BC = sum sqrt(p q):
// d^2 = 1 - BC and F = BC^2 for normalised distributions.
template <typename K>
void expect_matches_bhattacharyya(const std::unordered_map<K, double>& p, const std::unordered_map<K, double>& q) {
    // Keys found in only one map add nothing. In the int case below, only keys 1 and 2 are shared:
    // sqrt(0.6*0.2) + sqrt(0.3*0.5) ≈ 0.7337. The distance is then sqrt(0.2663) ≈ 0.5160 and the
    // fidelity ≈ 0.5383.
    double bc = 0;
    for (const auto& [key, value] : p)
        if (q.count(key)) bc += std::sqrt(value * q.at(key));
    EXPECT_NEAR(hellinger_distance(p, q), std::sqrt(1 - bc), 1e-12);
    EXPECT_NEAR(hellinger_fidelity(p, q), bc * bc, 1e-12);
}

// Samples f at each point in order. The result serves both as the values fed to Gradient and as
// the exact derivatives they are compared against.
std::vector<double> call_gradient_at(const std::vector<double>& xs, const std::function<double(double)>& f) {
    std::vector<double> values;
    for (const double x : xs) values.push_back(f(x));
    return values;
}

void expect_all_near(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance) {
    // ASSERT_EQ returns from the helper on a size mismatch, so the loop never indexes past the
    // shorter vector.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "entry " << i;
}

}  // namespace

TEST(QIHellinger, TextbookValues) {
    using Map = std::unordered_map<long long, double>;
    struct Case {
        Map p, q;
        double distance, fidelity;
    };
    // half is sqrt((sqrt 0.5 - 1)^2 + 0.5) / sqrt 2 for {0.5, 0.5} against {1}. It equals sqrt(1 -
    // sqrt 0.5) ≈ 0.5412, and the fidelity is (sqrt 0.5)^2 = 0.5.
    const double half = std::sqrt(std::pow(std::sqrt(0.5) - 1, 2) + 0.5) / std::sqrt(2.0);
    // The cases cover the same distribution with keys inserted in another order, disjoint
    // supports, and one shared key holding half of p's mass.
    const std::vector<Case> cases = {
        {{{0, 0.25}, {1, 0.75}}, {{1, 0.75}, {0, 0.25}}, 0.0, 1.0},
        {{{0, 1.0}}, {{1, 1.0}}, 1.0, 0.0},
        {{{0, 0.5}, {1, 0.5}}, {{0, 1.0}}, half, 0.5},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(hellinger_distance(c.p, c.q), c.distance, 1e-12);
        EXPECT_NEAR(hellinger_fidelity(c.p, c.q), c.fidelity, 1e-12);
    }
    EXPECT_NEAR(half, 0.541196, 1e-6);
}

TEST(QIHellinger, EveryKeyTypeAgreesWithTheBhattacharyyaCoefficient) {
    expect_matches_bhattacharyya<int>({{0, 0.1}, {1, 0.6}, {2, 0.3}}, {{1, 0.2}, {2, 0.5}, {3, 0.3}});
    expect_matches_bhattacharyya<long>({{0, 0.1}, {1, 0.6}, {2, 0.3}}, {{1, 0.2}, {2, 0.5}, {3, 0.3}});
    expect_matches_bhattacharyya<long long>({{-5, 0.4}, {7, 0.6}}, {{7, 0.9}, {8, 0.1}});
    expect_matches_bhattacharyya<std::string>({{"00", 0.45}, {"11", 0.55}}, {{"00", 0.5}, {"01", 0.1}, {"11", 0.4}});
}

TEST(QIHellinger, SumsWithinToleranceAreNormalised) {
    using Map = std::unordered_map<int, double>;
    // A sum of 1 + 5e-7 lies inside the 1e-6 tolerance and is rescaled to 1, so the distance is
    // exactly zero. In the second call q sums to 1 - 5e-7 and has a zero entry. After rescaling it
    // matches {0.5, 0.5} without that key.
    EXPECT_EQ(hellinger_distance(Map{{0, 1 + 5e-7}}, Map{{0, 1.0}}), 0.0);
    EXPECT_EQ(hellinger_distance(Map{{0, 1.0}}, Map{{0, 0.5 - 2.5e-7}, {1, 0.0}, {2, 0.5 - 2.5e-7}}),
              hellinger_distance(Map{{0, 1.0}}, Map{{0, 0.5}, {2, 0.5}}));
}

TEST(QIHellinger, RefusesNegativeValuesAndBadSums) {
    using Map = std::unordered_map<std::string, double>;
    const Map good{{"0", 1.0}};
    struct Case {
        Map p, q;
        // Messages are held by reference to the namespace constants, which outlive the cases
        // vector.
        const std::string& message;
    };
    // In the first case p sums to 1 yet fails as negative. When both inputs are bad, p is
    // reported, not q. An empty p fails the sum check, and so does a NaN, rather than the negative
    // check.
    const std::vector<Case> cases = {
        {{{"0", 1.5}, {"1", -0.5}}, good, kHellingerNegativeP},
        {{{"0", 1 + 2e-6}}, good, kHellingerSumP},
        {{}, good, kHellingerSumP},
        {good, {{"0", -0.5}, {"1", 1.5}}, kHellingerNegativeQ},
        {good, {{"0", 0.5}}, kHellingerSumQ},
        {{{"0", -1.0}}, {{"0", -1.0}}, kHellingerNegativeP},
        {{{"0", std::nan("")}}, good, kHellingerSumP},  // NaN is no probability
    };
    for (const Case& c : cases) {
        // The distance and the fidelity apply the same checks and messages.
        expect_throw_with<std::runtime_error>([&] { hellinger_distance(c.p, c.q); }, c.message);
        expect_throw_with<std::runtime_error>([&] { hellinger_fidelity(c.p, c.q); }, c.message);
    }
}

TEST(QIKLDivergence, DiscreteValues) {
    EXPECT_EQ(KL_divergence({0.5, 0.5}, {0.5, 0.5}), 0.0);
    // Sums p log(p / q): 0.5 log(0.5 / 0.25) + 0.5 log(0.5 / 0.75).
    EXPECT_NEAR(KL_divergence({0.5, 0.5}, {0.25, 0.75}), 0.5 * std::log(2.0) + 0.5 * std::log(2.0 / 3.0), 1e-15);
    // Entries of q past the end of p are not read.
    EXPECT_NEAR(KL_divergence({0.2, 0.8}, {0.4, 0.6, 7.0}), 0.2 * std::log(0.5) + 0.8 * std::log(0.8 / 0.6), 1e-15);
}

TEST(QIKLDivergence, ZeroTermsAndInfiniteDivergence) {
    // A term with p = 0 counts as zero, leaving 1 * log(1 / 0.5) = log 2. A zero q where p is
    // positive makes the result infinite, and the density form follows the same rules at each
    // sample.
    EXPECT_NEAR(KL_divergence({1.0, 0.0}, {0.5, 0.5}), std::log(2.0), 1e-15);
    EXPECT_EQ(KL_divergence({0.5, 0.5}, {1.0, 0.0}), std::numeric_limits<double>::infinity());
    const auto one = [](double) { return 1.0; };
    const auto none = [](double) { return 0.0; };
    EXPECT_EQ(KL_divergence(one, none, 0, 1, 0.25), std::numeric_limits<double>::infinity());
    EXPECT_EQ(KL_divergence(none, one, 0, 1, 0.25), 0.0);
}

TEST(QIKLDivergence, DiscreteRefusals) {
    struct Case {
        std::vector<double> p, q;
        std::string message;
    };
    // Negative-value messages carry the zero-based index and the name, and a zero in q is allowed.
    // {0.5, 0.4} sums to 0.9 and an empty p sums to 0. A NaN gets its own message rather than the
    // sum one. When q is shorter than p, the message gives both lengths.
    const std::vector<Case> cases = {
        {{0.5, -0.5, 1.0}, {0.5, 0.5, 0.0}, kl_negative_error(1, 'p')},
        {{0.5, 0.5, 0.0}, {0.5, 0.5, -1.0}, kl_negative_error(2, 'q')},
        {{0.5, 0.4}, {0.5, 0.5}, kl_sum_error('p')},
        {{}, {}, kl_sum_error('p')},
        {{0.5, std::nan(""), 0.5}, {0.5, 0.5, 0.0}, kKLHead + "\t<Request> Probability values should be numbers\n"
                                                           "\t<Problem> Here, the 1th probability value of p is NaN\n"},
        {{0.5, 0.5}, {1.0}, kKLHead + "\t<Request> q should hold a probability value for every value of p\n"
                                      "\t<Problem> Here, q holds 1 values and p holds 2\n"},
    };
    for (const Case& c : cases) expect_throw_with<std::runtime_error>([&] { KL_divergence(c.p, c.q); }, c.message);
}

TEST(QIKLDivergence, DensitiesOfTwoGaussians) {
    // KL(N(0, 1) || N(1, 1)) = 1/2.
    const auto gaussian = [](double mean) {
        return [mean](double x) { return std::exp(-(x - mean) * (x - mean) / 2) / std::sqrt(2 * kPi); };
    };
    // Integrating from -12 to 12 with step 1e-3 lands within 1e-9 of the exact value.
    EXPECT_NEAR(KL_divergence(gaussian(0), gaussian(1), -12, 12, 1e-3), 0.5, 1e-9);

    // With a range whose start equals or exceeds its end, the result is 0 and neither density is
    // called.
    int calls = 0;
    const auto counted = [&calls](double) { return ++calls, 1.0; };
    EXPECT_EQ(KL_divergence(counted, counted, 1, 1, 0.1), 0.0);
    EXPECT_EQ(KL_divergence(counted, counted, 2, 1, 0.1), 0.0);
    EXPECT_EQ(calls, 0);
}

TEST(QIKLDivergence, DensityRefusals) {
    const auto one = [](double) { return 1.0; };
    // Starting at 0 with dx = 0.25, the sample at x = 0.5 is the first negative one, and the
    // message names p.
    const auto negative = [](double x) { return x < 0.5 ? 1.0 : -1.0; };
    expect_throw_with<std::runtime_error>(
        [&] { KL_divergence(negative, one, 0, 1, 0.25); },
        kKLHead + "\t<Request> Probability values should not be negative\n\t<Problem> Here, generate a negative "
                  "probability value by probability density function p \n");
    // dx must be positive and is printed in default stream form, so 0, -0.5 and NaN appear as 0,
    // -0.5 and nan.
    const std::string step_error = kKLHead + "\t<Request> The step dx should be positive\n\t<Problem> Here, dx is ";
    expect_throw_with<std::runtime_error>([&] { KL_divergence(one, one, 0, 1, 0); }, step_error + "0\n");
    expect_throw_with<std::runtime_error>([&] { KL_divergence(one, one, 0, 1, -0.5); }, step_error + "-0.5\n");
    expect_throw_with<std::runtime_error>([&] { KL_divergence(one, one, 0, 1, std::nan("")); }, step_error + "nan\n");
    // Near 1e16, neighbouring doubles are 2 apart, so adding 0.5 leaves x unchanged. The loop
    // could not advance, so this is refused before sampling.
    expect_throw_with<std::runtime_error>(
        [&] { KL_divergence(one, one, 1e16, 1e16 + 10, 0.5); },
        kKLHead + "\t<Request> The step dx should move x forward\n\t<Problem> Here, x + dx == x at x = 1e+16 with "
                  "dx = 0.5\n");
    // An empty std::function surfaces as std::bad_function_call from the call itself, not as a
    // runtime_error.
    EXPECT_THROW(KL_divergence(std::function<double(double)>{}, one, 0, 1, 0.5), std::bad_function_call);
    const double inf = std::numeric_limits<double>::infinity();
    // An infinite bound is refused, and the range is printed as [0, inf).
    expect_throw_with<std::runtime_error>([&] { KL_divergence(one, one, 0, inf, 0.5); },
                                          kKLHead + "\t<Request> The range and the step should be finite\n"
                                                    "\t<Problem> Here, the range is [0, inf) and dx is 0.5\n");
    // A range of 1 with step 1e-300 holds 1e300 steps, above the 1e9 limit.
    expect_throw_with<std::runtime_error>([&] { KL_divergence(one, one, 0, 1, 1e-300); },
                                          kKLHead + "\t<Request> The range should hold at most 1000000000 steps of "
                                                    "dx\n\t<Problem> Here, it holds 1e+300 steps\n");
    const auto nan = [](double) { return std::nan(""); };
    // A NaN from either density is reported at the first sample where it appears, here x = 0.
    expect_throw_with<std::runtime_error>([&] { KL_divergence(one, nan, 0, 1, 0.5); },
                                          kKLHead + "\t<Request> Probability values should be numbers\n"
                                                    "\t<Problem> Here, p or q is NaN at x = 0\n");
}

TEST(QIGradient, UniformSpacing) {
    const Gradient gradient;
    const std::vector<double> squares = {0, 1, 4, 9};
    // Interior points use central differences: (4 - 0) / 2 = 2 and (9 - 1) / 2 = 4. With
    // edge_order 1 the ends are one-sided: 1 - 0 = 1 and 9 - 4 = 5. With edge_order 2 they use
    // three points: (-3*0 + 4*1 - 4) / 2 = 0 and (3*9 - 4*4 + 1) / 2 = 6.
    EXPECT_EQ(gradient(squares, 1.0, 1), (std::vector<double>{1, 2, 4, 5}));
    EXPECT_EQ(gradient(squares, 1.0, 2), (std::vector<double>{0, 2, 4, 6}));
    // Two values allow only edge_order 1, and both ends get (3 - 0) / 0.5 = 6.
    EXPECT_EQ(gradient(std::vector<double>{0, 3}, 0.5, 1), (std::vector<double>{6, 6}));
}

TEST(QIGradient, SamplePointsAreExactForQuadratics) {
    const Gradient gradient;
    // Evenly spaced sample points give exactly the scalar-spacing result.
    EXPECT_EQ(gradient({0, 1, 4, 9}, {0, 1, 2, 3}, 2), gradient({0, 1, 4, 9}, 1.0, 2));
    // Uneven points {0, 1, 3, 4} with values x^2 still give the exact derivative 2x, since the
    // second-order formulas are exact for quadratics.
    expect_all_near(gradient({0, 1, 9, 16}, {0, 1, 3, 4}, 2), {0, 2, 6, 8}, 1e-12);

    const std::vector<double> xs = {-1.3, -0.2, 0.1, 0.9, 2.5, 2.6};
    const std::vector<double> values = call_gradient_at(xs, [](double x) { return 3 * x * x - 2 * x + 1; });
    // For 3x^2 - 2x + 1 at irregular points, edge_order 2 matches the exact derivative 6x - 2 at
    // every point.
    expect_all_near(gradient(values, xs, 2), call_gradient_at(xs, [](double x) { return 6 * x - 2; }), 1e-10);
    // First-order ends are the one-sided difference quotients.
    const std::vector<double> first = gradient(values, xs, 1);
    EXPECT_NEAR(first.front(), (values[1] - values[0]) / (xs[1] - xs[0]), 1e-12);
    EXPECT_NEAR(first.back(), (values[5] - values[4]) / (xs[5] - xs[4]), 1e-12);
}

TEST(QIGradient, GridLineThroughTheOrigin) {
    // f(x, y) = x^2 + 5 y^2 + x y on a 3 x 4 grid, flattened row by row.
    const std::vector<double> x = {0, 1, 3}, y = {0, 0.5, 1, 2};
    // Row-major flattening puts f(x[i], y[j]) at index 4i + j, which matches the {3, 4} shape
    // passed below.
    std::vector<double> values;
    for (const double xi : x)
        for (const double yj : y) values.push_back(xi * xi + 5 * yj * yj + xi * yj);
    const Gradient gradient;
    // The results follow the line where the other index is zero: along axis 0 at y = 0, and along
    // axis 1 at x = 0.
    expect_all_near(gradient(values, {3, 4}, x, 0, 2), {0, 2, 6}, 1e-12);           // 2x + y at y = 0
    expect_all_near(gradient(values, {3, 4}, y, 1, 2), {0, 5, 10, 20}, 1e-12);     // 10y + x at x = 0

    // A shape whose product, 15, differs from the 12 values fails in the reshape step, with that
    // step's own message.
    expect_throw_with<std::runtime_error>(
        [&] { gradient(values, {3, 5}, x, 0, 2); },
        "Warrning: {Position:QuantumInformation > CSquareMatrix > Reshape > init }, {Problem: The input parameters "
        "are incorrect. > src_total must equal dst_total}");
    // Axis 2 is out of range for two dims. Axis 1 has 4 entries, but x holds only 3 points.
    expect_throw_with<std::runtime_error>([&] { gradient(values, {3, 4}, x, 2, 2); },
                                          kGradientHead + "axis must be below the number of dims.}");
    expect_throw_with<std::runtime_error>([&] { gradient(values, {3, 4}, x, 1, 2); },
                                          kGradientHead + "xs must hold one sample point per entry along axis.}");
}

TEST(QIGradient, RefusesMismatchedOrTooShortInput) {
    const Gradient gradient;
    expect_throw_with<std::runtime_error>([&] { gradient({0, 1, 4, 9}, {0, 1, 2}, 2); },
                                          kGradientHead + "The sizes of fun_vals and xs are different.");
    // With edge_order 1, zero or one value fails. With edge_order 2, two values fail, in both the
    // spacing and the sample-point forms.
    const std::string too_short = kGradientHead + "fun_vals needs at least 2 values, and 3 when edge_order is not 1.}";
    expect_throw_with<std::runtime_error>([&] { gradient({}, 1.0, 1); }, too_short);
    expect_throw_with<std::runtime_error>([&] { gradient({1}, 1.0, 1); }, too_short);
    expect_throw_with<std::runtime_error>([&] { gradient({1, 2}, 1.0, 2); }, too_short);
    expect_throw_with<std::runtime_error>([&] { gradient({1, 2}, {0, 1}, 2); }, too_short);

    // The edge and interval helpers check sizes themselves: out must match fun_vals, and spacings
    // must be one entry shorter than fun_vals.
    std::vector<double> out(2);
    expect_throw_with<std::runtime_error>([&] { gradient.process_left_edge(out, {1, 2, 3}, 1.0, 2); },
                                          kGradientHead + "out must have as many entries as fun_vals.}");
    std::vector<double> out3(3);
    expect_throw_with<std::runtime_error>([&] { gradient.process_interval(out3, {1, 2, 3}, std::vector<double>{1.0}); },
                                          kGradientHead + "spacings must have one entry less than fun_vals.}");
}

TEST(QIDivergence, CentralForwardAndBackwardDifferences) {
    const auto f = [](std::vector<double> x) { return x[0] * x[0] + 3 * x[1]; };
    const Divergence divergence;
    // Divergence sums the partial derivatives of f: 2x0 + 3 at x0 = 1 gives 5, and central
    // differences are exact for this quadratic.
    EXPECT_NEAR(divergence(f, {1, 2}, 0.001), 5.0, 1e-9);
    // A forward difference on x0 gives ((1.001)^2 - 1) / 0.001 = 2.001, and the backward
    // difference on the linear x1 term is exactly 3.
    EXPECT_NEAR(divergence(f, {1, 2}, {Divergence::FORWARD, Divergence::BACKWARD}, 0.001), 2.001 + 3, 1e-9);
    // A kind value outside the enumerators is computed like CENTRAL, and an empty point gives 0.
    EXPECT_EQ(divergence(f, {1, 2}, {Divergence::CENTRAL, static_cast<Divergence::DifferentialT>(7)}, 0.001),
              divergence(f, {1, 2}, 0.001));
    EXPECT_EQ(divergence(f, {}, 0.001), 0.0);

    // The kind list must have one entry per coordinate; the position text is matched as the
    // library writes it.
    expect_throw_with<std::runtime_error>(
        [&] { divergence(f, {1, 2}, {Divergence::FORWARD}, 0.001); },
        "Warrning: {Position:QuantumInformation > Analysis > KLDivergence > operator()}, {Problem: The input "
        "parameters are incorrect. > The sizes of fun_dts and xs are different.");
}

TEST(QIDivergence, EvaluationPointsAndOrder) {
    std::vector<double> seen;
    // The comma operator records x[0] and returns 0, so only the points and their call order
    // matter.
    const auto record = [&seen](std::vector<double> x) { return seen.push_back(x[0]), 0.0; };
    const Divergence divergence;
    const std::vector<std::pair<Divergence::DifferentialT, std::vector<double>>> cases = {
        {Divergence::FORWARD, {1.5, 1.0}},
        {Divergence::BACKWARD, {1.0, 0.5}},
        {Divergence::CENTRAL, {1.5, 0.5}},
    };
    // FORWARD evaluates at x + h then x, BACKWARD at x then x - h, and CENTRAL at x + h then x -
    // h. seen is cleared so each case sees only its own calls.
    for (const auto& [kind, expected] : cases) {
        seen.clear();
        divergence(record, {1.0}, {kind}, 0.5);
        EXPECT_EQ(seen, expected);
    }
}
