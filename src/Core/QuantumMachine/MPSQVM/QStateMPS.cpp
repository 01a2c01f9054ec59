// QStateMPS: state, initialisation, layout and the full state vector.

#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "Core/QuantumCircuit/IndexRemap.h"
#include "MPSSupport.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

// Above this many qubits, the dense vector of 2^n amplitudes is refused.
constexpr std::size_t kMaxDenseQubits = 30;

// Refuses an index at or beyond `count` and a repeated index.
void check_indices(const std::vector<std::size_t>& indices, std::size_t count, const char* what, const char* function) {
    const std::vector<std::size_t> distinct = sorted_distinct(indices);
    if (!distinct.empty() && distinct.back() >= count)
        VEXIL3_REPORT_ERROR(function, fmt::format("{} {} is outside the register of {} qubits.", what, distinct.back(),
                                                  count));
    // A list counts as repeated when sorted_distinct returns fewer entries than it was given.
    if (distinct.size() != indices.size()) VEXIL3_REPORT_ERROR(function, fmt::format("the {}s are not distinct.", what));
}

std::vector<std::size_t> identity_order(std::size_t n) {
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    return order;
}

}  // namespace

// ---- checks ---------------------------------------------------------------------------

void QStateMPS::check_loaded(const char* function) const {
    if (qubit_count == 0 || site_tensors.size() != qubit_count)
        VEXIL3_REPORT_ERROR(function, "the register holds no qubits; load it with init_state first.");
}

void QStateMPS::check_positions(const std::vector<std::size_t>& positions, const char* function) const {
    check_indices(positions, qubit_count, "position", function);
}

void QStateMPS::check_qubits(const std::vector<std::size_t>& qubits, const char* function) const {
    check_indices(qubits, qubit_count, "qubit", function);
}

std::vector<std::size_t> QStateMPS::positions_of(const std::vector<std::size_t>& qubits) const {
    std::vector<std::size_t> positions(qubits.size());
    // There is no bounds check here; callers run check_qubits first.
    for (std::size_t i = 0; i < qubits.size(); ++i) positions[i] = qubit_site[qubits[i]];
    return positions;
}

const Eigen::VectorXd& QStateMPS::left_bond(std::size_t position) const {
    // bond_values[p] sits between sites p and p + 1, so site 0 has no left bond and gets the
    // trivial one.
    return position == 0 ? trivial_bond() : bond_values[position - 1];
}

const Eigen::VectorXd& QStateMPS::right_bond(std::size_t position) const {
    return position + 1 >= qubit_count ? trivial_bond() : bond_values[position];
}

// ---- initialisation -------------------------------------------------------------------

void QStateMPS::init_state() {
    if (!has_held_state) return;
    const FlatMatrix state = held_state;  // the input must outlive the emptying of the held state
    // This only re-validates and keeps the held state. The sites are built by the overload that
    // takes a qubit count.
    init_state(0, state);
}

void QStateMPS::init_state(std::size_t, const FlatMatrix& state) {
    // An empty input clears the held state and returns with has_held_state unchanged.
    held_state.clear();
    if (state.empty()) return;
    double norm = 0.0;
    for (const auto& a : state) norm += std::norm(a);
    // The squared norms must sum to 1 within 1e-6; for example, amplitudes 0.6 and 0.8 give 0.36 +
    // 0.64 = 1. NaN fails the negated test.
    if (!(std::abs(norm - 1.0) <= 1e-6)) VEXIL3_REPORT_ERROR("init_state", "state error");
    held_state = state;
    has_held_state = true;
}

void QStateMPS::init_state(std::size_t, std::size_t, std::size_t n) {
    if (n == 0) VEXIL3_REPORT_ERROR("init_state", "a register needs at least one qubit.");
    // With no held state the register is |0...0>: each site's matrices are [1] and [0], and every
    // bond is trivial.
    if (held_state.empty()) {
        qubit_count = n;
        MPS_Tensor zero(std::vector<MPS_Tensor::Matrix>{MPS_Tensor::Matrix::Ones(1, 1), MPS_Tensor::Matrix::Zero(1, 1)});
        site_tensors.assign(n, zero);
        bond_values.assign(n - 1, trivial_bond());
        site_qubit = identity_order(n);
        qubit_site = identity_order(n);
        return;
    }
    // n >= 64 is refused before the shift is taken. Three qubits need exactly 8 amplitudes.
    if (n >= 64 || held_state.size() != (std::size_t{1} << n))
        VEXIL3_REPORT_ERROR("init_state", fmt::format("the held state has {} amplitudes; a register of {} qubits "
                                                      "needs 2^{}.", held_state.size(), n, n));
    const Eigen::Map<const Eigen::RowVectorXcd> amplitudes(held_state.data(), static_cast<Eigen::Index>(held_state.size()));
    init_matrix_state(n, amplitudes);
    // init_matrix_state puts the most significant amplitude bit, the highest qubit, at site 0, so
    // both maps are reversed. For 3 qubits, site 0 then holds qubit 2.
    std::reverse(site_qubit.begin(), site_qubit.end());
    std::reverse(qubit_site.begin(), qubit_site.end());
}

