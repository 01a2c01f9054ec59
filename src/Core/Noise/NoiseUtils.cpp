/*
 * Provides helpers for noise channels given either as Kraus operators or as Pauli-string weight
 * maps; a FlatMatrix is read as a square row-major matrix whose side is the square root of its
 * size. Element comparisons go through `near`, which allows a difference of up to `eps` in each
 * real and imaginary part. The tensor and product builders pair every operator of one list with
 * every operator of the other, then pass the result through optimize_karus_matrices. That step
 * drops zero operators and merges operators that are positive multiples of one another, so the
 * lists stay short without changing the channel.
 */
#include "Core/Noise/NoiseUtils.h"
#include "Core/QuantumCircuit/IndexRemap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace Vexil3::NoiseUtils {

namespace {

constexpr const char* kProbsSum = "The sum of probabilities is not equal to 1";

// A difference of exactly eps still counts as equal, since only a strictly larger difference
// fails.
bool near(double a, double b) { return !(std::abs(a - b) > eps); }

bool near(std::complex<double> a, std::complex<double> b) {
    return near(a.real(), b.real()) && near(a.imag(), b.imag());
}

// A matrix counts as zero when every entry lies within eps of 0 in both parts.
bool is_zero(const FlatMatrix& m) {
    return std::all_of(m.begin(), m.end(), [](std::complex<double> z) { return near(z, {0.0, 0.0}); });
}

bool sums_to_one(const std::vector<double>& probs) {
    return near(std::accumulate(probs.begin(), probs.end(), 0.0), 1.0);
}

// Squared modulus, infinite as soon as one part is.
double squared_modulus(std::complex<double> z) {
    // Checked first so that an infinite part gives infinity even when the other part is NaN, where
    // the sum would give NaN.
    if (std::isinf(z.real()) || std::isinf(z.imag())) return std::numeric_limits<double>::infinity();
    return z.real() * z.real() + z.imag() * z.imag();
}

// The modulus of the element of largest modulus (the first one on a tie).
double largest_modulus(const FlatMatrix& m) {
    // Squared moduli are compared, so only the winner needs a square root; std::max_element keeps
    // the first of equal maxima.
    const auto largest = std::max_element(m.begin(), m.end(), [](auto a, auto b) {
        return squared_modulus(a) < squared_modulus(b);
    });
    return std::sqrt(squared_modulus(*largest));
}

void scale(FlatMatrix& m, double factor) {
    for (std::complex<double>& z : m) z *= factor;
}

// The side is rounded down: 4 entries give 2 and 16 give 4.
size_t side(const FlatMatrix& m) { return static_cast<size_t>(std::sqrt(static_cast<double>(m.size()))); }

}  // namespace

void assert_probs_equal_to_one(const std::vector<double>& probs) {
    if (!sums_to_one(probs)) throw std::runtime_error(kProbsSum);
}

bool matrix_equal(const FlatMatrix& a, const FlatMatrix& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](auto x, auto y) { return near(x, y); });
}

void unique_vector(std::vector<size_t>& v) { v = sorted_distinct(std::move(v)); }

// Example: 0.6 X and 0.8 X both scale to X with norms 0.6 and 0.8, so they merge into sqrt(0.36 +
// 0.64) X = X. The sum of K†K is unchanged by this. The function always returns true.
bool optimize_karus_matrices(KarusList& list) {
    // Zero operators go first, so every remaining matrix has an entry of modulus above eps and the
    // division below cannot divide by zero.
    std::erase_if(list, is_zero);
    std::vector<double> norms;
    for (FlatMatrix& m : list) {
        norms.push_back(largest_modulus(m));
        // After this, each matrix has a largest entry of modulus 1, so operators that are positive
        // multiples of one another compare equal.
        scale(m, 1.0 / norms.back());
    }
    // j advances only when there is no match; after an erase, the next matrix slides into slot j
    // and is tested there.
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        for (size_t j = i + 1; j < list.size();) {
            if (!matrix_equal(list[i], list[j])) {
                ++j;
                continue;
            }
            // Norms combine in quadrature because a²K†K + b²K†K = (a² + b²)K†K.
            norms[i] = std::sqrt(norms[i] * norms[i] + norms[j] * norms[j]);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
            norms.erase(norms.begin() + static_cast<std::ptrdiff_t>(j));
        }
    }
    // Each surviving operator gets back its own norm, or the merged norm if it absorbed others.
    for (size_t i = 0; i < list.size(); ++i) scale(list[i], norms[i]);
    return true;
}

