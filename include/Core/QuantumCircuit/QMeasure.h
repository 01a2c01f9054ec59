#pragma once
// Measurement of one qubit into one classical bit, with a read-out matrix.

#include <cstdint>
#include <string>
#include <vector>

#include "Core/QuantumCircuit/QOperationBase.h"

namespace Vexil3 {

struct Qubit {
    size_t index;
};

// A classical bit: a reserved word, then the bit index that every reader uses.
struct CBit {
    size_t reserved;
    size_t index;
};

class QMeasure : public QOperationBase {
public:
    QMeasure(Qubit qubit, CBit cbit);

    std::vector<size_t> qubits() const { return {m_qubit}; }
    size_t get_qubit() const { return m_qubit; }
    CBit get_cbit() const { return m_cbit; }

    // "MEASURE q[<qubit>],c[<cbit>]"; raises both maxima to the indices written.
    std::string ir_str(size_t& max_qubit, size_t& max_cbit) const;

    // Row r holds the probabilities of recording 0 and 1 when the outcome is r.
    void set_read_out_error(const std::vector<std::vector<double>>& probs) { m_read_out_probs = probs; }
    const std::vector<std::vector<double>>& get_read_out_probs() const { return m_read_out_probs; }

    size_t m_qubit;
    CBit m_cbit;
    std::vector<std::vector<double>> m_read_out_probs{{1.0, 0.0}, {0.0, 1.0}};
};

// Whether `probs` can serve as a read-out matrix: two rows of two finite
// probabilities in [0, 1], each row summing to 1 within `tolerance`.
bool is_read_out_matrix(const std::vector<std::vector<double>>& probs, double tolerance = 1e-9);

}  // namespace Vexil3
