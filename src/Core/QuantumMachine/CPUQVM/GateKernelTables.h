/*
 * Builds two compile-time tables, indexed by gate type number, that name the kernel for each gate
 * type. `kernel_for` reads them with a bounds check.
 */
#pragma once
// Which kernel serves each gate type in the one- and two-target dispatchers.
// Types without a row are refused by number.

#include <array>
#include <cstdint>

#include "Core/QuantumCircuit/GateType.h"

namespace Vexil3::Kernels {

enum class OneQubitKernel : std::uint8_t { Reject, Nothing, X, Y, Z, RZ, H, U1, S, P, General };
enum class TwoQubitKernel : std::uint8_t { Reject, CNOT, CZ, SWAP, CU, CP, ISWAP, SQISWAP, General };

inline constexpr std::size_t gate_type_count = IDLE + 1;

inline constexpr auto one_qubit_kernels = [] {
    using K = OneQubitKernel;
    // Value-initialisation fills every entry with 0, which is Reject, so any type not assigned
    // below is refused.
    std::array<K, gate_type_count> t{};
    for (GateType g : {I, BARRIER, ECHO}) t[g] = K::Nothing;
    t[X] = K::X;
    t[Y] = K::Y;
    t[Z] = K::Z;
    // Several gate types can share one kernel; here Z1 and RZ both map to RZ.
    t[Z1] = t[RZ] = K::RZ;
    t[H] = K::H;
    t[T] = t[U1] = K::U1;
    t[S] = K::S;
    t[P] = K::P;
    for (GateType g : {P0, P1, X1, Y1, RX, RY, RPHI, U2, U3, U4, ORACLE}) t[g] = K::General;
    return t;
}();

inline constexpr auto two_qubit_kernels = [] {
    using K = TwoQubitKernel;
    std::array<K, gate_type_count> t{};
    t[CNOT] = K::CNOT;
    t[CZ] = K::CZ;
    t[SWAP] = K::SWAP;
    t[CU] = K::CU;
    t[CP] = K::CP;
    t[ISWAP] = K::ISWAP;
    t[SQISWAP] = K::SQISWAP;
    for (GateType g : {P00, P11, MS, RYY, RXX, RZZ, RZX, ORACLE}) t[g] = K::General;
    return t;
}();

// Works on either table: Kernel is OneQubitKernel or TwoQubitKernel, and N is that table's size.
template <typename Kernel, std::size_t N>
constexpr Kernel kernel_for(const std::array<Kernel, N>& table, GateType type) {
    const auto v = static_cast<std::uint32_t>(type);
    // A type number at or past N returns Reject instead of reading past the array.
    return v < N ? table[v] : Kernel::Reject;
}

}  // namespace Vexil3::Kernels
