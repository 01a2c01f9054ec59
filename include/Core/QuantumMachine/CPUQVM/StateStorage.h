#pragma once
// Storage for a state's amplitudes. A state of many qubits is swept by every
// pass on several threads: new storage asks for huge pages, and its pages are
// mapped by the threads of a pass, either before anything is written
// (reserve_state) or by the copy that fills it. A std::vector with the
// standard allocator value-initialises (zeroes) the elements it adds on the
// calling thread; an AmplitudeCopy adds them unwritten, so that a copy into
// fresh storage writes each amplitude once, on the threads that copy it.

#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "Core/QuantumMachine/CPUQVM/PassScheduling.h"
#include "Utils/HugePages.h"
#include "Utils/UninitialisedAllocator.h"

namespace Vexil3 {

// Amplitudes copied out of a state: storage whose new elements are left
// for the copy to write.
template <typename T>
using AmplitudeCopy = std::vector<std::complex<T>, UninitialisedAllocator<std::complex<T>>>;

// Room for `size` amplitudes in `state`, its elements kept when its storage
// is already large enough; new storage has its pages mapped by the threads
// of a pass, so that the writes that follow take no page faults.
template <typename T, typename Allocator>
void reserve_state(std::vector<std::complex<T>, Allocator>& state, std::size_t size) {
    if (!reserve_fresh(state, size)) return;
    constexpr std::size_t kChunk = std::size_t{1} << 21;
    const std::size_t bytes = size * sizeof(std::complex<T>);
    char* base = reinterpret_cast<char*>(state.data());
    Kernels::parallel_pieces((bytes + kChunk - 1) / kChunk, size, [=](std::uint64_t begin, std::uint64_t end) {
        prefault_pages(base + begin * kChunk, std::min<std::size_t>(end * kChunk, bytes) - begin * kChunk);
    });
}

// out <- the `count` amplitudes from `in`, converted to out's precision, the
// copy as one pass on the threads of a pass over `count` amplitudes. With the
// standard allocator, the elements that `out` gains are zeroed first on the
// calling thread (over pages that reserve_state has mapped on the threads);
// an AmplitudeCopy gains them unwritten, and the copy's threads map its new
// pages as they write them.
template <typename Out, typename Allocator, typename In>
void copy_state(std::vector<std::complex<Out>, Allocator>& out, const std::complex<In>* in, std::size_t count) {
    if constexpr (std::is_same_v<Allocator, UninitialisedAllocator<std::complex<Out>>>)
        reserve_fresh(out, count);
    else
        reserve_state(out, count);
    out.resize(count);
    Kernels::copy_in_pieces(in, out.data(), count, Kernels::kThreadedPassMinimum);
}

}  // namespace Vexil3
