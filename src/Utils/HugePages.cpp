/*
 * Asks Linux, through madvise, to back large buffers with huge pages or to populate their pages
 * ahead of use; elsewhere, or without the flag, both do nothing.
 */
#include "Utils/HugePages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Vexil3 {

namespace {
// 2 MiB huge pages; only buffers of at least 4 MiB are advised.
constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
constexpr std::size_t kSmallestAdvised = std::size_t{1} << 22;
}  // namespace

void advise_huge_pages(void* data, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (data == nullptr || bytes < kSmallestAdvised) return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // Start is rounded up and end down to huge-page bounds: start 4096, 8 MiB long, advises 2 MiB
    // to 8 MiB.
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void prefault_pages(void* data, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Only whole 4096-byte pages inside the buffer are populated for writing; the madvise result
    // is ignored.
    constexpr std::uintptr_t kPage = 4096;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kPage - 1);
    if (data != nullptr && last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace Vexil3