void QStateMPS::init_state(const QStateMPS& other) {
    // Self-assignment is skipped, and the held state is not copied.
    if (&other == this) return;
    qubit_count = other.qubit_count;
    site_tensors = other.site_tensors;
    bond_values = other.bond_values;
    site_qubit = other.site_qubit;
    qubit_site = other.qubit_site;
}

void QStateMPS::init_matrix_state(std::size_t n, const Eigen::MatrixXcd& m) {
    // m's rows are the left bond of the run, and its columns must hold 2^n values times the right
    // bond. init_state passes a 1 x 2^n row.
    if (n == 0 || n >= 64 || m.rows() == 0 || m.cols() == 0 || m.cols() % (Eigen::Index{1} << n) != 0)
        VEXIL3_REPORT_ERROR("init_matrix_state", fmt::format("a {} x {} matrix does not hold {} sites.", m.rows(),
                                                             m.cols(), n));
    site_tensors.clear();
    bond_values.clear();
    site_qubit = identity_order(n);
    qubit_site = identity_order(n);
    qubit_count = 0;

    // qubit_count grows with each appended site and ends at n.
    auto append = [this](MPS_Tensor site) {
        site_tensors.push_back(std::move(site));
        ++qubit_count;
    };
    if (n == 1) {
        append(split_columns(m));
        return;
    }
    Eigen::MatrixXcd w = m;
    Eigen::MatrixXcd v_kept;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Eigen::Index half = w.cols() / 2;
        // Stacking the left and right column halves makes the current site's value the row-block
        // index. For example, a 1 x 4 row [a b c d] becomes [a b; c d].
        Eigen::MatrixXcd stacked(2 * w.rows(), half);
        stacked << w.leftCols(half), w.rightCols(half);
        const TruncatedSvd svd = truncated_svd(stacked, "init_matrix_state", "svd error");
        MPS_Tensor site = split_rows(svd.u);
        // w carried the previous singular values on its left, so u holds lambda times Gamma, and
        // dividing by that bond leaves Gamma. The first site keeps the run's outer left bond,
        // which callers divide out.
        if (i > 0) site.handle_gamma_by_lambda(bond_values.back(), false, false);
        append(std::move(site));
        bond_values.push_back(svd.s);
        // This is what remains to split: the singular values times v^H, halved again on the next
        // pass.
        w = svd.s.asDiagonal() * svd.v.adjoint();
        v_kept = svd.v;
    }
    // After n - 1 splits, the last site comes from the final v^H alone. Its singular values
    // already sit in the last bond.
    append(split_columns(v_kept.adjoint()));
}

// ---- blocks and layout ----------------------------------------------------------------

MPS_Tensor QStateMPS::convert_qstate_to_mps_form(std::size_t first, std::size_t last) const {
    if (first > last || last >= qubit_count)
        VEXIL3_REPORT_ERROR("convert_qstate_to_mps_form", fmt::format("positions {} to {} are not a run of the "
                                                                      "register of {} qubits.", first, last,
                                                                      qubit_count));
    // The block is lambda Gamma lambda ... Gamma lambda over the run, with both outer bonds
    // multiplied in. Its matrix index has the first site as the most significant bit, and its rows
    // and columns are the outer bond dimensions.
    MPS_Tensor block = site_tensors[first];
    block.handle_gamma_by_lambda(left_bond(first), false, true);
    for (std::size_t p = first; p < last; ++p) block = MPS_Tensor::contract(block, bond_values[p], site_tensors[p + 1]);
    block.handle_gamma_by_lambda(right_bond(last), true, true);
    return block;
}

Eigen::MatrixXcd QStateMPS::mul_v_by_s(const Eigen::MatrixXcd& v, const Eigen::VectorXd& s) {
    // A trivial s returns v unchanged, whatever its column count.
    if (is_trivial_bond(s)) return v;
    if (s.size() != v.cols())
        VEXIL3_REPORT_ERROR("mul_v_by_s", fmt::format("{} singular values for {} columns.", s.size(), v.cols()));
    return v * s.asDiagonal();
}

