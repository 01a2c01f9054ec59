// Operation oracles and n-qubit blocks: the gates of a program gathered into
// blocks that each touch at most n qubits, one U4 or ORACLE gate per block.
//
// Blocks form within each run of gates between the operations that keep
// their places (measurements, Kraus operations, measurement markers and
// projectors, nested programs that decide at run time). Within a run the
// gates are walked layer by layer; each joins the block of a gate before it
// or of its neighbour in the layer when the qubit bound allows, and opens a
// new block otherwise. A join is admitted only while the graph of block
// dependencies stays acyclic, so that an order of the blocks exists in which
// every qubit sees its gates in program order.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include <Eigen/Dense>
#include <fmt/format.h>

#include "Core/QuantumCircuit/QCircuitFusion.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "Core/QuantumMachine/CPUQVM/PassScheduling.h"
#include "DependencyGraph.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

constexpr size_t kMaxOracleQubits = 12;
constexpr size_t kNoGate = static_cast<size_t>(-1);
constexpr const char* kWidthError = "QProg::collect_nq_blocks not support circuits with more than two qubits";

class BlockCollector {
public:
    BlockCollector(const std::vector<QGate>& gates, size_t n) : gates_(gates), n_(n) {
        place_in_layers();
        block_of_.assign(gates_.size(), kNoGate);
        for (const std::vector<size_t>& layer : layers_)
            for (size_t j = 0; j < layer.size(); ++j) place(layer, j);
    }

    // The blocks in dependency order, each as its member gates in joining order.
    std::vector<std::vector<size_t>> ordered_blocks() const {
        std::vector<std::vector<size_t>> blocks;
        size_t placed = 0;
        for (const std::vector<size_t>& level : graph_.levels())
            for (size_t block : level) {
                blocks.push_back(members_[block]);
                placed += members_[block].size();
            }
        if (placed != gates_.size() || blocks.size() != members_.size())
            throw std::runtime_error(fmt::format("QProg::collect_nq_blocks: the blocks hold {} of the {} gates",
                                                 placed, gates_.size()));
        return blocks;
    }

    const std::vector<size_t>& block_qubits_of(const std::vector<size_t>& members) const {
        return qubits_[block_of_[members.front()]];
    }

private:
    // As-soon-as-possible layers; each gate's predecessor on each of its qubits.
    void place_in_layers() {
        qubit_lists_.reserve(gates_.size());
        for (const QGate& gate : gates_) qubit_lists_.push_back(gate.qubits());
        layers_ = layers_of_qubits(qubit_lists_);
        layer_of_.resize(gates_.size());
        for (size_t layer = 0; layer < layers_.size(); ++layer)
            for (size_t g : layers_[layer]) layer_of_[g] = layer;
        std::unordered_map<size_t, size_t> last_gate;
        predecessors_.resize(gates_.size());
        for (size_t g = 0; g < gates_.size(); ++g)
            for (size_t q : qubit_lists_[g]) {
                const auto [found, first] = last_gate.try_emplace(q, g);
                predecessors_[g].push_back(first ? kNoGate : found->second);
                found->second = g;
            }
    }

    bool holds(size_t block, size_t q) const {
        return std::find(qubits_[block].begin(), qubits_[block].end(), q) != qubits_[block].end();
    }

    // The block of the gate before g in its layer, when g fits beside it.
    std::optional<size_t> neighbour_block(const std::vector<size_t>& layer, size_t j) const {
        if (j == 0) return std::nullopt;
        const size_t candidate = block_of_[layer[j - 1]];
        const std::vector<size_t>& qubits = qubit_lists_[layer[j]];
        for (size_t q : qubits)
            if (holds(candidate, q)) return std::nullopt;
        if (qubits_[candidate].size() + qubits.size() > n_) return std::nullopt;
        return candidate;
    }

