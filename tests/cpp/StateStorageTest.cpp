// Copies of a state into fresh and reused storage, with the standard
// allocator and with storage that leaves new elements for the copy to write,
// and a record's probabilities over amplitudes held apart from it.

#include <gtest/gtest.h>

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "Core/QuantumMachine/CPUQVM/StateStorage.h"
#include "Core/QuantumMachine/QResult.h"

namespace {

using namespace Vexil3;

template <typename T>
std::vector<std::complex<T>> numbered(std::size_t count, T offset) {
    std::vector<std::complex<T>> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = {static_cast<T>(i) + offset, -static_cast<T>(i) / 3 - offset};
    return values;
}

// Copies of each size in turn into one vector, so that it grows, shrinks and
// reuses its storage; sizes on both sides of the threaded copies' threshold.
template <typename Out, typename In>
void expect_copies(Out& out) {
    for (const std::size_t count : {std::size_t{5}, std::size_t{1} << 17, std::size_t{3}, std::size_t{0},
                                    (std::size_t{1} << 14) + 7, std::size_t{1} << 16}) {
        const std::vector<std::complex<In>> source = numbered<In>(count, static_cast<In>(count % 5));
        copy_state(out, source.data(), source.size());
        ASSERT_EQ(out.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto expected = std::complex<typename Out::value_type::value_type>(source[i]);
            ASSERT_EQ(out[i], expected) << count << " " << i;
        }
    }
}

TEST(StateStorage, CopiesFillFreshAndReusedStorageWithEveryAmplitude) {
    AmplitudeCopy<double> fresh;
    expect_copies<AmplitudeCopy<double>, double>(fresh);
    AmplitudeCopy<double> widened;
    expect_copies<AmplitudeCopy<double>, float>(widened);
    std::vector<std::complex<double>> standard;
    expect_copies<std::vector<std::complex<double>>, double>(standard);
    std::vector<std::complex<float>> narrowed;
    expect_copies<std::vector<std::complex<float>>, double>(narrowed);
}

TEST(StateStorage, StorageLeftForTheCopyStillConstructsGivenValues) {
    AmplitudeCopy<double> values(3, {1.5, -2});
    values.push_back({4, 5});
    values.resize(6, {7, 8});
    const std::vector<std::complex<double>> expected{{1.5, -2}, {1.5, -2}, {1.5, -2}, {4, 5}, {7, 8}, {7, 8}};
    EXPECT_TRUE(std::equal(values.begin(), values.end(), expected.begin(), expected.end()));
}

// The free functions over amplitudes held elsewhere give what the record's
// own members give with the same amplitudes as its final state.
TEST(QResult, ProbabilitiesOverAmplitudesHeldApart) {
    QResult whole;
    whole.m_qubits = {0, 1, 2, 3, 4};
    whole.m_final_state = numbered<double>(32, 0.25);
    const QResult apart{whole.m_shots, whole.m_qubits, {}, whole.m_cbits, whole.m_counts};
    const std::span<const std::complex<double>> amplitudes = whole.m_final_state;
    for (const std::vector<size_t>& qubits :
         {std::vector<size_t>{}, {0}, {4, 1}, {2, 0, 3}, {0, 1, 2, 3, 4}, {3, 3}}) {
        EXPECT_EQ(get_prob_dict(apart, amplitudes, qubits), whole.get_prob_dict(qubits));
        EXPECT_EQ(get_prob_list(apart, amplitudes, qubits), whole.get_prob_list(qubits));
    }
    EXPECT_THROW(get_prob_list(apart, amplitudes, {5}), std::runtime_error);
    EXPECT_THROW(get_prob_dict(apart, amplitudes, {0, 7}), std::runtime_error);

    QResult counted = apart;
    counted.m_shots = 4;
    counted.m_counts = {{"10", 3}, {"01", 1}};
    EXPECT_EQ(get_prob_list(counted, {}, {}), (std::vector<double>{0, 0.25, 0.75, 0}));
    EXPECT_EQ(get_prob_dict(counted, amplitudes, {}), counted.get_prob_dict({}));
}

}  // namespace
