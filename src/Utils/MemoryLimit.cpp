#include "Utils/MemoryLimit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();
// Requests up to this size fit any process that is running at all (its code
// and stack alone take more), so they are admitted without asking the system
// for its limits: small registers, lists and gate matrices are made by the
// thousand.
constexpr std::uint64_t kAlwaysAdmittedBytes = std::uint64_t{1} << 16;

std::uint64_t physical_memory_bytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return kUnlimited;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

std::uint64_t address_space_limit_bytes() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

// 2^log2_bytes as a number when it fits 64 bits, as a power of two otherwise.
std::string power_of_two_text(unsigned __int128 log2_bytes) {
    if (log2_bytes < 64) return fmt::format("{}", std::uint64_t{1} << static_cast<unsigned>(log2_bytes));
    return fmt::format("2^{}", log2_bytes);
}

}  // namespace

std::uint64_t allocation_limit_bytes() { return std::min(physical_memory_bytes(), address_space_limit_bytes()); }

void check_dense_qubits(const char* what, std::size_t qubits, unsigned exponent, std::size_t element_bytes) {
    const auto element_log2 = static_cast<unsigned>(std::bit_width(element_bytes) - 1);
    // Wide enough that no qubit count overflows it.
    const unsigned __int128 log2_bytes = static_cast<unsigned __int128>(qubits) * exponent + element_log2;
    if (log2_bytes < 63) {
        const std::uint64_t bytes = std::uint64_t{1} << static_cast<unsigned>(log2_bytes);
        if (bytes <= kAlwaysAdmittedBytes || bytes <= allocation_limit_bytes()) return;
    }
    VEXIL3_REPORT_ERROR(what, fmt::format("{}: {} qubits need {} bytes; at most {} bytes can be allocated", what, qubits,
                                          power_of_two_text(log2_bytes), allocation_limit_bytes()));
}

void check_element_count(const char* what, std::uint64_t count, std::size_t element_bytes) {
    if (count <= kAlwaysAdmittedBytes / element_bytes) return;
    const std::uint64_t limit = allocation_limit_bytes();
    if (count <= limit / element_bytes) return;
    const std::string needed = count > kUnlimited / element_bytes
                                   ? fmt::format("{} x {}", count, element_bytes)
                                   : fmt::format("{}", count * element_bytes);
    VEXIL3_REPORT_ERROR(what, fmt::format("{}: {} elements need {} bytes; at most {} bytes can be allocated", what, count,
                                          needed, limit));
}

}  // namespace Vexil3