    std::optional<size_t> chosen_block(const std::vector<size_t>& layer, size_t j) const {
        const size_t g = layer[j];
        const std::vector<size_t>& qubits = qubit_lists_[g];
        std::vector<size_t> before;  // predecessor blocks, by qubit
        for (size_t p : predecessors_[g])
            if (p != kNoGate) before.push_back(block_of_[p]);
        if (before.empty()) return neighbour_block(layer, j);
        if (before.size() == 1) {
            const size_t block = before[0];
            size_t missing = 0;
            for (size_t q : qubits) missing += holds(block, q) ? 0 : 1;
            if (qubits_[block].size() + missing > n_) return neighbour_block(layer, j);
            return block;
        }
        if (before[0] == before[1]) return before[0];
        const size_t first_a = layer_of_[members_[before[0]].front()];
        const size_t first_b = layer_of_[members_[before[1]].front()];
        if (first_a == first_b) return neighbour_block(layer, j);
        const size_t later = first_a > first_b ? before[0] : before[1];
        if (qubits_[later].size() < n_ && !(holds(later, qubits[0]) && holds(later, qubits[1]))) return later;
        return neighbour_block(layer, j);
    }

    // g joins its chosen block when the block graph stays acyclic, else opens one.
    void place(const std::vector<size_t>& layer, size_t j) {
        const size_t g = layer[j];
        std::optional<size_t> block = chosen_block(layer, j);
        if (block && !stays_acyclic(g, *block)) block.reset();
        if (!block) {
            block = graph_.add_node();
            members_.emplace_back();
            qubits_.emplace_back();
        }
        for (size_t p : predecessors_[g])
            if (p != kNoGate) graph_.add_edge(block_of_[p], *block);
        members_[*block].push_back(g);
        for (size_t q : qubit_lists_[g])
            if (!holds(*block, q)) qubits_[*block].push_back(q);
        block_of_[g] = *block;
    }

    bool stays_acyclic(size_t g, size_t block) const {
        for (size_t p : predecessors_[g])
            if (p != kNoGate && block_of_[p] != block && graph_.reaches(block, block_of_[p])) return false;
        return true;
    }

    const std::vector<QGate>& gates_;
    const size_t n_;
    std::vector<std::vector<size_t>> qubit_lists_;  // per gate, its qubits
    std::vector<size_t> layer_of_;
    std::vector<std::vector<size_t>> layers_;
    std::vector<std::vector<size_t>> predecessors_;  // per gate, per qubit slot
    std::vector<size_t> block_of_;
    std::vector<std::vector<size_t>> members_;
    std::vector<std::vector<size_t>> qubits_;
    DependencyGraph graph_;
};

bool is_dropped_from_blocks(GateType type) { return type >= BARRIER && type != Measure; }

// A block of a run: its gates, its qubits ascending, and whether it becomes
// one matrix gate.
struct CollectedBlock {
    std::vector<QGate> gates;
    std::vector<size_t> qubits;
    bool as_matrix = false;
};

// Runs with this many blocks that become matrices compute them on threads.
constexpr std::uint64_t kThreadedOracles = 64;

// The matrix gate of every block that becomes one, each a small evolution of
// its own, on threads for many blocks; the error of the first failing block
// in program order is the one thrown.
std::vector<std::optional<QGate>> block_oracles(const QProg& maker, std::vector<CollectedBlock>& blocks) {
    std::vector<std::optional<QGate>> oracles(blocks.size());
    std::vector<std::exception_ptr> errors(blocks.size());
    const auto matrices = static_cast<std::uint64_t>(
        std::count_if(blocks.begin(), blocks.end(), [](const CollectedBlock& block) { return block.as_matrix; }));
    Kernels::task_pieces(blocks.size(), matrices >= kThreadedOracles, [&](std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t k = begin; k < end; ++k) {
            if (!blocks[k].as_matrix) continue;
            try {
                oracles[k] = maker.generate_operation_oracle(blocks[k].gates, blocks[k].qubits);
            } catch (...) {
                errors[k] = std::current_exception();
            }
        }
    });
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
    return oracles;
}

