#pragma once
// The matrix-product-state engine: an n-qubit register in Vidal's canonical
// form, one MPS_Tensor per site and one bond vector of singular values
// between neighbouring sites, with a permutation between qubits and sites
// that gates on distant qubits change.
//
// The amplitude of the site values s0 .. s(n-1) is the 1 x 1 product
// G0[s0] diag(l0) G1[s1] diag(l1) ... G(n-1)[s(n-1)]. Every update splits its
// block by a singular-value decomposition, so the environment of each bond is
// diag(l^2) and local quantities are read from a few sites with their outer
// bond vectors multiplied in. After a matrix that is not unitary the bonds
// next to it are split again, outward, until a product cut.
//
// Matrices over a list of qubits read the first listed qubit as the most
// significant bit of their index; full state vectors and probability lists
// exchanged with callers have qubit q on bit q of the index (qubit 0 least
// significant), whatever the site order.
//
// Public entries check their qubits (existing, distinct), list lengths and
// matrix sizes and refuse bad input with an error report.

#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/GateType.h"
#include "Core/QuantumMachine/MPSQVM/MPSTensor.h"

namespace Vexil3 {

class QStateMPS {
public:
    using FlatMatrix = std::vector<std::complex<double>>;  // row-major d x d

    // ---- state and layout ---------------------------------------------------------
    // With a held state, hands it to init_state(size_t, vector) again, which
    // leaves it as it is; otherwise nothing.
    void init_state();
    // Holds a copy of `state` (squared norm within 1e-6 of 1, else "state
    // error") for later loads; builds nothing. An empty state empties it.
    void init_state(std::size_t, const FlatMatrix& state);
    // Builds the register of n >= 1 qubits: from the held state (2^n
    // amplitudes, sites in reverse qubit order) or the all-zero state.
    void init_state(std::size_t, std::size_t, std::size_t n);
    // Copies the other register's count, tensors, bonds and site order.
    void init_state(const QStateMPS& other);
    // n sites from a matrix of chi rows and 2^n * chi' columns by successive
    // splits, the most significant bit of the column index first.
    void init_matrix_state(std::size_t n, const Eigen::MatrixXcd& m);

    // The block of positions first..last with its outer bond vectors
    // multiplied in.
    MPS_Tensor convert_qstate_to_mps_form(std::size_t first, std::size_t last) const;
    static Eigen::MatrixXcd mul_v_by_s(const Eigen::MatrixXcd& v, const Eigen::VectorXd& s);

    // Exchanges the sites at two positions with the qubits they hold.
    void swap_qubits_location(std::size_t p, std::size_t q);
    // Moves the site at `from` to `to` by exchanges of neighbours.
    void change_qubits_location(std::size_t from, std::size_t to);
    // Gathers the sites at `positions` into neighbouring positions around
    // their median, in the order of their former positions.
    void centralize_and_sort_qubits(const std::vector<std::size_t>& positions, std::vector<std::size_t>& sorted,
                                    std::vector<std::size_t>& centralized);
    // Moves the sites labelled `items` (labels as in `actual`, one per
    // position) in list order to the run of positions ending at the largest item.
    void move_qubits_to_right_end(const std::vector<std::size_t>& items, std::vector<std::size_t>& target,
                                  std::vector<std::size_t>& actual);
    void move_all_qubits_to_sorted_ordering();

    // The 2^n amplitudes, qubit q on bit q of the index (at most 30 qubits).
    FlatMatrix get_state_vector() const;
    void reset(std::size_t) {}

    // The largest bond dimension of the register.
    std::size_t max_bond_dimension() const;

    // ---- measurement and read-out -------------------------------------------------
    // Collapsing measurement of one qubit; returns 0 or 1.
    int apply_measure(std::size_t qubit);
    int qubit_measure(std::size_t qubit);
    int measure_one_collapsing(std::size_t qubit);
    // Sorts the register, then measures the qubits in list order.
    std::vector<std::size_t> apply_measure(std::vector<std::size_t> qubits);
    // `shots` outcome lists (entry i: the i-th listed qubit), drawn from the
    // conditional probabilities of the register, site by site from the left,
    // one uniform draw per listed qubit; the register is neither changed nor
    // copied. Listed in site order, a shot reads what measuring a working
    // copy qubit by qubit (apply_measure) with the same draws would read.
    std::vector<std::vector<std::size_t>> measure_all_noncollapsing(std::vector<std::size_t> qubits, int shots);

    // probs[N]: the probability that listed qubit i reads bit i of N.
    void pmeasure(std::vector<std::size_t>& qubits, std::vector<double>& probs);
    // The amplitude of the basis state named by n digits '0'/'1', qubit n-1 first.
    std::complex<double> pmeasure_bin_index(std::string text);
    std::vector<std::complex<double>> pmeasure_bin_subset(const std::vector<std::string>& texts);
    // The amplitude of the basis state named by a number below 2^n (decimal,
    // octal or hexadecimal text); other texts throw "pmeasure_dec_index str error".
    std::complex<double> pmeasure_dec_index(std::string text);
    std::vector<std::complex<double>> pmeasure_dec_subset(const std::vector<std::string>& texts);

