#pragma once
// The closed vocabulary of gate kinds and the one table that names them.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Vexil3 {

enum GateType : std::int32_t {
    GATE_NOP = -2,
    GATE_UNDEFINED = -1,
    P0 = 0,
    P1 = 1,
    I = 2,
    X = 3,
    Y = 4,
    Z = 5,
    X1 = 6,
    Y1 = 7,
    Z1 = 8,
    H = 9,
    T = 10,
    S = 11,
    // 12 is part of the value range but has no name and is never given to a gate.
    P = 13,
    RX = 14,
    RY = 15,
    RZ = 16,
    RPHI = 17,
    U1 = 18,
    U2 = 19,
    U3 = 20,
    U4 = 21,
    P00 = 22,
    P11 = 23,
    CNOT = 24,
    CZ = 25,
    CU = 26,
    CP = 27,
    MS = 28,
    RYY = 29,
    RXX = 30,
    RZZ = 31,
    RZX = 32,
    ISWAP = 33,
    SQISWAP = 34,
    SWAP = 35,
    ORACLE = 36,
    TOFFOLI = 37,
    // 38..52: controlled forms of one-qubit kinds, made only by basis translation.
    CONTROLLED_Y = 38,
    CONTROLLED_X1 = 39,
    CONTROLLED_Y1 = 40,
    CONTROLLED_Z1 = 41,
    CONTROLLED_H = 42,
    CONTROLLED_T = 43,
    CONTROLLED_S = 44,
    CONTROLLED_UNNAMED_12 = 45,
    CONTROLLED_RX = 46,
    CONTROLLED_RY = 47,
    CONTROLLED_RZ = 48,
    CONTROLLED_RPHI = 49,
    CONTROLLED_U1 = 50,
    CONTROLLED_U2 = 51,
    CONTROLLED_U3 = 52,
    BARRIER = 53,
    Measure = 54,
    ECHO = 55,
    IDLE = 56,
};

struct GateNameEntry {
    GateType type;
    std::string_view name;
};

// The gate-name table: every named value, in value order. The unnamed values
// (12 and 38..52) have no row, so no lookup knows them.
inline constexpr std::array<GateNameEntry, 43> gate_name_table{{
    {GATE_NOP, "GATE_NOP"}, {GATE_UNDEFINED, "GATE_UNDEFINED"},
    {P0, "P0"},     {P1, "P1"},     {I, "I"},       {X, "X"},
    {Y, "Y"},       {Z, "Z"},       {X1, "X1"},     {Y1, "Y1"},
    {Z1, "Z1"},     {H, "H"},       {T, "T"},       {S, "S"},
    {P, "P"},       {RX, "RX"},     {RY, "RY"},     {RZ, "RZ"},
    {RPHI, "RPHI"}, {U1, "U1"},     {U2, "U2"},     {U3, "U3"},
    {U4, "U4"},     {P00, "P00"},   {P11, "P11"},   {CNOT, "CNOT"},
    {CZ, "CZ"},     {CU, "CU"},     {CP, "CP"},     {MS, "MS"},
    {RYY, "RYY"},   {RXX, "RXX"},   {RZZ, "RZZ"},   {RZX, "RZX"},
    {ISWAP, "ISWAP"}, {SQISWAP, "SQISWAP"}, {SWAP, "SWAP"},
    {ORACLE, "ORACLE"}, {TOFFOLI, "TOFFOLI"},
    {BARRIER, "BARRIER"}, {Measure, "Measure"}, {ECHO, "ECHO"}, {IDLE, "IDLE"},
}};

// Lookup maps built from the table. They are read-only after load; `at` on a
// missing key fails with the checked lookup's std::out_of_range.
class GateTypeToName {
public:
    GateTypeToName();
    const std::string& at(GateType type) const;
    std::size_t size() const { return map_.size(); }
    std::size_t count(GateType type) const { return map_.count(type); }
    auto begin() const { return map_.begin(); }
    auto end() const { return map_.end(); }

private:
    std::map<GateType, std::string> map_;
};

class GateNameToType {
public:
    GateNameToType();
    GateType at(const std::string& name) const;
    std::size_t size() const { return map_.size(); }
    std::size_t count(const std::string& name) const { return map_.count(name); }
    auto begin() const { return map_.begin(); }
    auto end() const { return map_.end(); }

private:
    std::map<std::string, GateType> map_;
};

// Inline variables defined here are initialised before any later static of
// every source that includes this header, and exist once in the program.
inline const GateTypeToName gate_type_to_name;
inline const GateNameToType gate_name_to_type;

// True for the one-qubit kinds I..S and P..U4 (values 2..11 and 13..21).
constexpr bool is_single_gate(GateType type) {
    const auto v = static_cast<std::uint32_t>(type);
    return v < 22 && ((0x3FEFFCu >> v) & 1u) != 0;
}

// True for the two-qubit kinds CNOT..SWAP (values 24..35).
constexpr bool is_double_gate(GateType type) {
    return static_cast<std::uint32_t>(type) - 24u < 12u;
}

// True for the kinds with a matrix of their own, values 0..37 except the
// unnamed 12: the controlled forms 38..52 and the markers have none.
constexpr bool has_kind_matrix(GateType type) {
    const auto v = static_cast<std::uint32_t>(type);
    return v <= TOFFOLI && v != 12;
}

// True for the kinds after the controlled forms (BARRIER, Measure, ECHO,
// IDLE): markers that change no state.
constexpr bool changes_no_state(GateType type) { return type > CONTROLLED_U3; }

}  // namespace Vexil3