// The blocks of the run in dependency order: one gate per block that
// `as_matrix` accepts, the member gates of any other. The gates are moved
// out of the run.
void append_blocks(const QProg& maker, std::vector<QGate>& run, size_t n, const QProg::BlockAsMatrix& as_matrix,
                   QProg& result) {
    const BlockCollector collector(run, n);
    std::vector<CollectedBlock> blocks;
    for (const std::vector<size_t>& members : collector.ordered_blocks()) {
        CollectedBlock& block = blocks.emplace_back();
        block.qubits = collector.block_qubits_of(members);
        block.gates.reserve(members.size());
        for (size_t g : members) block.gates.push_back(std::move(run[g]));
        std::sort(block.qubits.begin(), block.qubits.end());
        block.as_matrix = as_matrix(block.gates, block.qubits);
    }
    std::vector<std::optional<QGate>> oracles = block_oracles(maker, blocks);
    for (size_t k = 0; k < blocks.size(); ++k) {
        if (oracles[k]) {
            result.append(std::move(*oracles[k]));
        } else {
            for (QGate& gate : blocks[k].gates) result.append(std::move(gate));
        }
    }
}

}  // namespace

QGate QProg::generate_operation_oracle(std::vector<QGate>& gates, std::vector<size_t>& qubits) const {
    const size_t k = qubits.size();
    if (k == 0) throw std::runtime_error("generate_operation_oracle: the qubit list is empty");
    if (k > kMaxOracleQubits)
        throw std::runtime_error(fmt::format("generate_operation_oracle: {} qubits is more than {} (a {} x {} matrix)",
                                             k, kMaxOracleQubits, size_t{1} << kMaxOracleQubits,
                                             size_t{1} << kMaxOracleQubits));
    std::sort(qubits.begin(), qubits.end());
    std::unordered_map<int, int> positions;
    for (size_t p = 0; p < k; ++p) positions[static_cast<int>(qubits[p])] = static_cast<int>(p);

    // Every column at once: the high k bits of the index name the column, the
    // low k bits are the block's qubits.
    const size_t d = size_t{1} << k;
    std::vector<std::complex<double>> columns(d * d);
    for (size_t j = 0; j < d; ++j) columns[j * d + j] = 1.0;
    get_circuit_state(columns, gates, std::vector<size_t>(2 * k), positions);
    Eigen::MatrixXcd u(d, d);
    for (size_t j = 0; j < d; ++j)
        for (size_t i = 0; i < d; ++i) u(i, j) = columns[j * d + i];

    if (k == 1) return make_u4_gate(qubits[0], u);
    if (!u.isUnitary(1e-6)) throw std::invalid_argument("Non-unitary matrix for QOracle-gate.");
    if (std::adjacent_find(qubits.begin(), qubits.end()) != qubits.end()) {
        const std::string message = "the QOracle qubit_vector has duplicate members";
        write_error_line(__FILE__, __LINE__, "Oracle", message);
        throw std::invalid_argument(message);
    }
    return QGate(u, qubits);
}

QProg QProg::collect_nq_blocks(int n) const {
    return collect_nq_blocks(n, [](const std::vector<QGate>&, const std::vector<size_t>&) { return true; });
}

QProg QProg::collect_nq_blocks(int n, const BlockAsMatrix& as_matrix) const {
    check_not_dynamic("gate_operations");
    if (n < 2) throw std::runtime_error(fmt::format("QProg::collect_nq_blocks needs n of at least 2, {} given", n));
    QProg result;
    std::vector<QGate> run;
    auto close_run = [&] {
        append_blocks(*this, run, static_cast<size_t>(n), as_matrix, result);
        run.clear();
    };
    std::vector<QProgOp> operations = this->operations();
    for (QProgOp& operation : operations) {
        QGate* gate = std::get_if<QGate>(&operation);
        if (gate != nullptr && is_dropped_from_blocks(gate->gate_type())) continue;
        if (gate != nullptr && !is_fusion_barrier(*gate)) {
            if (gate->qubits_num() != 1 && gate->qubits_num() != 2) throw std::runtime_error(kWidthError);
            run.push_back(std::move(*gate));
            continue;
        }
        close_run();
        std::visit([&](auto& op) { result.append(std::move(op)); }, operation);
    }
    close_run();
    return result;
}

}  // namespace Vexil3
