#pragma once
// Fields shared by gates and measurements.

#include <cstdint>
#include <string>
#include <vector>

namespace Vexil3 {

struct QOperationBase {
    static constexpr std::int32_t kGateTag = 0;
    static constexpr std::int32_t kMeasureTag = 1;

    std::string m_name = "unknown";
    std::int32_t m_kind = kGateTag;  // 0 for a gate, 1 for a measurement
    std::vector<size_t> m_targets;
    std::vector<size_t> m_controls;
    std::vector<size_t> m_reserved;  // stays empty; kept for layout compatibility
};

}  // namespace Vexil3
