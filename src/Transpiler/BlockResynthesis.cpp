// Level-2 optimisation: every two-qubit block with two or more two-qubit
// gates becomes one ORACLE gate or, for a product of one-qubit unitaries,
// up to two U4 gates; above 999 blocks the work runs on four threads.

#include <algorithm>
#include <complex>
#include <exception>
#include <map>
#include <stdexcept>
#include <thread>

#include <Eigen/LU>
#include <Eigen/SVD>
#include <unsupported/Eigen/KroneckerProduct>

#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "Transpiler/OptimizationPass.h"
#include "Transpiler/TwoQubitBasisDecomposer.h"

namespace Vexil3 {

namespace {

constexpr size_t kSerialBlockLimit = 999;
constexpr unsigned kWorkers = 4;

// Sub-matrix (I, J) of u: rows 2I, 2I + 1 and columns 2J, 2J + 1.
Eigen::Matrix2cd sub_block(const Eigen::Matrix4cd& u, int i, int j) { return u.block<2, 2>(2 * i, 2 * j); }

bool close_relative(const Eigen::Matrix2cd& x, const Eigen::Matrix2cd& y) {
    return (x - y).squaredNorm() <= 1e-20 * std::min(x.squaredNorm(), y.squaredNorm());
}

// The block's product over (lo, hi), lo on the less significant bit.
Eigen::Matrix4cd block_unitary(const DAGQCircuit& dag, const Block2q& block, size_t lo, size_t hi) {
    const Eigen::Matrix2cd id = Eigen::Matrix2cd::Identity();
    Eigen::Matrix4cd u = Eigen::Matrix4cd::Identity();
    for (const size_t index : block.nodes) {
        const QGate& gate = dag.node(index).gate;
        if (gate.qubits_num() != 1) {
            u = Eigen::Matrix4cd(gate.matrix(true)) * u;
            continue;
        }
        const Eigen::Matrix2cd m = gate.matrix(true);
        const size_t q = gate.qubits().front();
        if (q == lo) {
            u = Eigen::Matrix4cd(Eigen::kroneckerProduct(id, m)) * u;
        } else if (q == hi) {
            u = Eigen::Matrix4cd(Eigen::kroneckerProduct(m, id)) * u;
        } else {
            throw std::runtime_error("unitary_synthesis error");
        }
    }
    return u;
}

}  // namespace

bool is_tensor_product(const Eigen::Matrix4cd& u) {
    Eigen::Matrix4cd realigned;
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int a2 = 0; a2 < 2; ++a2)
                for (int b2 = 0; b2 < 2; ++b2) realigned(2 * b + b2, 2 * a + a2) = u(2 * a + b, 2 * a2 + b2);
    const Eigen::JacobiSVD<Eigen::Matrix4cd> svd(realigned);
    const auto& values = svd.singularValues();
    // Operator-Schmidt coefficients beyond the first that are not rounding noise
    // make u entangling: a product of two factors would miss them.
    return std::count_if(values.data(), values.data() + values.size(), [](double s) { return s > 1e-13; }) == 1;
}

void decomposeTensorProduct(const Eigen::Matrix4cd& u, Eigen::Matrix2cd& a, Eigen::Matrix2cd& b) {
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) a(i, j) = std::sqrt(sub_block(u, i, j).determinant());
    const bool first_block = std::norm(u(0, 0)) > 1e-10 || std::norm(u(0, 1)) > 1e-10;
    b = first_block ? Eigen::Matrix2cd(sub_block(u, 0, 0) / a(0, 0)) : Eigen::Matrix2cd(sub_block(u, 0, 1) / a(0, 1));
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (!close_relative(sub_block(u, i, j), a(i, j) * b)) a(i, j) = -a(i, j);
}

namespace {

// Blocks of two or more two-qubit gates are resynthesised; a block holding a
// gate that changes no state (a barrier, an echo) is left as it is.
bool worth_resynthesis(const DAGQCircuit& dag, const Block2q& block) {
    size_t two_qubit = 0;
    for (const size_t node : block.nodes) {
        const QGate& gate = dag.node(node).gate;
        if (changes_no_state(gate.gate_type())) return false;
        if (gate.qubits_num() == 2) ++two_qubit;
    }
    return two_qubit >= 2;
}

}  // namespace

