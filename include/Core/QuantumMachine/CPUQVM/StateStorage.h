#pragma once
// Storage for a state's amplitudes. A state of many qubits is swept by every
// pass on several threads: new storage asks for huge pages and has its pages
// mapped by the threads of a pass before anything is written, and copies into
// it run as one pass, so that neither the page faults nor the copy fall on
// one thread.

#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Core/QuantumMachine/CPUQVM/PassScheduling.h"
#include "Utils/HugePages.h"

namespace Vexil3 {

// Room for `size` amplitudes in `state`, its elements kept when its storage
// is already large enough; new storage has its pages mapped by the threads
// of a pass, so that the serial fill that follows takes no page faults.
template <typename T>
void reserve_state(std::vector<std::complex<T>>& state, std::size_t size) {
    if (!reserve_fresh(state, size)) return;
    constexpr std::size_t kChunk = std::size_t{1} << 21;
    const std::size_t bytes = size * sizeof(std::complex<T>);
    char* base = reinterpret_cast<char*>(state.data());
    Kernels::parallel_pieces((bytes + kChunk - 1) / kChunk, size, [=](std::uint64_t begin, std::uint64_t end) {
        prefault_pages(base + begin * kChunk, std::min<std::size_t>(end * kChunk, bytes) - begin * kChunk);
    });
}

// out <- the `count` amplitudes from `in`, converted to out's precision, as
// one pass on the threads of a pass over `count` amplitudes.
template <typename Out, typename In>
void copy_state(std::vector<std::complex<Out>>& out, const std::complex<In>* in, std::size_t count) {
    reserve_state(out, count);
    out.resize(count);
    Kernels::copy_in_pieces(in, out.data(), count, Kernels::kThreadedPassMinimum);
}

}  // namespace Vexil3
