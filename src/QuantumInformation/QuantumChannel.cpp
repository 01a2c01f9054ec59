/*
 * QuantumChannel is itself a ComplexMatrix carrying a representation tag and an output and an
 * input dimension; the Kraus form keeps left and right operator lists instead. matrix_as hands
 * either the Kraus lists or this matrix to channel_forms for conversion, and _assign_converted
 * overwrites the matrix and the dimensions with the result. _evolve checks the state's qubit
 * count, converts the channel to a superoperator, applies it to the column-stacked density matrix
 * and unstacks the product. Equality holds only between channels of the same form, within 1e-4 per
 * part. Error messages name the form through tables indexed by the tag.
 */
#include "QuantumInformation/QuantumChannel.h"

#include <array>
#include <cmath>
#include <iostream>
#include <stdexcept>
#include <string>

#include "ChannelForms.h"

namespace Vexil3::QuantumInformation {

namespace {

using Representation = QuantumChannel::Representation;

constexpr double kTolerance = 1e-4;

// Per representation tag: the class name, and the name the evolve message
// gives the input dimension (Kraus shares Chi's wording).
constexpr std::array<const char*, 5> kClassName{"Kraus", "Choi", "SuperOp", "Chi", "PTM"};
constexpr std::array<const char*, 5> kEvolveDimOwner{"Chi", "Choi", "SuperOp", "Chi", "PTM"};

// The name tables are indexed by the raw tag, so only tags 0 to 4 name a form, and the enumerators
// must keep the tables' order.
bool is_known(Representation form) {
    const auto tag = static_cast<std::int32_t>(form);
    return tag >= 0 && tag < static_cast<std::int32_t>(kClassName.size());
}

// The class name of a form and the name its evolve message gives the input
// dimension; the base's name for a tag that names no form.
std::string class_name(Representation form) {
    return is_known(form) ? kClassName[static_cast<size_t>(form)] : "QuantumChannel";
}

std::string dim_owner(Representation form) {
    return is_known(form) ? kEvolveDimOwner[static_cast<size_t>(form)] : "QuantumChannel";
}

std::runtime_error unknown_source_error(Representation own) {
    const std::string name = class_name(own);
    return std::runtime_error("\nError: \t<Code Pos> " + name + " " + name + "::" + name +
                              "\n\t<Requestment>Supported QuantumChannel representation are Choi, Kraus, Chi, "
                              "SuperOp, PTM.\n\t<Problem> The input other is not in these.\n");
}

std::runtime_error evolve_error(Representation own) {
    const std::string name = class_name(own);
    return std::runtime_error("\nError: \t<Code Pos> " + name + " " + name +
                              "::evolve\n\t<Requestment>The count of state's qbits should be same with " +
                              dim_owner(own) + "'s input dim.\n\t<Problem> Here, they are different..\n");
}

// Tags and totals must match first; values are then read through at, so map entries within the
// totals count.
bool close_matrices(const ComplexMatrix& a, const ComplexMatrix& b) {
    if (a.status() != b.status() || a.row_total() != b.row_total() || a.col_total() != b.col_total()) return false;
    for (size_t r = 0; r < a.row_total(); ++r)
        for (size_t c = 0; c < a.col_total(); ++c) {
            const auto x = a.at(r, c);
            const auto y = b.at(r, c);
            // The negated form makes a NaN part count as a difference.
            if (!(std::abs(x.real() - y.real()) < kTolerance && std::abs(x.imag() - y.imag()) < kTolerance))
                return false;
        }
    return true;
}

bool close_lists(const std::vector<ComplexMatrix>& a, const std::vector<ComplexMatrix>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!close_matrices(a[i], b[i])) return false;
    return true;
}

// unvec(w) as a d_o x d_o matrix, zero-padded to the 2^m x 2^m of the
// result's qubit list.
DensityMatrix unvectorized_state(const ComplexMatrix& w, size_t output_dim, const State& input, size_t input_dim) {
    // The input's qubit list is kept when the dimensions agree; otherwise a list is derived from
    // output_dim.
    auto qubits = output_dim == input_dim ? input.qubits() : descending_qubits(qubits_for(output_dim));
    DensityMatrix result(std::move(qubits), input.system_type());
    const size_t side = result.row_total();
    for (size_t i = 0; i < side; ++i)
        for (size_t j = 0; j < side; ++j)
            result.set_element(i, j, i < output_dim && j < output_dim ? w.at(i + j * output_dim, 0) : 0.0);
    return result;
}

}  // namespace

