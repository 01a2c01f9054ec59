#pragma once
// A channel given by Kraus operators, each a d_o x d_i matrix.
//
// With one list K_i the channel is rho -> sum K_i rho K_i^dagger. With a
// right list as long as the left list it is the general linear map
// rho -> sum L_i rho R_i^dagger of the pairs (L_i, R_i). Pairs can be built
// up one operator at a time; conversions and evolution refuse a channel
// whose right list is non-empty and of another length than the left. This is the only form built from
// matrices; every other form is converted from it or from each other.

#include <string>
#include <vector>

#include <Eigen/Core>

#include "QuantumInformation/QuantumChannel.h"

namespace Vexil3::QuantumInformation {

class Kraus : public QuantumChannel {
public:
    // The list an operator goes to; any non-zero value means RIGHT.
    enum POS : int { LEFT = 0, RIGHT = 1 };

    // No operators, dimensions 0.
    Kraus();
    // Every operator must have the size of the first; a non-empty right list
    // must be as long as the left list. Refuses other lists.
    explicit Kraus(const std::vector<ComplexMatrix>& left);
    explicit Kraus(const std::vector<Eigen::MatrixXcd>& left);
    Kraus(const std::vector<ComplexMatrix>& left, const std::vector<ComplexMatrix>& right);
    Kraus(const std::vector<Eigen::MatrixXcd>& left, const std::vector<Eigen::MatrixXcd>& right);
    // A single operator; its size sets the dimensions.
    explicit Kraus(const ComplexMatrix& matrix);
    explicit Kraus(const Eigen::MatrixXcd& matrix);
    // `other`, of any form, as Kraus operators: a single list when its Choi
    // matrix is Hermitian and positive semidefinite (both within 1e-12 of its
    // norm), else the exact pairs of the Choi matrix's singular value
    // decomposition. A non-finite Choi matrix is refused.
    explicit Kraus(const QuantumChannel& other);

    const std::vector<ComplexMatrix>& left() const { return m_kraus_left; }
    const std::vector<ComplexMatrix>& right() const { return m_kraus_right; }

    // Appends a copy of `m` to the list `pos` selects. The first operator of
    // an empty channel sets the dimensions; later ones must match them.
    bool push_back(const ComplexMatrix& m, POS pos);
    bool emplace_back(const ComplexMatrix& m, POS pos);
    // Both lists emptied, dimensions 0.
    void clear();
    // Appends the operators of `other` (which may be this channel) list by
    // list; refuses other dimensions unless this channel is empty.
    bool append(const Kraus& other);

    // The operator lists as text; `format` puts every row on its own line.
    std::string to_string(bool format) const;

    DensityMatrix evolve(const State& state) const override;
    bool is_equal_with(const Kraus& other) const;

    // Each step replaces the operators and dimensions by the decomposition
    // of `other`'s Choi matrix (see the converting constructor).
    void from_choi(const QuantumChannel& other);
    void from_superop(const QuantumChannel& other);
    void from_chi(const QuantumChannel& other);
    void from_ptm(const QuantumChannel& other);

private:
    void _decompose(const QuantumChannel& other);
    void _decompose_positive(const ComplexMatrix::Dense& choi);
    void _decompose_pairs(const ComplexMatrix::Dense& choi);
    void _take_lists(const std::vector<ComplexMatrix>& left, const std::vector<ComplexMatrix>& right);
    // Refuses `m` unless the channel is empty or `m` has its dimensions.
    void _check_fits(const ComplexMatrix& m, const char* position) const;
    void _append(const ComplexMatrix& m, POS pos);
};

}  // namespace Vexil3::QuantumInformation
