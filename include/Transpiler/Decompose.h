#pragma once
// Rewriting programs, circuits and unitary matrices into a chosen set of
// basic gates, without a chip: no layout and no routing.

#include <string>
#include <unordered_set>
#include <vector>

#include <Eigen/Core>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Transpiler/BasicTranslationPass.h"
#include "Transpiler/DAGQCircuit.h"

namespace Vexil3 {

// Every gate unrolled to at most two qubits, then translated; measurements
// kept in DAG order.
QProg decompose(const QProg& prog, std::vector<std::string> basic_gates);
// Unrolled, resynthesised at level 2 and merged-and-translated.
QCircuit decompose(const QCircuit& circuit, std::vector<std::string> basic_gates);
// Synthesised by the quantum Shannon decomposition on the ascending
// `qubits` (0 .. n-1 when empty), then translated.
QCircuit decompose(const Eigen::MatrixXcd& matrix, std::vector<size_t> qubits,
                   const std::vector<std::string>& basic_gates);

// What merge-and-translate takes of a DAG: its gates after handle_control,
// the kinds among them, their largest qubit and the count of gates of a
// kind above CZ (measurements included).
struct TranslationInput {
    std::vector<QGate> gates;
    std::unordered_set<GateType> used;
    size_t max_qubit = 0;
    size_t count = 0;
};
TranslationInput translation_input(const DAGQCircuit& dag, const BasicTranslationPass& pass);

}  // namespace Vexil3
