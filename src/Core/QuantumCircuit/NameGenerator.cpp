/*
 * Hands out names unique per prefix by appending a per-prefix counter read and advanced under a
 * shared mutex, and holds default output options.
 */
#include "Core/QuantumCircuit/NameGenerator.h"

namespace Vexil3 {

std::mutex NameGenerator::mutex_;

std::map<std::string, std::uint64_t>& NameGenerator::counters() {
    static std::map<std::string, std::uint64_t> counter_;
    return counter_;
}

std::string NameGenerator::generate_name(const std::string& prefix) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Post-increment makes the first name for a prefix end in _0, and each prefix counts on its
    // own.
    const std::uint64_t number = counters()[prefix]++;
    return prefix + "_" + std::to_string(number);
}

namespace VexilOptions {
std::unordered_map<std::string, int> cout_options{{"precision", 8}, {"param_show", 1}, {"linewidth", 120}};
}  // namespace VexilOptions

}  // namespace Vexil3
