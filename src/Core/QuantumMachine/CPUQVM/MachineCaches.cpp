#include "Core/QuantumMachine/CPUQVM/MachineCaches.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace Vexil3::Kernels {

namespace {

const std::string kCacheFolder = "/sys/devices/system/cpu/cpu0/cache/index";

// The first line of a file, empty when it cannot be read.
std::string first_line(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// A size such as "2048K" or "1M" in bytes; 0 when unreadable.
std::size_t parse_size(const std::string& text) {
    std::istringstream in(text);
    std::size_t value = 0;
    char unit = 0;
    if (!(in >> value)) return 0;
    in >> unit;
    switch (unit) {
        case 'K': return value << 10;
        case 'M': return value << 20;
        case 'G': return value << 30;
        default: return value;
    }
}

// How many processors a list such as "0-1,8-9" names; 0 when unreadable.
std::size_t count_listed(const std::string& text) {
    std::istringstream in(text);
    std::string range;
    std::size_t count = 0;
    while (std::getline(in, range, ',')) {
        std::size_t first = 0, last = 0;
        char dash = 0;
        std::istringstream part(range);
        if (!(part >> first)) return 0;
        last = (part >> dash >> last) ? last : first;
        if (last < first) return 0;
        count += last - first + 1;
    }
    return count;
}

// cpu0's second-level cache as the cache folder describes it; zeros when
// there is no such description.
struct DescribedCache {
    std::size_t bytes = 0;
    std::size_t sharing_processors = 0;
};

DescribedCache from_cache_folder() {
    for (int index = 0; index < 8; ++index) {
        const std::string folder = kCacheFolder + std::to_string(index) + "/";
        const std::string level = first_line(folder + "level");
        if (level.empty()) break;
        if (level != "2") continue;
        return {parse_size(first_line(folder + "size")), count_listed(first_line(folder + "shared_cpu_list"))};
    }
    return {};
}

CacheSizes read_caches() {
    const DescribedCache described = from_cache_folder();
    CacheSizes sizes;
    const long queried = sysconf(_SC_LEVEL2_CACHE_SIZE);
    sizes.second_level_bytes = queried > 0 ? std::size_t(queried) : described.bytes;
    // Without a description, each processor is taken to hold a cache of its own.
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    const std::size_t sharing = described.sharing_processors > 0 ? described.sharing_processors : 1;
    sizes.second_level_caches = online > 0 ? std::size_t(online) / sharing : 0;
    return sizes;
}

}  // namespace

const CacheSizes& machine_caches() {
    static const CacheSizes sizes = read_caches();
    return sizes;
}

}  // namespace Vexil3::Kernels
