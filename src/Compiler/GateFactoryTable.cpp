// The gate-factory table of the program builder: every gate name the
// compiler knows, bound to a factory that appends its gate or gates to the
// innermost open block.

#include <stdexcept>
#include <string>
#include <string_view>

#include "CompositeGateRecipes.h"
#include "Compiler/QProgNodeCollector.h"
#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"

namespace VexilCompiler {

namespace {

// A name made by one call of create_gate with the named gate.
struct SimpleGate {
    std::string_view key;
    std::string_view gate;
};

// Each key gets a factory that passes the qubit and parameter lists unchanged to create_gate under
// the gate name. Several keys share one gate, e.g. CX and cx both build CNOT. These keys exist
// before the alias pass, which copies some of them, e.g. crx copies CRX.
constexpr SimpleGate kSimpleGates[] = {
    {"I", "I"},         {"i", "I"},       {"id", "I"},           {"U0", "I"},           {"u0", "I"},
    {"H", "H"},         {"h", "H"},       {"X", "X"},            {"x", "X"},            {"X1", "X1"},
    {"x1", "X1"},       {"Y", "Y"},       {"y", "Y"},            {"Y1", "Y1"},          {"y1", "Y1"},
    {"Z", "Z"},         {"z", "Z"},       {"Z1", "Z1"},          {"z1", "Z1"},          {"S", "S"},
    {"s", "S"},         {"T", "T"},       {"t", "T"},            {"CNOT", "CNOT"},      {"cnot", "CNOT"},
    {"CX", "CNOT"},     {"cx", "CNOT"},   {"CZ", "CZ"},          {"cz", "CZ"},          {"SWAP", "SWAP"},
    {"swap", "SWAP"},   {"ISWAP", "ISWAP"}, {"iswap", "ISWAP"},  {"P", "P"},            {"p", "P"},
    {"phase", "P"},     {"PHASE", "P"},   {"RX", "RX"},          {"rx", "RX"},          {"RY", "RY"},
    {"ry", "RY"},       {"RZ", "RZ"},     {"rz", "RZ"},          {"RXX", "RXX"},        {"rxx", "RXX"},
    {"RYY", "RYY"},     {"ryy", "RYY"},   {"RZZ", "RZZ"},        {"rzz", "RZZ"},        {"RZX", "RZX"},
    {"rzx", "RZX"},     {"TOFFOLI", "TOFFOLI"}, {"toffoli", "TOFFOLI"}, {"CCX", "TOFFOLI"}, {"ccx", "TOFFOLI"},
    {"U1", "U1"},       {"u1", "U1"},     {"U2", "U2"},          {"u2", "U2"},          {"RPHI", "RPHI"},
    {"RPhi", "RPHI"},   {"U3", "U3"},     {"u3", "U3"},          {"U4", "U4"},          {"u4", "U4"},
    {"CP", "CP"},       {"cp", "CP"},     {"CU", "CU"},          {"cu", "CU"},          {"SQISWAP", "SQISWAP"},
    {"ECHO", "ECHO"},   {"IDLE", "IDLE"}, {"CRX", "CRX"},        {"CRY", "CRY"},        {"CRZ", "CRZ"},
};

// Keys that share the factory of another key.
struct Alias {
    std::string_view key;
    std::string_view of;
};

// Each alias copies the factory already stored under `of` when the loop reaches it. So every `of`
// must be a simple key, SDG, a recipe key, or an alias earlier in this list. Otherwise at() throws
// std::out_of_range while the table is being prepared.
constexpr Alias kAliases[] = {
    {"sdg", "SDG"},         {"Sdg", "SDG"},       {"sx", "SX"},           {"SXdg", "SXDG"},
    {"sxdg", "SXDG"},       {"DCX", "dcx"},       {"cs", "CS"},           {"CSDG", "csdg"},
    {"CSdg", "csdg"},       {"ccz", "CCZ"},       {"ecr", "ECR"},         {"r", "R"},
    {"xx_minus_yy", "XXMinusYY"}, {"XXPlusYY", "xx_plus_yy"}, {"v", "V"}, {"w", "W"},
    {"ch", "CH"},           {"crx", "CRX"},       {"cry", "CRY"},         {"crz", "CRZ"},
    {"cswap", "CSWAP"},     {"csx", "CSX"},       {"CU1", "CP"},          {"cu1", "CP"},
    {"cu3", "CU3"},         {"cphase", "CP"},     {"CPHASE", "CP"},       {"cy", "CY"},
    {"c3sqrtx", "C3SQRTX"}, {"c3x", "C3X"},       {"c4x", "C4X"},         {"rccx", "RCCX"},
    {"rc3x", "RC3X"},       {"tdg", "TDG"},       {"Tdg", "TDG"},         {"CR", "CP"},
    {"cr", "CP"},
};

constexpr double kMinusHalfPi = -1.5707963267948966;

// The qubit list a step passes: chosen entries of the recipe's list, or the
// whole list.
std::vector<size_t> step_qubits(const RecipeStep& step, const std::vector<size_t>& qubits) {
    // An empty position list passes the whole list. Otherwise the positions pick entries, e.g. on
    // {1, 0} with qubits {5, 7} gives {7, 5}. Positions are read without bounds checks, so they
    // depend on the caller having checked the list against the recipe's qubit count.
    if (step.on.empty()) return qubits;
    std::vector<size_t> chosen;
    chosen.reserve(step.on.size());
    for (size_t position : step.on) chosen.push_back(qubits[position]);
    return chosen;
}

// Evaluates each step angle against the recipe's parameters. A step with no angles passes an empty
// list.
std::vector<double> step_params(const RecipeStep& step, const std::vector<double>& params) {
    std::vector<double> values;
    values.reserve(step.angles.size());
    for (Angle angle : step.angles) values.push_back(angle(params));
    return values;
}

}  // namespace

// Fills create_gate_funs in four passes: simple gates, SDG, recipes, then aliases. The aliases
// copy factories at registration time, so their pass must come last. A later assignment to a key
// replaces the earlier factory.
void QProgNodeCollector::prepare_create_gate_fun() {
    for (const SimpleGate& entry : kSimpleGates) {
        const std::string gate(entry.gate);
        // The gate name is copied into a captured std::string, so the factory does not read the
        // table again. Capturing this ties every factory to this collector.
        create_gate_funs[std::string(entry.key)] = [this, gate](const std::vector<size_t>& qubits,
                                                                const std::vector<double>& params) {
            append_gate(Vexil3::create_gate(gate, qubits, params));
        };
    }
    // The adjoint of S: a phase of -pi/2, whatever parameters are given.
    create_gate_funs["SDG"] = [this](const std::vector<size_t>& qubits, const std::vector<double>&) {
        append_gate(Vexil3::create_gate("P", qubits, {kMinusHalfPi}));
    };
    for (const NamedRecipe& named : composite_gate_recipes()) {
        // The lambda keeps a pointer into the vector returned by composite_gate_recipes(), so that
        // vector must stay alive and unchanged while the factories are in use.
        const GateRecipe* recipe = &named.recipe;
        create_gate_funs[std::string(named.key)] = [this, recipe](const std::vector<size_t>& qubits,
                                                                  const std::vector<double>& params) {
            // Too short a list is refused before any gate is appended.
            if (qubits.size() < recipe->qubits || params.size() < recipe->parameters)
                throw std::out_of_range("vector");
            // Steps run in order, each passing its chosen qubits and evaluated angles to
            // call_gate_factory under the step's key.
            for (const RecipeStep& step : recipe->steps)
                call_gate_factory(std::string(step.key), step_qubits(step, qubits), step_params(step, params));
        };
    }
    // Stores a copy of the target's factory, so later changes to the target's entry do not reach
    // the alias.
    for (const Alias& alias : kAliases)
        create_gate_funs[std::string(alias.key)] = create_gate_funs.at(std::string(alias.of));
}

}  // namespace VexilCompiler
