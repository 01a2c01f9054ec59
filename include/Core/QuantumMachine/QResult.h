#pragma once
// What one run of the virtual machine leaves behind: shots, qubit order,
// final state, classical bits and the counts of their texts.

#include <complex>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vexil3 {

class QResult {
public:
    // Counts one shot under the text of the current classical bits
    // (highest bit index first).
    void record_shot();

    // Probabilities by bit text: from the counts when there are any, else
    // from the final state over `qubits` (empty: the run's qubit order), the
    // last listed qubit first in each key.
    std::map<std::string, double> get_prob_dict(const std::vector<size_t>& qubits) const;
    // The same as a list indexed by outcome (empty `qubits`: every qubit).
    std::vector<double> get_prob_list(const std::vector<size_t>& qubits) const;

    size_t m_shots = 0;
    std::vector<size_t> m_qubits;
    std::vector<std::complex<double>> m_final_state;
    std::map<size_t, bool> m_cbits;
    std::unordered_map<std::string, size_t> m_counts;
};

// get_prob_dict and get_prob_list of `record` with `amplitudes` as its final
// state, for holders that keep a record's amplitudes apart from it.
std::map<std::string, double> get_prob_dict(const QResult& record, std::span<const std::complex<double>> amplitudes,
                                            const std::vector<size_t>& qubits);
std::vector<double> get_prob_list(const QResult& record, std::span<const std::complex<double>> amplitudes,
                                  const std::vector<size_t>& qubits);

// A copy of the record whose amplitudes are copied as one pass on the
// engine's threads into fresh storage (which std::vector first zeroes on the
// calling thread, copy_state): what the machines hand out as their result.
// The Python module copies the amplitudes into storage of its own instead,
// written once.
QResult copied_record(const QResult& record);

}  // namespace Vexil3