void QStateMPS::update_neighbours(std::size_t a, const Eigen::MatrixXcd& gate, bool swap_middle) {
    // In this two-site update, the outer bonds are multiplied in so the SVD sees the full block,
    // then divided out so both sites return to Gamma form. Site a + 1 must exist.
    const Eigen::VectorXd& outer_left = left_bond(a);
    const Eigen::VectorXd& outer_right = right_bond(a + 1);
    MPS_Tensor left = site_tensors[a], right = site_tensors[a + 1];
    left.handle_gamma_by_lambda(outer_left, false, true);
    right.handle_gamma_by_lambda(outer_right, true, true);
    MPS_Tensor block = MPS_Tensor::contract(left, bond_values[a], right);
    block.apply_physical_matrix(gate, swap_middle);

    Eigen::VectorXd bond;
    MPS_Tensor::decompose(block, left, bond, right);
    // outer_left and outer_right refer to bonds a - 1 and a + 1, or to the trivial bond. Only bond
    // a is replaced and the vector never resizes, so both references stay valid.
    left.handle_gamma_by_lambda(outer_left, false, false);
    right.handle_gamma_by_lambda(outer_right, true, false);
    site_tensors[a] = std::move(left);
    site_tensors[a + 1] = std::move(right);
    bond_values[a] = std::move(bond);
}

void QStateMPS::exchange_neighbours(std::size_t p, std::size_t q) {
    // This is SWAP on two sites: basis states 01 and 10 exchange, while 00 and 11 stay.
    static const Eigen::MatrixXcd kSwap = [] {
        Eigen::MatrixXcd m = Eigen::MatrixXcd::Zero(4, 4);
        m(0, 0) = m(1, 2) = m(2, 1) = m(3, 3) = 1.0;
        return m;
    }();
    // p and q must be adjacent. The gate is applied at the lower position, then both maps follow
    // the move.
    update_neighbours(std::min(p, q), kSwap, false);
    std::swap(site_qubit[p], site_qubit[q]);
    qubit_site[site_qubit[p]] = p;
    qubit_site[site_qubit[q]] = q;
}

void QStateMPS::swap_qubits_location(std::size_t p, std::size_t q) {
    check_positions({p, q}, "swap_qubits_location");
    const std::size_t lo = std::min(p, q), hi = std::max(p, q);
    // Adjacent positions need one exchange. Otherwise the low qubit bubbles up to hi, and the high
    // one, now at hi - 1, bubbles down to lo, for 2(hi - lo) - 1 exchanges. For lo = 1 and hi = 3
    // the exchanges are (1,2), (2,3), then (2,1), and the middle qubit ends where it began.
    if (hi == lo + 1) return exchange_neighbours(p, q);
    for (std::size_t j = lo; j < hi; ++j) exchange_neighbours(j, j + 1);
    for (std::size_t j = hi - 1; j-- > lo;) exchange_neighbours(j + 1, j);
}

void QStateMPS::change_qubits_location(std::size_t from, std::size_t to) {
    check_positions({from}, "change_qubits_location");
    check_positions({to}, "change_qubits_location");
    // Every site in between shifts one step toward from; from == to does nothing.
    for (std::size_t j = from; j < to; ++j) exchange_neighbours(j, j + 1);
    for (std::size_t j = from; j > to; --j) exchange_neighbours(j, j - 1);
}

void QStateMPS::centralize_and_sort_qubits(const std::vector<std::size_t>& positions, std::vector<std::size_t>& sorted,
                                           std::vector<std::size_t>& centralized) {
    if (positions.empty()) VEXIL3_REPORT_ERROR("centralize_and_sort_qubits", "the position list is empty.");
    check_positions(positions, "centralize_and_sort_qubits");
    const std::size_t k = positions.size(), mid = (k - 1) / 2;
    sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    centralized.resize(k);
    // The target run is centred on the median position: positions {0, 4, 7} give mid 1 and targets
    // {3, 4, 5}. Because the positions are distinct, sorted[mid] >= mid, so the subtraction cannot
    // underflow.
    for (std::size_t i = 0; i < k; ++i) centralized[i] = sorted[mid] - mid + i;
    // The upper half moves left in increasing order and the lower half moves right in decreasing
    // order, so no move crosses a listed qubit still to be moved. For {0, 4, 7}, 7 moves to 5 and
    // then 0 moves to 3.
    for (std::size_t i = mid; i < k; ++i) change_qubits_location(sorted[i], centralized[i]);
    for (std::size_t i = mid; i-- > 0;) change_qubits_location(sorted[i], centralized[i]);
}

