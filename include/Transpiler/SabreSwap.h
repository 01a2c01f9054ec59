#pragma once
// Building blocks of the SABRE swap search that stand on their own: the scored swap
// candidate, the per-qubit decay of recently swapped qubits, the one-qubit
// gates each two-qubit gate waits for, the SWAP gate and a shortest path.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Vexil3 {

// One swap candidate: a qubit of a front gate, one of its neighbours, and
// the candidate's cost (lower is better).
struct ScoredSWAP {
    std::int32_t first;
    std::int32_t second;
    double score;
};

// A two-qubit gate that both its qubits have reached: gate index and its two
// logical qubits.
struct FrontRecord {
    std::int32_t gate;
    std::int32_t a;
    std::int32_t b;
};

// The decay of the physical qubits: a swap raises (for the basic heuristic,
// lowers) the decay of its two qubits by `step`, but a swap made when five
// counted swaps have passed since the last reset resets every value to 1
// instead. Swaps are counted separately, since the swap that starts a
// fall-back is not.
class SabreDecay {
public:
    SabreDecay(size_t qubits, double step) : m_values(qubits, 1.0), m_step(step) {}

    void step(int p, int q);
    void count() { ++m_counter; }
    void reset();  // every value 1, counter 0

    double of(int p, int q) const { return std::max(m_values[size_t(p)], m_values[size_t(q)]); }
    const std::vector<double>& values() const { return m_values; }
    std::uint64_t counter() const { return m_counter; }

    static constexpr std::uint64_t kStepsPerReset = 5;

private:
    std::vector<double> m_values;
    double m_step;
    std::uint64_t m_counter = 0;
};

// Per gate index, the one-qubit gates (indices, in order) to emit right
// before that two-qubit gate: those on its qubits since their last two-qubit
// gate. Other entries are empty; trailing one-qubit gates appear nowhere.
std::vector<std::vector<size_t>> get_precessor_single_gates_map(const std::vector<std::vector<size_t>>& gate_qubits);

// A SWAP gate on physical qubits p and q.
QGate make_swap_gate(int p, int q);

// The vertices of a shortest path from `from` to `to` over the table's
// entries equal to 1, both ends included; empty when there is none.
std::vector<int> shortest_path(const std::vector<std::vector<int>>& distances, int from, int to);

// The swaps that bring the two ends of a path (m vertices) next to each
// other: the first end walks max(m/2, 1) steps, then the second end m/2 - 1
// steps back towards it (none when m/2 is 1). An odd m gives m - 2 swaps, an
// even m gives m - 1, the last exchanging the two ends once they meet. A path
// of fewer than two vertices needs none.
std::vector<std::pair<int, int>> fall_back_swaps(const std::vector<int>& path);

// The gate with every target, then every control, below the table's size
// replaced by its table entry (sign-extended).
QGate remap_qgate(const QGate& gate, const std::vector<int>& table);

}  // namespace Vexil3
