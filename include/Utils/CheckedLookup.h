#pragma once
// Map lookups that fail the same way on every platform.

#include <stdexcept>

namespace Vexil3 {

// `map.at(key)` with the exact failure text "map::at:  key not found".
template <typename Map, typename Key>
const typename Map::mapped_type& checked_at(const Map& map, const Key& key) {
    const auto it = map.find(key);
    if (it == map.end()) throw std::out_of_range("map::at:  key not found");
    return it->second;
}

}  // namespace Vexil3
