/*
 * Brings a program, a circuit or a unitary matrix down to the named basic gates, with no chip.
 * Each decompose overload builds a chipless parameter and runs transpiler passes on a DAGQCircuit.
 * The program form unrolls with InitPass and then translates at level 1. The circuit form unrolls,
 * runs the "pre" optimization, then gathers the gates with translation_input and translates them
 * through merage_and_translation. The matrix form checks the size, synthesizes the unitary by
 * quantum Shannon decomposition and translates the result.
 */
#include "Transpiler/Decompose.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include <fmt/format.h>

#include "Transpiler/Decomposition.h"
#include "Transpiler/InitPass.h"
#include "Transpiler/OptimizationPass.h"
#include "Transpiler/Transpiler.h"
#include "Transpiler/TwoQubitBasisDecomposer.h"

namespace Vexil3 {

namespace {

// No chip; routing by "decay", as the pipeline does at level 2.
TranspilationParameter chipless_parameter(int level, const std::vector<GateType>& kinds) {
    // The method names are always those of level 2; only the level field takes the argument.
    const std::vector<std::string> methods = level_methods(2);
    return TranspilationParameter({}, methods[0], methods[1], methods[2], methods[3], methods[4], methods[5], level,
                                  kinds);
}

size_t matrix_qubits(const Eigen::MatrixXcd& matrix) {
    if (matrix.rows() != matrix.cols()) throw std::runtime_error("decompose: The matrix must be a square matrix.");
    const auto dimension = static_cast<size_t>(matrix.rows());
    // dimension & (dimension - 1) clears the lowest set bit, so it is zero only for powers of two.
    // For example, 8 passes and gives n = 3, 6 fails because 6 & 5 = 4, and a 0x0 matrix fails the
    // first test.
    if (dimension < 1 || (dimension & (dimension - 1)) != 0)
        throw std::runtime_error("decompose: Matrix dimension must be a positive power of 2.");
    size_t n = 0;
    while ((size_t{1} << n) < dimension) ++n;
    return n;
}

}  // namespace

// Copies the DAG's gates and lets the pass adjust each gate's controls in place. It also gathers
// what merage_and_translation takes: the kinds used, the largest qubit index, and the number of
// gates whose kind comes after CZ in GateType.
TranslationInput translation_input(const DAGQCircuit& dag, const BasicTranslationPass& pass) {
    TranslationInput input;
    input.gates = dag.gate_list();
    input.used.max_load_factor(1.0);
    for (QGate& gate : input.gates) {
        pass.handle_control(gate);
        input.used.insert(gate.gate_type());
        for (const size_t q : gate.qubits()) input.max_qubit = std::max(input.max_qubit, q);
        if (gate.gate_type() > CZ) ++input.count;
    }
    return input;
}

QProg decompose(const QProg& prog, std::vector<std::string> basic_gates) {
    const TranspilationParameter parameter = chipless_parameter(1, basic_gate_kinds(basic_gates));
    const InitPass init("default", 1);
    const BasicTranslationPass translation("default", 1);
    DAGQCircuit dag;
    dag.from_qprog(prog, false, false);
    init.operate(dag, parameter);
    translation.operate(dag, parameter);
    return dag.to_qprog();
}

QCircuit decompose(const QCircuit& circuit, std::vector<std::string> basic_gates) {
    const std::vector<GateType> kinds = basic_gate_kinds(basic_gates);
    const TranspilationParameter parameter = chipless_parameter(2, kinds);
    const InitPass init("default", 1);
    const BasicTranslationPass translation("default", 1);
    const OptimizationPass optimization("pre", 2);
    DAGQCircuit dag;
    dag.from_circuit(circuit, false);
    init.operate(dag, parameter);
    optimization.operate(dag, parameter);
    TranslationInput input = translation_input(dag, translation);
    QProg prog;
    translation.merage_and_translation(input.gates, prog, input.used, input.max_qubit, input.count, 2, kinds);
    return prog.to_circuit();
}

QCircuit decompose(const Eigen::MatrixXcd& matrix, std::vector<size_t> qubits,
                   const std::vector<std::string>& basic_gates) {
    const std::vector<GateType> kinds = basic_gate_kinds(basic_gates);
    const size_t n = matrix_qubits(matrix);
    if (qubits.empty()) {
        qubits.resize(n);
        std::iota(qubits.begin(), qubits.end(), size_t{0});
    } else if (qubits.size() != n) {
        throw std::runtime_error(fmt::format(
            "decompose: The number of qubits: {},but the number corresponding to the matrix is {}", qubits.size(), n));
    } else {
        // The order of the given qubits is dropped, so {3, 1} and {1, 3} reach the synthesis
        // alike.
        std::sort(qubits.begin(), qubits.end());
    }
    const TranspilationParameter parameter = chipless_parameter(1, kinds);
    QSDecomposition synthesis;
    synthesis.two_qubit_decomposer = &TwoQubitBasisDecomposer::getInstance();
    const QCircuit synthesized = synthesis.synthesize_qcircuit(matrix, qubits, QSD, true);
    const BasicTranslationPass translation("default", 1);
    DAGQCircuit dag;
    dag.from_circuit(synthesized, false);
    // Only translation runs on the synthesized circuit; InitPass is not applied here.
    translation.operate(dag, parameter);
    return dag.circuit();
}

}  // namespace Vexil3
