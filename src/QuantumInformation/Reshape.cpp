/*
 * Maps a position in one shape back to a position in another shape that holds the same number of
 * elements. The constructor calls init, which refuses shapes with different totals and stores the
 * row-major strides of both. get_src_idxs needs those strides. It flattens a destination index
 * tuple to one linear offset, either with the destination strides or in column-major order through
 * get_col_major_idx. It then splits that offset into source indices by dividing by each source
 * stride in turn.
 */
#include "QuantumInformation/Reshape.h"

#include <functional>
#include <numeric>
#include <stdexcept>

namespace Vexil3::QuantumInformation {

namespace {

size_t product(const std::vector<size_t>& sizes) {
    // An empty size list gives 1, so an empty shape counts as one element.
    return std::accumulate(sizes.begin(), sizes.end(), size_t{1}, std::multiplies<>());
}

// Row-major strides: the last is 1, each earlier one the product of the
// sizes after it.
std::vector<size_t> row_major_strides(const std::vector<size_t>& sizes) {
    std::vector<size_t> strides(sizes.size(), 1);
    // For sizes {2,3,4} the loop runs k = 2, then 1, giving strides {12,4,1}; with zero or one
    // size the loop body never runs.
    for (size_t k = sizes.size(); k-- > 1;) strides[k - 1] = strides[k] * sizes[k];
    return strides;
}

}  // namespace

Reshape::Reshape(const std::vector<size_t>& src_sizes, const std::vector<size_t>& dst_sizes) {
    init(src_sizes, dst_sizes);
}

void Reshape::init(const std::vector<size_t>& src_sizes, const std::vector<size_t>& dst_sizes) {
    // For example {2,3} against {6} passes, while {2,3} against {4} throws before any member
    // changes.
    if (product(src_sizes) != product(dst_sizes))
        throw std::runtime_error(
            "Warrning: {Position:QuantumInformation > CSquareMatrix > Reshape > init }, {Problem: The input "
            "parameters are incorrect. > src_total must equal dst_total}");
    m_src_sizes = src_sizes;
    m_dst_sizes = dst_sizes;
    m_src_strides = row_major_strides(src_sizes);
    m_dst_strides = row_major_strides(dst_sizes);
}

std::vector<size_t> Reshape::get_src_idxs(const std::vector<size_t>& dst_idxs, bool col_major) const {
    if (dst_idxs.size() != m_dst_sizes.size())
        throw std::runtime_error(
            "Warrning: {Position:QuantumInformation > CSquareMatrix > Reshape >get_src_idxs }, {Problem: The input "
            "parameters are incorrect. > dst_idxs.size() must equal m_dst_sizes.size()}");
    // Only the column-major branch checks each index against its size.
    size_t linear = col_major ? get_col_major_idx(m_dst_sizes, dst_idxs)
                              : std::inner_product(dst_idxs.begin(), dst_idxs.end(), m_dst_strides.begin(), size_t{0});
    std::vector<size_t> src_idxs(m_src_strides.size(), 0);
    for (size_t k = 0; k < m_src_strides.size(); ++k) {
        // A zero stride can only come from a later source size of zero; that axis stays 0 and the
        // division by zero is skipped.
        if (m_src_strides[k] == 0) continue;
        // With source sizes {2,3}, strides are {3,1}, and linear offset 5 gives 5/3 = 1, remainder
        // 2, then 2/1 = 2, so the result is {1,2}.
        src_idxs[k] = linear / m_src_strides[k];
        linear %= m_src_strides[k];
    }
    return src_idxs;
}

// The first index varies fastest: dims {2,3} with idxs {1,2} give 1*1 + 2*2 = 5. Throws if there
// are more indices than dims or an index is not below its dim; dims past the last index are
// ignored.
size_t Reshape::get_col_major_idx(const std::vector<size_t>& dims, const std::vector<size_t>& idxs) {
    size_t linear = 0;
    size_t stride = 1;
    for (size_t k = 0; k < idxs.size(); ++k) {
        if (k >= dims.size() || idxs[k] >= dims[k])
            throw std::runtime_error(
                "Warrning: {Position:QuantumInformation > CSquareMatrix > Reshape > get_col_major_idx }, {Problem: "
                "The input parameters are incorrect. > every idx must be below its dim}");
        linear += idxs[k] * stride;
        stride *= dims[k];
    }
    return linear;
}

}  // namespace Vexil3::QuantumInformation
