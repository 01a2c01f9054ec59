/*
 * Holds a register's name, size and list of qubit indices. The constructor either numbers the
 * qubits 0 to size-1 or takes a given list, whose length must match the declared size. A register
 * with no name gets one built from a shared counter. add_qubits and rename skip duplicate indices,
 * and they grow size to cover each index they add.
 */
#include "Core/QuantumCircuit/QuantumRegister.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <numeric>

#include <fmt/format.h>

#include "Utils/ErrorReport.h"
#include "Utils/MemoryLimit.h"

namespace Vexil3 {

QuantumRegister::QuantumRegister(std::int32_t declared_size, const std::string& given_name,
                                 const std::vector<size_t>& given_qubits) {
    // The comparison is done in 64 bits, so a negative declared size never matches a vector
    // length.
    if (!given_qubits.empty() && static_cast<std::int64_t>(given_qubits.size()) != std::int64_t{declared_size})
        VEXIL3_REPORT_ERROR("QuantumRegister", "error number of qubits provided.");
    if (declared_size < 0)
        VEXIL3_REPORT_ERROR("QuantumRegister", fmt::format("a register cannot hold {} qubits.", declared_size));
    // The memory check runs only when the register builds its own index list.
    if (given_qubits.empty()) check_element_count("QuantumRegister", std::uint64_t(declared_size), sizeof(size_t));
    name = given_name.empty() ? "QuantumRegister" + std::to_string(next_instances_counter()) : given_name;
    // Safe to convert here, because negative sizes were rejected above.
    size = static_cast<size_t>(static_cast<std::int64_t>(declared_size));
    if (given_qubits.empty()) {
        qubits.resize(size);
        std::iota(qubits.begin(), qubits.end(), size_t{0});
    } else {
        qubits = given_qubits;
    }
}

// For example, 3000000000 qubits is more than 2147483647, so it is reported.
std::int32_t QuantumRegister::checked_size(size_t qubits_num, const char* owner) {
    constexpr auto kLargest = std::numeric_limits<std::int32_t>::max();
    if (qubits_num > static_cast<size_t>(kLargest))
        VEXIL3_REPORT_ERROR(owner, fmt::format("{}: {} qubits is more than a register holds (at most {})", owner,
                                               qubits_num, kLargest));
    return static_cast<std::int32_t>(qubits_num);
}

void QuantumRegister::add_qubits(const std::vector<size_t>& new_qubits) {
    for (size_t qubit : new_qubits) {
        if (std::find(qubits.begin(), qubits.end(), qubit) != qubits.end()) continue;
        qubits.push_back(qubit);
        // For example, adding qubit 7 to a register of size 4 gives size 8.
        size = std::max(size, qubit + 1);
    }
}

void QuantumRegister::rename(const std::vector<size_t>& map) {
    // The old list is moved out so the loop can rebuild qubits. map.at throws for an index beyond
    // the map, and two indices that map to the same qubit collapse into one.
    const std::vector<size_t> old = std::move(qubits);
    qubits.clear();
    size = 0;
    for (size_t q : old) add_qubits({map.at(q)});
}

std::uint64_t QuantumRegister::next_instances_counter() {
    // The counter is shared by all registers; relaxed ordering is enough because only distinct
    // values are needed.
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace Vexil3
