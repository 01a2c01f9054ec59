// The standard equivalence library: 60 rules, one row each, in registration
// order (the order breaks ties between rules of equal score).

#include <iterator>
#include <vector>

#include "Transpiler/EquivalenceLibrary.h"
#include "Transpiler/TranslationRules.h"

namespace Vexil3 {

namespace {

// One row of the table: the gate kind a rule rewrites, the kinds its output is made of, and the
// function that does the rewrite.
struct StandardRule {
    GateType source;
    // Held as a vector so the brace rows can initialise it; get_std_library turns it into a
    // GateKindSet when it registers the rule.
    std::vector<GateType> targets;
    // Takes one gate of kind `source` and returns the gates that replace it; one function may
    // serve several sources, as translate_cp_to_cx_p does for CP, CONTROLLED_T and CONTROLLED_S,
    // and translate_crx_to_cx_u1_u3 for CONTROLLED_RX and CONTROLLED_X1.
    std::vector<QGate> (*function)(const QGate&);
};

// A source may head several rows, each with a different target set: U3 has three, and H, X, CNOT
// and others have two or more, so a translator can choose whichever set fits the basis.
const StandardRule kStandardRules[] = {
    {U3, {RZ, RX}, translate_u3_to_rx_rz},
    {U3, {U4}, translate_u3_to_u4},
    {H, {RZ, X1}, translate_h_to_RZ_X1},
    {S, {RZ}, translate_s_to_RZ},
    {T, {RZ}, translate_t_to_RZ},
    {P, {RZ}, translate_p_to_RZ},
    {X, {X1}, translate_x_to_x1},
    {Y, {RZ, X1}, translate_y_to_x1_rz},
    {Z, {RZ}, translate_z_to_rz},
    {I, {U1}, translate_i_to_u1},
    {U3, {RPHI, RZ}, translate_u3_to_rphi_rz},
    {Y1, {RZ, X1}, translate_y1_to_rz_x1},
    {Z1, {RZ}, translate_z1_to_rz},
    {RX, {RZ, X1}, translate_rx_to_rz_x1},
    {RY, {RZ, X1}, translate_ry_to_rz_x1},
    {RPHI, {U3}, translate_rphi_to_u3},
    {RZ, {U1}, translate_rz_to_u1},
    {Z, {U1}, translate_z_to_u1},
    {T, {U1}, translate_t_to_u1},
    {P, {U1}, translate_p_to_u1},
    {S, {U1}, translate_s_to_u1},
    {U1, {U3}, translate_u1_to_u3},
    {U2, {U3}, translate_u2_to_u3},
    {U4, {U3}, translate_u4_to_u3},
    {Y, {U3}, translate_y_to_u3},
    {RY, {U3}, translate_ry_to_u3},
    {X, {U3}, translate_x_to_u3},
    {RX, {U3}, translate_rx_to_u3},
    {H, {U2}, translate_h_to_u2},
    {X, {RX}, translate_x_to_rx},
    {X1, {RX}, translate_x1_to_rx},
    {Y, {RY}, translate_y_to_ry},
    {H, {RX, RY}, translate_h_to_rx_ry},
    {CONTROLLED_H, {CNOT, H, P}, translate_ch_to_cx_h_p},
    {CONTROLLED_U1, {CNOT, U1}, translate_cu1_to_cx_u1},
    {CONTROLLED_U2, {CNOT, U1, U3}, translate_cu2_to_cx_u1_u3},
    {CONTROLLED_U3, {CNOT, U1, U3}, translate_cu3_to_cx_u1_u3},
    {CU, {CNOT, P, U3}, translate_cu4_to_cx_p_u3},
    {CP, {CNOT, P}, translate_cp_to_cx_p},
    {CONTROLLED_T, {CNOT, P}, translate_cp_to_cx_p},
    {CONTROLLED_S, {CNOT, P}, translate_cp_to_cx_p},
    {CONTROLLED_Y, {CNOT, P}, translate_cy_to_cx_p},
    {CZ, {CNOT, H}, translate_cz_to_cx_h},
    {CONTROLLED_RX, {CNOT, U1, U3}, translate_crx_to_cx_u1_u3},
    {CONTROLLED_X1, {CNOT, U1, U3}, translate_crx_to_cx_u1_u3},
    {CONTROLLED_RY, {CNOT, RY}, translate_cry_to_cx_ry},
    {CONTROLLED_Y1, {CNOT, RY}, translate_cry_to_cx_ry},
    {CONTROLLED_RZ, {CNOT, RZ}, translate_crz_to_cx_rz},
    {CONTROLLED_Z1, {CNOT, RZ}, translate_crz_to_cx_rz},
    {CONTROLLED_RPHI, {ORACLE}, translate_crphi_to_oracle},
    {RXX, {CNOT, RZ, H}, translate_rxx_to_cx_rz_h},
    {RYY, {CNOT, RX, RZ}, translate_ryy_to_cx_rx_rz},
    {RZX, {CNOT, RZ, H}, translate_rzx_to_cx_rz_h},
    {RZZ, {CNOT, RZ}, translate_rzz_to_cx_rz},
    {ISWAP, {CNOT, S, H}, translate_iswap_to_cx_s_h},
    {SQISWAP, {CZ, RZ, X1}, translate_sqiswap_to_cz_rz_x1},
    {SWAP, {CNOT}, translate_swap_to_cx},
    {CNOT, {CZ, RZ, X1}, translate_cx_to_cz_rz_x1},
    {CNOT, {CP, U3}, translate_cx_to_cp_u3},
    {ORACLE, {CZ, U4}, translate_oracle_to_cz_u4},
};

// Stops compilation when a row is added or dropped and this count is not changed with it.
static_assert(std::size(kStandardRules) == 60);

}  // namespace

// Builds a new library on every call from the fixed table; nothing is cached here, so a caller
// that wants one shared copy has to keep it.
EquivalenceLibrary EquivalenceLibrary::get_std_library() {
    EquivalenceLibrary library;
    // Rows are registered strictly top to bottom, so add_equivalence receives them in table order.
    for (const StandardRule& rule : kStandardRules)
        library.add_equivalence(rule.source, GateKindSet(rule.targets.begin(), rule.targets.end()), rule.function);
    return library;
}

}  // namespace Vexil3
