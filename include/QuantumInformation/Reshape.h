#pragma once
// Index maps between one list of dimensions and another of the same total
// size: a linear index over the destination dimensions read back as an index
// tuple over the source dimensions.

#include <cstddef>
#include <vector>

namespace Vexil3::QuantumInformation {

class Reshape {
public:
    // Refuses lists whose products differ (an empty list has product 1).
    Reshape(const std::vector<size_t>& src_sizes, const std::vector<size_t>& dst_sizes);

    void init(const std::vector<size_t>& src_sizes, const std::vector<size_t>& dst_sizes);

    // The source index tuple at the linear position of `dst_idxs`, which is
    // read column-major (first index fastest) or row-major (last fastest).
    std::vector<size_t> get_src_idxs(const std::vector<size_t>& dst_idxs, bool col_major) const;

    // The column-major linear index of `idxs` over `dims`: idxs[0] runs
    // fastest. Refuses an index without a dimension or not below it.
    static size_t get_col_major_idx(const std::vector<size_t>& dims, const std::vector<size_t>& idxs);

    const std::vector<size_t>& src_sizes() const { return m_src_sizes; }
    const std::vector<size_t>& dst_sizes() const { return m_dst_sizes; }

private:
    std::vector<size_t> m_src_sizes;
    std::vector<size_t> m_dst_sizes;
    std::vector<size_t> m_src_strides;
    std::vector<size_t> m_dst_strides;
};

}  // namespace Vexil3::QuantumInformation