QuantumChannel::QuantumChannel(Representation representation, size_t output_dim, size_t input_dim)
    : m_output_dim(output_dim), m_input_dim(input_dim), m_representation(representation) {}

QuantumChannel::QuantumChannel(Representation representation, const QuantumChannel& other)
    : QuantumChannel(representation, other.m_output_dim, other.m_input_dim) {
    // The source's tag is checked before any conversion; a Kraus target copies only the dimensions
    // here and converts no matrix.
    if (!is_known(other.m_representation)) throw unknown_source_error(representation);
    if (representation != Representation::KRAUS) _assign_converted(other);
}

void QuantumChannel::_assign_converted(const QuantumChannel& other) {
    // Only the ComplexMatrix base is replaced by this assignment, so the dimensions are copied
    // separately.
    static_cast<ComplexMatrix&>(*this) = other.matrix_as(m_representation);
    m_output_dim = other.m_output_dim;
    m_input_dim = other.m_input_dim;
}

ComplexMatrix QuantumChannel::matrix_as(Representation target) const {
    // A Kraus target is refused because that form is a pair of lists rather than one matrix; an
    // unknown tag on either side is refused too.
    if (target == Representation::KRAUS || !is_known(target) || !is_known(m_representation))
        throw std::runtime_error("\nError: \t<Code Pos> QuantumChannel QuantumChannel::matrix_as\n"
                                 "\t<Requestment> The target should be a matrix form: Choi, SuperOp, Chi or PTM, "
                                 "and the channel of a known form.\n\t<Problem> Here, one of them is not.\n");
    if (m_representation == Representation::KRAUS)
        return channel_forms::kraus_matrix(target, m_kraus_left, m_kraus_right, m_output_dim, m_input_dim);
    return channel_forms::convert_matrix(*this, m_representation, target, m_output_dim, m_input_dim);
}

bool QuantumChannel::is_equal_with(const QuantumChannel& other) const {
    // Mismatched dimensions return false silently, while differing forms also print a warning to
    // stderr.
    if (m_output_dim != other.m_output_dim || m_input_dim != other.m_input_dim) return false;
    if (m_representation != other.m_representation) {
        std::cerr << "Warrning: QuantumChannel | is_equal_with | This function is just for compare inner data of "
                     "same type QuantumChannel. Returned false.\n";
        return false;
    }
    if (m_representation == Representation::KRAUS)
        return close_lists(m_kraus_left, other.m_kraus_left) && close_lists(m_kraus_right, other.m_kraus_right);
    return close_matrices(*this, other);
}

DensityMatrix QuantumChannel::_evolve(const State& state) const {
    // 2^qubits must equal the input dimension exactly, so 3 qubits need input_dim 8. ldexp builds
    // the power as a double, so a large qubit count cannot overflow an integer shift.
    if (std::ldexp(1.0, static_cast<int>(state.qubits().size())) != static_cast<double>(m_input_dim))
        throw evolve_error(m_representation);
    // The superoperator is rebuilt from the stored form on each call.
    const ComplexMatrix superop = matrix_as(Representation::SUPEROP);
    const ComplexMatrix w = superop.matrix_multply_on_left(state.get_density_matrix().vectorize_to_col());
    return unvectorized_state(w, m_output_dim, state, m_input_dim);
}

}  // namespace Vexil3::QuantumInformation