void task(const DAGQCircuit& dag, const Block2q& block, int index, std::vector<QCircuit>& circuits,
          std::vector<char>& flags) {
    if (!worth_resynthesis(dag, block)) return;
    const size_t lo = std::min(block.qubits.at(0), block.qubits.at(1));
    const size_t hi = std::max(block.qubits.at(0), block.qubits.at(1));
    const Eigen::Matrix4cd u = block_unitary(dag, block, lo, hi);
    QCircuit& circuit = circuits[static_cast<size_t>(index)];
    if (is_tensor_product(u)) {
        Eigen::Matrix2cd a, b;
        decomposeTensorProduct(u, a, b);
        if (!is_identity_up_to_phase(a)) circuit.append_gate(make_u4_gate(hi, a));
        if (!is_identity_up_to_phase(b)) circuit.append_gate(make_u4_gate(lo, b));
    } else {
        circuit.append_gate(QOracle({lo, hi}, Eigen::MatrixXcd(u)));
    }
    flags[static_cast<size_t>(index)] = 1;
}

namespace {

// Runs `task` on every block: serially up to 999 blocks, else on four
// workers, each with a quarter of the positions and one of the remainder.
// A worker keeps the error of each failing block; the lowest is rethrown.
void resynthesise_blocks(const DAGQCircuit& dag, const std::vector<Block2q>& blocks, std::vector<QCircuit>& circuits,
                         std::vector<char>& flags) {
    const size_t count = blocks.size();
    if (count <= kSerialBlockLimit) {
        for (size_t k = 0; k < count; ++k) task(dag, blocks[k], static_cast<int>(k), circuits, flags);
        return;
    }
    std::vector<std::exception_ptr> errors(count);
    auto run = [&](size_t k) {
        try {
            task(dag, blocks[k], static_cast<int>(k), circuits, flags);
        } catch (...) {
            errors[k] = std::current_exception();
        }
    };
    const size_t quarter = count / kWorkers;
    std::vector<std::thread> workers;
    workers.reserve(kWorkers);
    for (size_t t = 0; t < kWorkers; ++t)
        workers.emplace_back([&, t] {
            for (size_t k = t * quarter; k < (t + 1) * quarter; ++k) run(k);
            if (kWorkers * quarter + t < count) run(kWorkers * quarter + t);
        });
    for (std::thread& worker : workers) worker.join();
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
}

size_t last_two_qubit_node(const DAGQCircuit& dag, const Block2q& block) {
    for (auto it = block.nodes.rbegin(); it != block.nodes.rend(); ++it)
        if (dag.node(*it).gate.qubits_num() == 2) return *it;
    throw std::runtime_error("unitary_synthesis: a block without a two-qubit gate");
}

}  // namespace

bool OptimizationPass::unitary_synthesis(DAGQCircuit& dag) const {
    // Most blocks hold a single two-qubit gate: only the others get a circuit.
    std::vector<Block2q> blocks = dag.collect_2q_blocks();
    std::erase_if(blocks, [&](const Block2q& block) { return !worth_resynthesis(dag, block); });
    std::vector<QCircuit> circuits(blocks.size());
    std::vector<char> flags(blocks.size(), 0);
    resynthesise_blocks(dag, blocks, circuits, flags);
    if (std::find(flags.begin(), flags.end(), 1) == flags.end()) return false;

    std::map<size_t, std::vector<QGate>> plan;
    std::vector<size_t> removal;
    for (size_t k = 0; k < blocks.size(); ++k) {
        if (!flags[k]) continue;
        auto& gates = plan[last_two_qubit_node(dag, blocks[k])];
        for (const QGate& gate : circuits[k].gate_operations(false)) gates.push_back(gate);
        removal.insert(removal.end(), blocks[k].nodes.begin(), blocks[k].nodes.end());
    }
    dag.batch_insert(plan);
    dag.remove_vertexs_need_build(removal);
    dag.build();
    dag.reallocate_index();
    return true;
}

void OptimizationPass::decompose_oracle(DAGQCircuit& dag) const {
    const std::vector<QGate> gates = dag.gate_list();
    if (gates.empty()) return;
    const TwoQubitBasisDecomposer& decomposer = TwoQubitBasisDecomposer::getInstance();
    std::vector<QGate> result;
    result.reserve(gates.size());
    for (const QGate& gate : gates) {
        if (gate.gate_type() != ORACLE) {
            result.push_back(gate);
            continue;
        }
        Eigen::MatrixXcd matrix = gate.matrix(false);
        if (gate.is_dagger()) matrix.adjointInPlace();
        for (const QGate& part : decomposer.decompose(matrix, gate.qubits()).gate_operations(false))
            result.push_back(part);
    }
    dag.clear();
    dag.add_vertices(result);
}

}  // namespace Vexil3
