/*
 * Holds the table of composite gates, each rewritten as a sequence of simpler named gates whose
 * angles are functions of the composite gate's parameters. In every entry, the first number covers
 * the qubit indices its steps use and the second the count of parameters its angles read; for
 * example, CU3 has 2 and 3 and reads p[0] to p[2]. Helpers build the repeated pieces: the H-CP-H
 * controlled root, the XX±YY skeleton and the long multi-controlled X networks. The table is built
 * once and then handed out by reference.
 */
#include "CompositeGateRecipes.h"

namespace VexilCompiler {

namespace {

// This is pi to double precision.
constexpr double kPi = 3.141592653589793;

// These fixed angles ignore the gate's parameters but fill the same Angle slot as the parameter
// readers below.
constexpr Angle kPi8 = [](const GateParams&) { return kPi / 8; };
constexpr Angle kMinusPi8 = [](const GateParams&) { return -kPi / 8; };
constexpr Angle kPi4 = [](const GateParams&) { return kPi / 4; };
constexpr Angle kMinusPi4 = [](const GateParams&) { return -kPi / 4; };
constexpr Angle kPi2 = [](const GateParams&) { return kPi / 2; };
constexpr Angle kMinusPi2 = [](const GateParams&) { return -kPi / 2; };
constexpr Angle kPiAngle = [](const GateParams&) { return kPi; };
constexpr Angle kZero = [](const GateParams&) { return 0.0; };

// Each reader indexes the parameter list, so it needs that many parameters: p1 needs at least two.
double p0(const GateParams& p) { return p[0]; }
double p1(const GateParams& p) { return p[1]; }
double minus_p1(const GateParams& p) { return 0 - p[1]; }
double half_p0(const GateParams& p) { return p[0] * 0.5; }
double minus_half_p0(const GateParams& p) { return p[0] * (-0.5); }

// H on the target, CP(angle) from `control` to the target, H on the target:
// the controlled square root of X (or of its adjoint) for angle ±pi/2, and
// the triples of the three-controlled square root of X for ±pi/8.
std::vector<RecipeStep> controlled_root(std::size_t control, std::size_t target, Angle angle) {
    return {{"H", {target}, {}}, {"CP", {control, target}, {angle}}, {"H", {target}, {}}};
}

// The parts are concatenated in the given order, so the step order inside each part is kept.
std::vector<RecipeStep> joined(std::initializer_list<std::vector<RecipeStep>> parts) {
    std::vector<RecipeStep> steps;
    for (const auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

// Rotation by XX+YY or XX-YY (angles theta, beta) on two qubits; the two
// differ in the signs of the three angles passed.
std::vector<RecipeStep> xx_yy(Angle first, Angle second_ry, Angle last) {
    // The three angle slots are the first RZ on qubit 1, the RY on qubit 0 and the last RZ on
    // qubit 1, while the RY on qubit 1 always gets -p[0]/2. With p = (1, 0.3), XXMinusYY gives
    // RZ(-0.3), RY(0.5) on qubit 0, RY(-0.5) on qubit 1 and RZ(0.3), and xx_plus_yy differs only
    // in giving RY(-0.5) on qubit 0.
    return {{"RZ", {1}, {first}},        {"RZ", {0}, {kMinusPi2}}, {"SX", {0}, {}},
            {"RZ", {0}, {kPi2}},         {"S", {1}, {}},           {"CNOT", {0, 1}, {}},
            {"RY", {0}, {second_ry}},    {"RY", {1}, {minus_half_p0}}, {"CNOT", {0, 1}, {}},
            {"SDG", {1}, {}},            {"RZ", {0}, {kMinusPi2}}, {"SXDG", {0}, {}},
            {"RZ", {0}, {kPi2}},         {"RZ", {1}, {last}}};
}

std::vector<RecipeStep> c3sqrtx() {
    // Seven controlled roots, all targeting qubit 3, alternate in sign +pi/8, -pi/8, ... +pi/8,
    // with six CNOTs among the controls between them.
    return joined({controlled_root(0, 3, kPi8),
                   {{"CNOT", {0, 1}, {}}},
                   controlled_root(1, 3, kMinusPi8),
                   {{"CNOT", {0, 1}, {}}},
                   controlled_root(1, 3, kPi8),
                   {{"CNOT", {1, 2}, {}}},
                   controlled_root(2, 3, kMinusPi8),
                   {{"CNOT", {0, 2}, {}}},
                   controlled_root(2, 3, kPi8),
                   {{"CNOT", {1, 2}, {}}},
                   controlled_root(2, 3, kMinusPi8),
                   {{"CNOT", {0, 2}, {}}},
                   controlled_root(2, 3, kPi8)});
}

std::vector<RecipeStep> c3x() {
    // The 31 steps put H on qubit 3 around a network of P(±pi/8) phases and CNOTs that spreads
    // parities of the four qubits.
    return {{"H", {3}, {}},          {"P", {0}, {kPi8}},      {"P", {1}, {kPi8}},      {"P", {2}, {kPi8}},
            {"P", {3}, {kPi8}},      {"CNOT", {0, 1}, {}},    {"P", {1}, {kMinusPi8}}, {"CNOT", {0, 1}, {}},
            {"CNOT", {1, 2}, {}},    {"P", {2}, {kMinusPi8}}, {"CNOT", {0, 2}, {}},    {"P", {2}, {kPi8}},
            {"CNOT", {1, 2}, {}},    {"P", {2}, {kMinusPi8}}, {"CNOT", {0, 2}, {}},    {"CNOT", {2, 3}, {}},
            {"P", {3}, {kMinusPi8}}, {"CNOT", {1, 3}, {}},    {"P", {3}, {kPi8}},      {"CNOT", {2, 3}, {}},
            {"P", {3}, {kMinusPi8}}, {"CNOT", {0, 3}, {}},    {"P", {3}, {kPi8}},      {"CNOT", {2, 3}, {}},
            {"P", {3}, {kMinusPi8}}, {"CNOT", {1, 3}, {}},    {"P", {3}, {kPi8}},      {"CNOT", {2, 3}, {}},
            {"P", {3}, {kMinusPi8}}, {"CNOT", {0, 3}, {}},    {"H", {3}, {}}};
}

std::vector<NamedRecipe> make_recipes() {
    // The U2(0, pi) step is shared: RCCX puts it on qubit 2 and RC3X on qubit 3.
    const RecipeStep u2_0_pi_on2{"U2", {2}, {kZero, kPiAngle}};
    const RecipeStep u2_0_pi_on3{"U2", {3}, {kZero, kPiAngle}};
    return {
        {"SX", {1, 0, {{"SDG", {}, {}}, {"H", {}, {}}, {"SDG", {}, {}}}}},
        {"SXDG", {1, 0, {{"S", {}, {}}, {"H", {}, {}}, {"S", {}, {}}}}},
        {"V", {1, 0, {{"SDG", {}, {}}, {"H", {}, {}}}}},
        {"W", {1, 0, {{"H", {}, {}}, {"S", {}, {}}}}},
        {"TDG", {1, 0, {{"P", {}, {kMinusPi4}}}}},
        {"R", {1, 2,
               {{"U3", {},
                 {p0, [](const GateParams& p) { return p[1] + (-kPi / 2); },
                  [](const GateParams& p) { return kPi / 2 - p[1]; }}}}}},
        {"dcx", {2, 0, {{"CNOT", {0, 1}, {}}, {"CNOT", {1, 0}, {}}}}},
        // Controlled S and its adjoint are controlled phases of +-pi/2.
        {"CS", {2, 0, {{"CP", {0, 1}, {kPi2}}}}},
        {"csdg", {2, 0, {{"CP", {0, 1}, {kMinusPi2}}}}},
        {"CSX", {2, 0, controlled_root(0, 1, kPi2)}},
        {"CY", {2, 0, {{"SDG", {1}, {}}, {"CNOT", {0, 1}, {}}, {"S", {1}, {}}}}},
        {"ECR", {2, 0, {{"RZX", {}, {kPi4}}, {"X", {0}, {}}, {"RZX", {}, {kMinusPi4}}}}},
        {"CCZ", {3, 0, {{"H", {2}, {}}, {"TOFFOLI", {}, {}}, {"H", {2}, {}}}}},
        {"CSWAP", {3, 0, {{"CNOT", {2, 1}, {}}, {"TOFFOLI", {0, 1, 2}, {}}, {"CNOT", {2, 1}, {}}}}},
        {"CH", {2, 0,
                {{"H", {1}, {}}, {"SDG", {1}, {}}, {"CNOT", {0, 1}, {}}, {"H", {1}, {}}, {"T", {1}, {}},
                 {"CNOT", {0, 1}, {}}, {"T", {1}, {}}, {"H", {1}, {}}, {"S", {1}, {}}, {"X", {1}, {}},
                 {"S", {0}, {}}}}},
        {"CU3", {2, 3,
                 {{"P", {0}, {[](const GateParams& p) { return (p[2] + p[1]) * 0.5; }}},
                  {"P", {1}, {[](const GateParams& p) { return (p[2] - p[1]) * 0.5; }}},
                  {"CNOT", {0, 1}, {}},
                  {"U3", {1}, {minus_half_p0, kZero, [](const GateParams& p) { return (p[1] + p[2]) * (-0.5); }}},
                  {"CNOT", {0, 1}, {}},
                  {"U3", {1}, {half_p0, p1, kZero}}}}},
        {"XXMinusYY", {2, 2, xx_yy(minus_p1, half_p0, p1)}},
        // The XX+YY rotation of (theta, beta): the steps of the listed recipe
        // run with both angles negated.
        {"xx_plus_yy", {2, 2, xx_yy(minus_p1, minus_half_p0, p1)}},
        {"RCCX", {3, 0,
                  {u2_0_pi_on2, {"P", {2}, {kPi4}}, {"CNOT", {1, 2}, {}}, {"P", {2}, {kMinusPi4}},
                   {"CNOT", {0, 2}, {}}, {"P", {2}, {kPi4}}, {"CNOT", {1, 2}, {}}, {"P", {2}, {kMinusPi4}},
                   u2_0_pi_on2}}},
        {"RC3X", {4, 0,
                  {u2_0_pi_on3, {"P", {3}, {kPi4}}, {"CNOT", {2, 3}, {}}, {"P", {3}, {kMinusPi4}}, u2_0_pi_on3,
                   {"CNOT", {0, 3}, {}}, {"P", {3}, {kPi4}}, {"CNOT", {1, 3}, {}}, {"P", {3}, {kMinusPi4}},
                   {"CNOT", {0, 3}, {}}, {"P", {3}, {kPi4}}, {"CNOT", {1, 3}, {}}, {"P", {3}, {kMinusPi4}},
                   u2_0_pi_on3, {"P", {3}, {kPi4}}, {"CNOT", {2, 3}, {}}, {"P", {3}, {kMinusPi4}},
                   u2_0_pi_on3}}},
        {"C3SQRTX", {4, 0, c3sqrtx()}},
        {"C3X", {4, 0, c3x()}},
        {"C4X", {5, 0,
                 joined({controlled_root(3, 4, kPi2),
                         {{"C3X", {0, 1, 2, 3}, {}}},
                         controlled_root(3, 4, kMinusPi2),
                         {{"C3X", {0, 1, 2, 3}, {}}, {"C3SQRTX", {0, 1, 2, 4}, {}}}})}},
    };
}

}  // namespace

const std::vector<NamedRecipe>& composite_gate_recipes() {
    // This function-local static is initialised once, on the first call, and every later call
    // returns the same vector.
    static const std::vector<NamedRecipe> recipes = make_recipes();
    return recipes;
}

}  // namespace VexilCompiler
