#pragma once
// Large buffers on transparent huge pages. Where the system backs memory with
// huge pages only on request, a state that every gate sweeps costs a TLB miss
// per 4 KiB of every pass otherwise, and its first write one page fault per
// 4 KiB. Getting huge pages can cost a compaction of memory when it is
// fragmented, so only the buffer a simulation sweeps asks for them: buffers
// that are written once and read once gain too little to pay for it.

#include <cstddef>
#include <vector>

namespace Vexil3 {

// Asks for huge pages over the whole 2 MiB pages inside [data, data + bytes),
// for buffers of 4 MiB and more; a request the system refuses changes
// nothing. Call it before the buffer is first written.
void advise_huge_pages(void* data, std::size_t bytes) noexcept;

// Has the system map the whole pages inside [data, data + bytes) before
// they are first written, so that a later write takes no page faults;
// callers split a large buffer over threads, which then fault in parallel.
// A request the system refuses changes nothing.
void prefault_pages(void* data, std::size_t bytes) noexcept;

// Gives `v` room for `count` elements: storage already large enough is kept
// with its elements (false); otherwise `v` is emptied and given new storage,
// advised as above before anything is written to it (true).
template <typename T, typename Allocator>
bool reserve_fresh(std::vector<T, Allocator>& v, std::size_t count) {
    if (v.capacity() >= count) return false;
    std::vector<T, Allocator>().swap(v);
    v.reserve(count);
    advise_huge_pages(v.data(), v.capacity() * sizeof(T));
    return true;
}

}  // namespace Vexil3
