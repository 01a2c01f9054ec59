// QStateMPS: measurements, probabilities, amplitudes, expectation values and
// reduced density matrices. Local quantities are contracted from the listed
// sites with their outer bond vectors, exact in canonical form.

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include <fmt/format.h>

#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"
#include "Core/QuantumMachine/RandomSources.h"
#include "MPSShotSampler.h"
#include "MPSSupport.h"
#include "Utils/ErrorReport.h"
#include "Utils/Uint128.h"

namespace Vexil3 {

namespace {

// rank[i]: the number of entries of `values` below values[i] (distinct values).
std::vector<std::size_t> ranks_of(const std::vector<std::size_t>& values) {
    // This is quadratic in the list length. Positions {5, 2, 9} give ranks {1, 0, 2}.
    std::vector<std::size_t> rank(values.size(), 0);
    for (std::size_t i = 0; i < values.size(); ++i)
        for (const std::size_t v : values) rank[i] += v < values[i];
    return rank;
}

// The index in site order (the smallest position most significant) of the
// outcome whose bit `listed_bit(i)` is the value of the i-th listed qubit.
template <typename ListedBit>
std::size_t site_order_index(std::size_t caller_index, const std::vector<std::size_t>& rank, ListedBit listed_bit) {
    const std::size_t k = rank.size();
    std::size_t j = 0;
    // Rank 0, the smallest position, goes to bit k - 1. With ranks {1, 0, 2} and listed_bit(i) =
    // i, caller index 1 (first listed qubit at 1) moves to bit 1, giving 2.
    for (std::size_t i = 0; i < k; ++i) j |= ((caller_index >> listed_bit(i)) & 1u) << (k - 1 - rank[i]);
    return j;
}

// The bit string of n digits naming the basis state `text` (a number below 2^n).
std::string bits_of_number(const std::string& text, std::size_t n) {
    Uint128 value;
    // An embedded NUL would cut the string short for parse_uint128, so it is refused.
    bool fits = text.find('\0') == std::string::npos && parse_uint128(text.c_str(), value);
    // Any set bit at or above n means the number is 2^n or more; for n = 3, "8" fails.
    for (std::size_t bit = n; fits && bit < 128; ++bit) fits = !value.bit(bit);
    if (!fits) throw std::runtime_error("pmeasure_dec_index str error");
    std::string bits(n, '0');
    // bits[0] is the most significant digit: n = 3 and "5" give "101".
    for (std::size_t i = 0; i < n; ++i) bits[i] = value.bit(n - 1 - i) ? '1' : '0';
    return bits;
}

}  // namespace

// ---- collapsing and sampled measurement -----------------------------------------------

// The outcome is drawn against the local norm <I> as well as <Z>, so that a
// register left unnormalised by a projector gives each outcome its
// conditional probability, as the state-vector engine does; the kept half is
// renormalised by its own probability.
int QStateMPS::apply_measure(std::size_t qubit) {
    check_qubits({qubit}, "apply_measure");
    const std::size_t position = qubit_site[qubit];
    // <I> at the site is the local norm: the summed squared entries of the site's lambda Gamma
    // lambda matrices over both values.
    const double norm = expectation_value_pauli_internal({position}, {I}, position, position, 0).real();
    if (!(norm > 0.0) || std::isinf(norm))
        VEXIL3_REPORT_ERROR("apply_measure", fmt::format("state norm {} cannot be measured.", norm));
    // p0 = (<Z> + <I>) / 2. With <I> = 1 and <Z> = 0.2, p0 is 0.6, and u below 0.6 gives outcome
    // 0.
    const double p0 = (expectation_value_pauli({qubit}).real() + norm) * 0.5;
    const double u = random_generator19937(0.0, 1.0);
    const int outcome = u * norm < p0 ? 0 : 1;
    Eigen::MatrixXcd projector = Eigen::MatrixXcd::Zero(2, 2);
    // The projector scales the kept value by 1 / sqrt(p). For outcome 1 in that example, this is 1
    // / sqrt(0.4).
    projector(outcome, outcome) = 1.0 / std::sqrt(outcome == 0 ? p0 : norm - p0);
    site_tensors[position].apply_physical_matrix(projector, false);
    // Projecting disturbs the bonds around the site, so they are re-split outward.
    resplit_outward(position, position);
    return outcome;
}

int QStateMPS::qubit_measure(std::size_t qubit) {
    check_qubits({qubit}, "qubit_measure");
    // The sites are put in qubit order before the draw.
    sort_sites_if_needed();
    return apply_measure(qubit);
}

int QStateMPS::measure_one_collapsing(std::size_t qubit) { return qubit_measure(qubit); }

std::vector<std::size_t> QStateMPS::apply_measure(std::vector<std::size_t> qubits) {
    check_qubits(qubits, "apply_measure");
    // Sorting happens once here. The single-qubit calls below skip it, and outcomes come back in
    // listed order.
    sort_sites_if_needed();
    std::vector<std::size_t> outcomes;
    outcomes.reserve(qubits.size());
    for (const std::size_t q : qubits) outcomes.push_back(static_cast<std::size_t>(apply_measure(q)));
    return outcomes;
}

std::vector<std::vector<std::size_t>> QStateMPS::measure_all_noncollapsing(std::vector<std::size_t> qubits, int shots) {
    if (shots < 0)
        VEXIL3_REPORT_ERROR("measure_all_noncollapsing", fmt::format("the shot count {} is negative.", shots));
    check_qubits(qubits, "measure_all_noncollapsing");
    std::vector<std::vector<std::size_t>> results(static_cast<std::size_t>(shots));
    // Zero shots or no qubits give shots empty outcome vectors.
    if (shots == 0 || qubits.empty()) return results;

    // The listed qubits are decided in the register's site order, whatever
    // it is (sorting the sites would re-split every bond they cross): by_site[j]
    // is the list slot of the j-th measured site from the left.
    std::vector<std::size_t> by_site(qubits.size());
    std::iota(by_site.begin(), by_site.end(), std::size_t{0});
    std::sort(by_site.begin(), by_site.end(),
              [&](std::size_t a, std::size_t b) { return qubit_site[qubits[a]] < qubit_site[qubits[b]]; });
    std::vector<std::size_t> positions(qubits.size());
    for (std::size_t j = 0; j < by_site.size(); ++j) positions[j] = qubit_site[qubits[by_site[j]]];

    const MPSShotSampler sampler(*this, positions);
    const std::size_t batch = sampler.batch_shots(), k = qubits.size();
    std::vector<double> uniforms;
    for (std::size_t done = 0; done < results.size();) {
        // The batch holds k uniforms per shot, so the last batch can be shorter.
        uniforms.resize(std::min(batch, results.size() - done) * k);
        for (double& u : uniforms) u = random_generator19937(0.0, 1.0);
        for (const std::vector<std::size_t>& site_outcomes : sampler.sample(uniforms)) {
            std::vector<std::size_t>& outcome = results[done++];
            outcome.resize(k);
            // Outcomes arrive in site order and go back to their list slots through by_site.
            for (std::size_t j = 0; j < k; ++j) outcome[by_site[j]] = site_outcomes[j];
        }
    }
    return results;
}

void QStateMPS::resplit_outward(std::size_t first, std::size_t last) {
    static const Eigen::MatrixXcd kIdentity = Eigen::MatrixXcd::Identity(4, 4);
    // Each identity update re-splits one bond, moving right from last while the bond holds more
    // than one value. A one-valued bond stops the walk.
    for (std::size_t t = last; t + 1 < qubit_count && bond_values[t].size() != 1; ++t)
        update_neighbours(t, kIdentity, false);
    // The same walk runs leftward from first, over the bonds left of the touched sites.
    for (std::size_t t = first; t > 0 && bond_values[t - 1].size() != 1; --t) update_neighbours(t - 1, kIdentity, false);
}

// ---- probabilities and reduced density matrices ---------------------------------------

std::vector<std::complex<double>> QStateMPS::open_site_traces(const std::vector<std::size_t>& open_positions,
                                                             bool diagonal_only) const {
    const std::size_t first = open_positions.front(), last = open_positions.back();
    // env[a * K + b] (or env[a] for the diagonal) is T[b]^H T[a] of the block
    // contracted so far, T[a] its matrix for the open values a.
    const Eigen::VectorXd& outer = left_bond(first);
    // The left environment starts as the squared outer bond on its diagonal, the density of that
    // cut in canonical form.
    std::vector<Eigen::MatrixXcd> env{outer.cwiseAbs2().asDiagonal()};
    std::size_t open_count = 0, next_open = 0;
    for (std::size_t p = first; p <= last; ++p) {
        const Eigen::VectorXd& bond = right_bond(p);
        // Each site's matrices are multiplied by its right bond, so the chain runs lambda Gamma
        // lambda Gamma.
        const Eigen::MatrixXcd g[2] = {site_tensors[p][0] * bond.asDiagonal(), site_tensors[p][1] * bond.asDiagonal()};
        std::vector<Eigen::MatrixXcd> next;
        if (next_open < open_positions.size() && open_positions[next_open] == p) {
            ++next_open;
            const std::size_t width = std::size_t{1} << open_count;  // open values so far
            if (diagonal_only) {
                next.resize(2 * env.size());
                // A new open value s becomes the low bit of the index, so the first open site ends
                // up as the most significant bit. Three open sites give 8 diagonal entries.
                for (std::size_t a = 0; a < env.size(); ++a)
                    for (int s = 0; s < 2; ++s) next[2 * a + s] = g[s].adjoint() * env[a] * g[s];
            } else {
                // Off-diagonal pairs need both values: entry (a s, b t) is T[b t]^H T[a s], with
                // 4^k entries in all.
                next.resize(4 * env.size());
                for (std::size_t a = 0; a < width; ++a)
                    for (std::size_t b = 0; b < width; ++b)
                        for (int s = 0; s < 2; ++s)
                            for (int t = 0; t < 2; ++t)
                                next[(2 * a + s) * 2 * width + 2 * b + t] = g[t].adjoint() * env[a * width + b] * g[s];
            }
            ++open_count;
        } else {
            // A closed site is traced out by summing over both of its values.
            next.resize(env.size());
            for (std::size_t i = 0; i < env.size(); ++i)
                next[i] = g[0].adjoint() * env[i] * g[0] + g[1].adjoint() * env[i] * g[1];
        }
        env = std::move(next);
    }
    std::vector<std::complex<double>> traces(env.size());
    // Each trace is a probability or a density entry, indexed in site order.
    for (std::size_t i = 0; i < env.size(); ++i) traces[i] = env[i].trace();
    return traces;
}

std::vector<std::size_t> QStateMPS::sorted_open_positions(const std::vector<std::size_t>& qubits, std::size_t max_qubits,
                                                          std::vector<std::size_t>& rank, const char* function) const {
    if (qubits.empty()) VEXIL3_REPORT_ERROR(function, "the qubit list is empty.");
    // The cap bounds the output: 30 qubits give 2^30 probabilities, and 14 give 4^14 density
    // entries.
    if (qubits.size() > max_qubits)
        VEXIL3_REPORT_ERROR(function, fmt::format("{} qubits are more than the {} this read-out can list.",
                                                  qubits.size(), max_qubits));
    check_qubits(qubits, function);
    std::vector<std::size_t> positions = positions_of(qubits);
    // Ranks are taken in listed order before sorting, so each listed qubit keeps its place in the
    // site order.
    rank = ranks_of(positions);
    std::sort(positions.begin(), positions.end());
    return positions;
}

void QStateMPS::pmeasure(std::vector<std::size_t>& qubits, std::vector<double>& probs) {
    std::vector<std::size_t> rank;
    const std::vector<std::complex<double>> raw =
        open_site_traces(sorted_open_positions(qubits, 30, rank, "pmeasure"), true);
    probs.assign(raw.size(), 0.0);
    // Bit i of the output index is listed qubit i, so here the first listed qubit is the least
    // significant, unlike in density_matrix.
    for (std::size_t index = 0; index < probs.size(); ++index)
        probs[index] = raw[site_order_index(index, rank, [](std::size_t i) { return i; })].real();
}

Eigen::MatrixXcd QStateMPS::density_matrix(const std::vector<std::size_t>& qubits) {
    std::vector<std::size_t> rank;
    const std::vector<std::complex<double>> raw =
        open_site_traces(sorted_open_positions(qubits, 14, rank, "density_matrix"), false);

    const std::size_t k = qubits.size(), dim = std::size_t{1} << k;
    std::vector<std::size_t> to_site(dim);  // the caller's first listed qubit is the most significant bit
    for (std::size_t index = 0; index < dim; ++index)
        to_site[index] = site_order_index(index, rank, [k](std::size_t i) { return k - 1 - i; });
    Eigen::MatrixXcd rho(dim, dim);
    // rho(r, c) is the trace of T[c]^H T[r], the reduced density entry for row r and column c.
    for (std::size_t r = 0; r < dim; ++r)
        for (std::size_t c = 0; c < dim; ++c) rho(r, c) = raw[to_site[r] * dim + to_site[c]];
    return rho;
}

// ---- amplitudes of basis states -------------------------------------------------------

std::complex<double> QStateMPS::pmeasure_bin_index(std::string text) {
    check_loaded("pmeasure_bin_index");
    if (text.size() != qubit_count) throw std::runtime_error("pmeasure_bin_index str size error");
    Eigen::RowVectorXcd row = Eigen::RowVectorXcd::Ones(1);
    for (std::size_t p = 0; p < qubit_count; ++p) {
        // The digit for qubit q is text[n - 1 - q], so the last character is qubit 0; for n = 3,
        // "100" sets only qubit 2. The sites need not be in sorted order.
        const char digit = text[qubit_count - 1 - site_qubit[p]];
        if (digit != '0' && digit != '1') throw std::runtime_error("pmeasure_bin_index str error");
        // The left edge bond is trivial, so the row starts as [1], and each step adds one site and
        // its right bond.
        row = (row * site_tensors[p][digit == '1' ? 1 : 0] * right_bond(p).asDiagonal()).eval();
    }
    return row(0);
}

std::vector<std::complex<double>> QStateMPS::pmeasure_bin_subset(const std::vector<std::string>& texts) {
    check_loaded("pmeasure_bin_subset");
    // All lengths are checked before any amplitude is computed.
    for (const std::string& text : texts)
        if (text.size() != qubit_count) throw std::runtime_error("pmeasure_bin_index str size error");
    std::vector<std::complex<double>> amplitudes;
    amplitudes.reserve(texts.size());
    for (const std::string& text : texts) amplitudes.push_back(pmeasure_bin_index(text));
    return amplitudes;
}

std::complex<double> QStateMPS::pmeasure_dec_index(std::string text) {
    check_loaded("pmeasure_dec_index");
    return pmeasure_bin_index(bits_of_number(text, qubit_count));
}

std::vector<std::complex<double>> QStateMPS::pmeasure_dec_subset(const std::vector<std::string>& texts) {
    check_loaded("pmeasure_dec_subset");
    std::vector<std::string> bit_strings;
    bit_strings.reserve(texts.size());
    // Every number is converted before any amplitude is read, so one bad entry stops the whole
    // batch.
    for (const std::string& text : texts) bit_strings.push_back(bits_of_number(text, qubit_count));
    return pmeasure_bin_subset(bit_strings);
}

// ---- expectation values ---------------------------------------------------------------

std::complex<double> QStateMPS::expectation_value_pauli(const std::vector<std::size_t>& qubits) {
    if (qubits.empty()) VEXIL3_REPORT_ERROR("expectation_value_pauli", "the qubit list is empty.");
    check_qubits(qubits, "expectation_value_pauli");
    std::vector<std::size_t> positions = positions_of(qubits);
    const std::size_t first = *std::min_element(positions.begin(), positions.end());
    const std::size_t last = *std::max_element(positions.begin(), positions.end());
    const std::size_t listed = positions.size();
    // Gaps between the lowest and highest listed sites are appended with type I, so the
    // contraction covers a contiguous run. Listed sites {2, 5} add 3 and 4.
    for (std::size_t p = first; p <= last; ++p)
        if (std::find(positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(listed), p) ==
            positions.begin() + static_cast<std::ptrdiff_t>(listed))
            positions.push_back(p);
    return expectation_value_pauli_internal(positions, std::vector<GateType>(listed, Z), first, last,
                                            positions.size() - listed);
}

std::complex<double> QStateMPS::expectation_value_pauli_internal(const std::vector<std::size_t>& positions,
                                                                 const std::vector<GateType>& types, std::size_t first,
                                                                 std::size_t last, std::size_t gaps) {
    check_positions(positions, "expectation_value_pauli_internal");
    const auto [lowest, highest] = std::minmax_element(positions.begin(), positions.end());
    if (first > last || positions.size() != last - first + 1 || types.size() + gaps != positions.size() ||
        *lowest != first || *highest != last)
        VEXIL3_REPORT_ERROR("expectation_value_pauli_internal",
                            "the positions must cover first..last, one type for each listed one and I for the gaps.");
    std::vector<GateType> run_types(types.rbegin(), types.rend());
    run_types.resize(positions.size(), I);
    std::vector<std::size_t> order(positions.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // order lists the slots by ascending position, so run_types[order[s - first]] is the type at
    // site s.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return positions[a] < positions[b]; });

    Eigen::MatrixXcd env;
    for (std::size_t s = first; s <= last; ++s) {
        MPS_Tensor ket = site_tensors[s];
        // Each ket is lambda Gamma with its left bond, and the last one also takes its right bond,
        // so the run is fully weighted.
        ket.handle_gamma_by_lambda(left_bond(s), false, true);
        if (s == last) ket.handle_gamma_by_lambda(right_bond(s), true, true);
        MPS_Tensor with_pauli = ket;
        apply_pauli_to_site(with_pauli, run_types[order[s - first]]);
        if (s == first) {
            MPS_Tensor bra(std::vector<MPS_Tensor::Matrix>{ket[0].adjoint(), ket[1].adjoint()});
            // The first site starts the environment as the sum over values of ket^H times the
            // Pauli-applied ket.
            MPS_Tensor::contract_2_dimensions(bra, with_pauli, env);
        } else {
            // Later sites extend the environment over both values, with the bra taking no Pauli.
            env = (ket[0].adjoint() * env * with_pauli[0] + ket[1].adjoint() * env * with_pauli[1]).eval();
        }
    }
    // The trace closes the right edge.
    return env.diagonal().sum();
}

void QStateMPS::apply_pauli_to_site(MPS_Tensor& tensor, GateType type) {
    static const std::complex<double> i(0.0, 1.0);
    switch (type) {
        case I: return;
        // X swaps the two values. Y maps them to -i times value 1 and i times value 0, and Z
        // negates value 1.
        case X: return std::swap(tensor[0], tensor[1]);
        case Y: {
            MPS_Tensor::Matrix zero = -i * tensor[1];
            tensor[1] = i * tensor[0];
            tensor[0] = std::move(zero);
            return;
        }
        case Z: tensor[1] = -tensor[1]; return;
        default: throw std::invalid_argument("illegal gate for contract_with_self");
    }
}

double QStateMPS::get_expectation_value(std::vector<std::size_t> qubits, FlatMatrix& flat) {
    if (qubits.size() != 1 && qubits.size() != 2)
        VEXIL3_REPORT_ERROR("get_expectation_value", "expectation_value param error");
    // Only one or two qubits are accepted, and the imaginary part is dropped.
    return get_expectation_value(qubits, square_matrix(flat, qubits.size(), "get_expectation_value")).real();
}

std::complex<double> QStateMPS::get_expectation_value(const std::vector<std::size_t>& qubits, const Eigen::MatrixXcd& m) {
    if (qubits.size() == 1) return single_expectation_value(qubits, m);
    if (qubits.size() == 2) return double_expectation_value(qubits, m);
    VEXIL3_REPORT_ERROR("get_expectation_value", "expectation_value param error");
}

namespace {

// <psi| M^H M |psi> from the reduced density matrix on M's qubits.
std::complex<double> squared_norm_after(const Eigen::MatrixXcd& m, const Eigen::MatrixXcd& rho, const char* function) {
    if (m.rows() != rho.rows() || m.cols() != rho.cols())
        VEXIL3_REPORT_ERROR(function, fmt::format("a {} x {} matrix on {} amplitudes.", m.rows(), m.cols(), rho.rows()));
    return {(m.adjoint() * m * rho).trace().real(), 0.0};
}

}  // namespace

std::complex<double> QStateMPS::single_expectation_value(const std::vector<std::size_t>& qubits,
                                                         const Eigen::MatrixXcd& m) {
    if (qubits.size() != 1) VEXIL3_REPORT_ERROR("single_expectation_value", "expectation_value param error");
    return squared_norm_after(m, density_matrix(qubits), "single_expectation_value");
}

std::complex<double> QStateMPS::double_expectation_value(const std::vector<std::size_t>& qubits,
                                                         const Eigen::MatrixXcd& m) {
    if (qubits.size() != 2) VEXIL3_REPORT_ERROR("double_expectation_value", "expectation_value param error");
    // Equal qubits are refused here, before density_matrix is built.
    if (qubits[0] == qubits[1]) VEXIL3_REPORT_ERROR("insert", "insert error");
    return squared_norm_after(m, density_matrix(qubits), "double_expectation_value");
}

}  // namespace Vexil3
