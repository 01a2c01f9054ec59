/*
 * Validates lists of replacement indices and turns them into a dense old-to-new index map, with a
 * helper that sorts and deduplicates index lists.
 */
#include "Core/QuantumCircuit/IndexRemap.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <stdexcept>

#include "Utils/MemoryLimit.h"

namespace Vexil3 {

// Rejects negative and repeated entries. The list's length is not checked here, and an empty list
// passes.
void check_new_indices(const std::vector<int>& new_indices, const std::string& list_name) {
    if (std::any_of(new_indices.begin(), new_indices.end(), [](int v) { return v < 0; }))
        throw std::invalid_argument(list_name + " contains negative values.");
    if (std::set<int>(new_indices.begin(), new_indices.end()).size() != new_indices.size())
        throw std::invalid_argument(list_name + " contains duplicate values.");
}

std::vector<size_t> make_index_map(const std::vector<size_t>& in_use, const std::vector<int>& new_indices) {
    // in_use must be ascending, since back() is taken as the largest index, and new_indices needs
    // at least in_use.size() entries. Indices not in in_use map to themselves; for example, in_use
    // {1, 4} with {7, 0} gives {0, 7, 2, 3, 0}.
    const size_t size = in_use.empty() ? 0 : in_use.back() + 1;
    check_element_count("remap", size, sizeof(size_t));
    std::vector<size_t> map(size);
    std::iota(map.begin(), map.end(), size_t{0});
    for (size_t k = 0; k < in_use.size(); ++k) map[in_use[k]] = static_cast<size_t>(new_indices[k]);
    return map;
}

std::vector<size_t> sorted_distinct(std::vector<size_t> indices) {
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

}  // namespace Vexil3