void QStateMPS::move_qubits_to_right_end(const std::vector<std::size_t>& items, std::vector<std::size_t>& target,
                                         std::vector<std::size_t>& actual) {
    if (items.empty()) VEXIL3_REPORT_ERROR("move_qubits_to_right_end", "the item list is empty.");
    if (actual.size() != qubit_count)
        VEXIL3_REPORT_ERROR("move_qubits_to_right_end", fmt::format("{} labels for {} positions.", actual.size(),
                                                                    qubit_count));
    // items are searched as labels in actual, a position-to-label array kept in step with each
    // exchange. m is the largest item, and the run ends at m.
    const std::size_t k = items.size(), m = *std::max_element(items.begin(), items.end());
    if (m + 1 < k) VEXIL3_REPORT_ERROR("move_qubits_to_right_end", "the items do not fit left of the largest one.");
    std::size_t done = 0;
    // Items are placed starting from the last listed, each bubbled right to m - done, so the
    // listed order survives. For items {0, 3}, 3 stays at 3 and 0 moves to 2, giving target {2,
    // 3}.
    for (std::size_t i = k; i-- > 0;) {
        auto found = std::find(actual.begin(), actual.end(), items[i]);
        if (found == actual.end()) continue;
        for (auto j = static_cast<std::size_t>(found - actual.begin()); j < m - done; ++j) {
            exchange_neighbours(j, j + 1);
            std::swap(actual[j], actual[j + 1]);
        }
        ++done;
    }
    target.resize(k);
    // target runs from m + 1 - k to m; the m + 1 < k test keeps its start non-negative.
    std::iota(target.begin(), target.end(), m + 1 - k);
}

void QStateMPS::move_all_qubits_to_sorted_ordering() {
    // Qubits 0..j-1 already fill sites 0..j-1, so qubit j sits at or right of j and bubbles left
    // into place.
    for (std::size_t j = 0; j < qubit_count; ++j)
        for (std::size_t i = qubit_site[j]; i > j; --i) exchange_neighbours(i, i - 1);
}

void QStateMPS::sort_sites_if_needed() {
    // Sorting runs only when some qubit is off its own site.
    for (std::size_t q = 0; q < qubit_site.size(); ++q)
        if (qubit_site[q] != q) return move_all_qubits_to_sorted_ordering();
}

std::size_t QStateMPS::max_bond_dimension() const {
    // The maximum starts at 1, so a one-qubit register reports dimension 1.
    std::size_t largest = 1;
    for (const auto& bond : bond_values) largest = std::max(largest, static_cast<std::size_t>(bond.size()));
    return largest;
}

// ---- the full state vector ------------------------------------------------------------

QStateMPS::FlatMatrix QStateMPS::get_state_vector() const {
    check_loaded("get_state_vector");
    if (qubit_count > kMaxDenseQubits)
        VEXIL3_REPORT_ERROR("get_state_vector", fmt::format("2^{} amplitudes are too many to build; read "
                                                            "amplitudes one by one instead.", qubit_count));
    // Row j + 2^p s of the partial product holds the sites 0..p with value s at
    // site p, so bit p of the row index is the value of position p.
    Eigen::MatrixXcd rows = Eigen::MatrixXcd::Ones(1, 1);
    for (std::size_t p = 0; p < qubit_count; ++p) {
        // Multiplying each left bond into the rows builds the lambda Gamma products. The last
        // site's right bond is the trivial edge, so rows ends with a single column.
        const Eigen::MatrixXcd scaled = rows * left_bond(p).asDiagonal();
        Eigen::MatrixXcd next(2 * rows.rows(), site_tensors[p].cols());
        next << scaled * site_tensors[p][0], scaled * site_tensors[p][1];
        rows = std::move(next);
    }
    FlatMatrix result(rows.rows());
    for (std::size_t j = 0; j < result.size(); ++j) {
        std::size_t index = 0;
        // Bit p of j, the value at site p, becomes bit site_qubit[p] of the amplitude index. With
        // site_qubit [1, 0], j = 1 lands at index 2.
        for (std::size_t p = 0; p < qubit_count; ++p) index |= ((j >> p) & 1u) << site_qubit[p];
        result[index] = rows(static_cast<Eigen::Index>(j), 0);
    }
    return result;
}

}  // namespace Vexil3
