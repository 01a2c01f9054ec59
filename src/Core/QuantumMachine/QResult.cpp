#include "Core/QuantumMachine/QResult.h"

#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "Core/QuantumMachine/CPUQVM/PassScheduling.h"
#include "Core/QuantumMachine/CPUQVM/StateStorage.h"
#include "Utils/ErrorReport.h"
#include "Utils/Utils.h"

namespace Vexil3 {

namespace {

using Amplitudes = std::span<const std::complex<double>>;

size_t state_qubits(Amplitudes amplitudes) {
    return amplitudes.empty() ? 0 : static_cast<size_t>(std::log2(static_cast<double>(amplitudes.size())));
}

void check_qubits(Amplitudes amplitudes, const std::vector<size_t>& qubits, const char* function) {
    const size_t n = state_qubits(amplitudes);
    for (size_t q : qubits)
        if (q >= n) VEXIL3_REPORT_ERROR(function, "qubits_list arg error.");
}

double probability(std::complex<double> a) {
    if (std::isinf(a.real()) || std::isinf(a.imag())) return INFINITY;
    return a.real() * a.real() + a.imag() * a.imag();
}

// Maps an amplitude index below `indices` to the number whose bit j is bit
// qubits[j] of the index. When the qubits are 0, 1, .., k-1 that number is the
// index's low k bits; otherwise one table per byte of the index holds what
// that byte contributes, so an index costs one lookup per byte rather than
// one step per listed qubit. Qubits above every index's highest bit
// contribute 0.
class BitGather {
public:
    BitGather(const std::vector<size_t>& qubits, size_t indices) {
        if (is_leading(qubits)) {
            m_low_bits = qubits.size() >= 64 ? ~size_t{0} : (size_t{1} << qubits.size()) - 1;
            return;
        }
        m_tables.resize((static_cast<size_t>(std::bit_width(indices > 0 ? indices - 1 : 0)) + 7) / 8);
        for (size_t j = 0; j < qubits.size(); ++j) {
            if (qubits[j] / 8 >= m_tables.size()) continue;
            Table& table = m_tables[qubits[j] / 8];
            const size_t bit = qubits[j] % 8;
            for (size_t byte = 0; byte < table.size(); ++byte)
                if ((byte >> bit) & 1u) table[byte] |= size_t{1} << j;
        }
    }

    static bool is_leading(const std::vector<size_t>& qubits) {
        for (size_t j = 0; j < qubits.size(); ++j)
            if (qubits[j] != j) return false;
        return true;
    }

    size_t operator()(size_t index) const {
        if (m_low_bits) return index & *m_low_bits;
        size_t out = 0;
        for (size_t b = 0; b < m_tables.size(); ++b) out |= m_tables[b][(index >> (8 * b)) & 0xffu];
        return out;
    }

private:
    using Table = std::array<size_t, 256>;
    std::optional<size_t> m_low_bits;
    std::vector<Table> m_tables;
};

}  // namespace

void QResult::record_shot() {
    ++m_shots;
    std::string text;
    text.reserve(m_cbits.size());
    for (auto it = m_cbits.rbegin(); it != m_cbits.rend(); ++it) text += it->second ? '1' : '0';
    ++m_counts[text];
}

std::map<std::string, double> QResult::get_prob_dict(const std::vector<size_t>& qubits) const {
    return Vexil3::get_prob_dict(*this, m_final_state, qubits);
}

std::vector<double> QResult::get_prob_list(const std::vector<size_t>& qubits) const {
    return Vexil3::get_prob_list(*this, m_final_state, qubits);
}

std::map<std::string, double> get_prob_dict(const QResult& record, Amplitudes amplitudes,
                                            const std::vector<size_t>& qubits) {
    std::map<std::string, double> probs;
    if (!record.m_counts.empty()) {
        for (const auto& [text, count] : record.m_counts)
            probs[text] = static_cast<double>(count) / static_cast<double>(record.m_shots);
        return probs;
    }
    check_qubits(amplitudes, qubits, "get_prob_dict");
    const std::vector<size_t>& order = qubits.empty() ? record.m_qubits : qubits;
    const BitGather gather(order, amplitudes.size());
    if (order.size() > state_qubits(amplitudes)) {
        // More keys than amplitudes could exist: gather straight into the map.
        for (size_t i = 0; i < amplitudes.size(); ++i)
            probs[Utils::convert_uinteger_to_binary(gather(i), order.size())] += probability(amplitudes[i]);
        return probs;
    }
    // Sums by outcome in amplitude order, as the map would receive them; keys
    // are made once per outcome that some amplitude reaches.
    std::vector<double> sums(size_t{1} << order.size(), 0.0);
    std::vector<bool> reached(sums.size(), false);
    for (size_t i = 0; i < amplitudes.size(); ++i) {
        const size_t outcome = gather(i);
        sums[outcome] += probability(amplitudes[i]);
        reached[outcome] = true;
    }
    for (size_t outcome = 0; outcome < sums.size(); ++outcome)
        if (reached[outcome]) probs[Utils::convert_uinteger_to_binary(outcome, order.size())] = sums[outcome];
    return probs;
}

std::vector<double> get_prob_list(const QResult& record, Amplitudes amplitudes, const std::vector<size_t>& qubits) {
    if (!record.m_counts.empty()) {
        const size_t width = record.m_counts.begin()->first.size();
        if (width >= 31) throw std::length_error("get_prob_list: classical-bit texts of 31 or more bits");
        std::vector<double> probs(size_t{1} << width, 0.0);
        for (const auto& [text, count] : record.m_counts) {
            if (text.size() != width) throw std::length_error("get_prob_list: classical-bit texts of unequal lengths");
            probs[text.empty() ? 0 : std::stoul(text, nullptr, 2)] =
                static_cast<double>(count) / static_cast<double>(record.m_shots);
        }
        return probs;
    }
    check_qubits(amplitudes, qubits, "get_prob_list");
    std::vector<size_t> order = qubits;
    if (order.empty())
        for (size_t q = 0; q < state_qubits(amplitudes); ++q) order.push_back(q);
    if (order.size() > 60) throw std::length_error("get_prob_list: more than 60 qubits");
    std::vector<double> probs(size_t{1} << order.size(), 0.0);
    if (probs.size() == amplitudes.size() && BitGather::is_leading(order)) {
        // Outcome i is amplitude i alone: every entry is written once, so the
        // pass runs on the engine's threads with the same result.
        Kernels::bulk_pieces(probs.size(), Kernels::kThreadedPassMinimum, [&](std::uint64_t begin, std::uint64_t end) {
            for (std::uint64_t i = begin; i < end; ++i) probs[i] = probability(amplitudes[i]);
        });
        return probs;
    }
    const BitGather gather(order, amplitudes.size());
    for (size_t i = 0; i < amplitudes.size(); ++i) probs[gather(i)] += probability(amplitudes[i]);
    return probs;
}

QResult copied_record(const QResult& record) {
    QResult copy{record.m_shots, record.m_qubits, {}, record.m_cbits, record.m_counts};
    copy_state(copy.m_final_state, record.m_final_state.data(), record.m_final_state.size());
    return copy;
}

}  // namespace Vexil3