    // <Z x .. x Z> over the listed qubits, I on the positions between them.
    std::complex<double> expectation_value_pauli(const std::vector<std::size_t>& qubits);
    std::complex<double> expectation_value_pauli_internal(const std::vector<std::size_t>& positions,
                                                          const std::vector<GateType>& types, std::size_t first,
                                                          std::size_t last, std::size_t gaps);
    static void apply_pauli_to_site(MPS_Tensor& tensor, GateType type);

    // <psi| M^H M |psi> for M on one or two qubits (first listed most significant).
    double get_expectation_value(std::vector<std::size_t> qubits, FlatMatrix& flat);
    std::complex<double> get_expectation_value(const std::vector<std::size_t>& qubits, const Eigen::MatrixXcd& m);
    std::complex<double> single_expectation_value(const std::vector<std::size_t>& qubits, const Eigen::MatrixXcd& m);
    std::complex<double> double_expectation_value(const std::vector<std::size_t>& qubits, const Eigen::MatrixXcd& m);

    // The reduced density matrix, the first listed qubit most significant.
    Eigen::MatrixXcd density_matrix(const std::vector<std::size_t>& qubits);

    // ---- gate application ----------------------------------------------------------
    void execute_one_qubit_gate(std::size_t qubit, const Eigen::MatrixXcd& m);
    void execute_two_qubit_gate(std::size_t q0, std::size_t q1, const Eigen::MatrixXcd& m);
    void execute_multi_qubit_gate(const std::vector<std::size_t>& qubits, const Eigen::MatrixXcd& m);

    void apply_single_gate(std::size_t qubit, FlatMatrix& flat, bool dagger, GateType type);
    // Appends the target to the caller's controls.
    void apply_single_gate_with_control(std::size_t target, std::vector<std::size_t>& controls, FlatMatrix& flat,
                                        bool dagger, GateType type);
    void apply_double_gate(std::size_t q0, std::size_t q1, FlatMatrix& flat, bool dagger, GateType type);
    // Appends q0 and then q1 to the caller's controls.
    void apply_double_gate_with_control(std::size_t q0, std::size_t q1, std::vector<std::size_t>& controls,
                                        FlatMatrix& flat, bool dagger, GateType type);
    void apply_gate(std::vector<std::size_t>& qubits, FlatMatrix& flat, bool dagger);
    void apply_control_gate(std::vector<std::size_t>& targets, const std::vector<std::size_t>& controls,
                            FlatMatrix& flat, bool dagger);

    // ---- data ------------------------------------------------------------------------
    FlatMatrix held_state;
    std::vector<std::size_t> site_qubit;  // entry p: the qubit at site position p
    std::vector<std::size_t> qubit_site;  // entry q: the site position of qubit q
    std::size_t qubit_count = 0;
    bool has_held_state = false;
    std::vector<MPS_Tensor> site_tensors;
    std::vector<Eigen::VectorXd> bond_values;  // entry p: the bond between positions p and p + 1

private:
    const Eigen::VectorXd& left_bond(std::size_t position) const;
    const Eigen::VectorXd& right_bond(std::size_t position) const;
    // Contracts positions a and a + 1 with their outer bonds, applies the
    // gate (its first qubit on position a, or on a + 1 with swap_middle) and
    // splits the block again.
    void update_neighbours(std::size_t a, const Eigen::MatrixXcd& gate, bool swap_middle);
    void exchange_neighbours(std::size_t p, std::size_t q);
    void sort_sites_if_needed();
    // Splits the bonds outward from positions first..last again, up to the
    // first bond of length 1 on each side.
    void resplit_outward(std::size_t first, std::size_t last);
    void after_matrix(const Eigen::MatrixXcd& m, std::size_t first, std::size_t last);
    // Traces of the open-site environments contracted over positions
    // first..last (ascending open positions): 2^k diagonal entries, or all
    // 4^k entries (row-major) of the reduced density matrix in site order.
    std::vector<std::complex<double>> open_site_traces(const std::vector<std::size_t>& open_positions,
                                                      bool diagonal_only) const;
    std::vector<std::size_t> positions_of(const std::vector<std::size_t>& qubits) const;
    // The checked qubits' positions, ascending, and in rank[i] the place of
    // the i-th listed qubit's position among them.
    std::vector<std::size_t> sorted_open_positions(const std::vector<std::size_t>& qubits, std::size_t max_qubits,
                                                   std::vector<std::size_t>& rank, const char* function) const;

    void check_loaded(const char* function) const;
    void check_qubits(const std::vector<std::size_t>& qubits, const char* function) const;
    void check_positions(const std::vector<std::size_t>& positions, const char* function) const;
};

}  // namespace Vexil3
