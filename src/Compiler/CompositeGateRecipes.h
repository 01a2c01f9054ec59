#pragma once
// The composite gates of the gate-factory table: each is a fixed list of
// steps that call other entries of the same table.

#include <cstddef>
#include <string_view>
#include <vector>

namespace VexilCompiler {

using GateParams = std::vector<double>;
// A step's angle: a constant or an expression of the recipe's parameters.
using Angle = double (*)(const GateParams&);

struct RecipeStep {
    std::string_view key;
    // Positions in the recipe's qubit list; empty hands the list on unchanged.
    std::vector<std::size_t> on;
    std::vector<Angle> angles;
};

struct GateRecipe {
    std::size_t qubits;      // entries of the qubit list the recipe reads
    std::size_t parameters;  // entries of the parameter list it reads
    std::vector<RecipeStep> steps;
};

struct NamedRecipe {
    std::string_view key;
    GateRecipe recipe;
};

// One recipe per group of composite keys, under the group's first key.
const std::vector<NamedRecipe>& composite_gate_recipes();

}  // namespace VexilCompiler
