#pragma once
// Unique object names and the process-wide print options.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Vexil3 {

// Hands out "<prefix>_<n>", counting from 0 per prefix for the life of the process.
class NameGenerator {
public:
    static std::string generate_name(const std::string& prefix);

private:
    static std::map<std::string, std::uint64_t>& counters();
    static std::mutex mutex_;
};

namespace VexilOptions {
// Print options by name: "precision" (digits of a drawn parameter),
// "param_show" (non-zero: drawings show parameters), "linewidth" (wrap width).
extern std::unordered_map<std::string, int> cout_options;
}  // namespace VexilOptions

}  // namespace Vexil3