// Keys are joined and weights multiplied. For example, {X:0.1, I:0.9} with itself gives XX 0.01,
// XI 0.09, IX 0.09 and II 0.81. If a joined key occurs twice, the later product overwrites the
// earlier one.
PauliMap tensor_map(const PauliMap& a, const PauliMap& b) {
    PauliMap result;
    for (const auto& [s, p] : a)
        for (const auto& [t, q] : b) result[s + t] = p * q;
    return result;
}

// Builds the Kronecker product a ⊗ b. The row and column of a pick a da-by-da block, and those of
// b pick the entry inside it; for 2x2 inputs, a[0][1]·b[1][0] lands at row 1, column 2 of the 4x4
// result.
FlatMatrix tensor(const FlatMatrix& a, const FlatMatrix& b) {
    const size_t da = side(a);
    const size_t db = side(b);
    const size_t d = da * db;
    FlatMatrix result(a.size() * b.size());
    for (size_t ra = 0; ra < da; ++ra)
        for (size_t ca = 0; ca < da; ++ca)
            for (size_t rb = 0; rb < db; ++rb)
                for (size_t cb = 0; cb < db; ++cb)
                    result[(ra * db + rb) * d + ca * db + cb] = a[ra * da + ca] * b[rb * db + cb];
    return result;
}

KarusList get_tensor_matrices(const KarusList& a, const KarusList& b) {
    // Only 2x2 operators are accepted, so the result is always two-qubit.
    auto one_qubit = [](const FlatMatrix& m) { return m.size() == 4; };
    if (!std::all_of(a.begin(), a.end(), one_qubit) || !std::all_of(b.begin(), b.end(), one_qubit))
        throw std::runtime_error("karus matrices size error");
    KarusList result;
    for (const FlatMatrix& x : a)
        for (const FlatMatrix& y : b) result.push_back(tensor(x, y));
    optimize_karus_matrices(result);
    return result;
}

// Every matrix must have the same size. A size of 16 means two qubits; any other common size is
// reported as one qubit.
size_t get_karus_error_qubit_num(const KarusList& list) {
    if (list.empty()) throw std::runtime_error("karus matrices is empty");
    const size_t size = list.front().size();
    if (std::any_of(list.begin(), list.end(), [size](const FlatMatrix& m) { return m.size() != size; }))
        throw std::runtime_error("matrices param error");
    return size == 16 ? 2 : 1;
}

std::vector<double> get_tensor_probs(const std::vector<double>& p, const std::vector<double>& q) {
    // An empty q fails the sum check because its sum is 0. The result holds p[i]·q[j] at index
    // i·q.size() + j.
    if (p.empty() || !sums_to_one(p) || !sums_to_one(q)) throw std::runtime_error(kProbsSum);
    if (p.size() != q.size()) throw std::runtime_error("probs size error");
    std::vector<double> result;
    for (const double x : p)
        for (const double y : q) result.push_back(x * y);
    return result;
}

FlatMatrix operator*(const FlatMatrix& a, const FlatMatrix& b) {
    // Both factors must be square matrices of the same side; the result is the ordinary product
    // a·b.
    if (a.size() != b.size()) throw std::runtime_error("matrix product size error");
    const size_t d = side(a);
    FlatMatrix result(a.size());
    for (size_t i = 0; i < d; ++i)
        for (size_t j = 0; j < d; ++j)
            for (size_t k = 0; k < d; ++k) result[i * d + j] += a[i * d + k] * b[k * d + j];
    return result;
}

KarusList get_compose_karus_matrices(const KarusList& a, const KarusList& b) {
    // An empty list acts as the identity channel, and the other list is returned without being
    // optimised.
    if (a.empty()) return b;
    if (b.empty()) return a;
    KarusList result;
    for (const FlatMatrix& x : a)
        for (const FlatMatrix& y : b) result.push_back(x * y);
    optimize_karus_matrices(result);
    return result;
}

bool is_rotation_gate(GateType t) { return t == RX || t == RY || t == RZ || t == CP; }

}  // namespace Vexil3::NoiseUtils
