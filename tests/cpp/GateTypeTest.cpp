/*
 * Pins the gate-kind enum's numeric values, the two name maps between kinds and spellings, and the
 * single- and double-qubit predicates. It also checks a few load-time tables and the Utils
 * number-to-string helpers. Failed lookups must raise std::out_of_range from map::at, checked
 * through expect_out_of_range.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Core/QuantumCircuit/GateType.h"
#include "Core/QuantumCircuit/NoiseOperatorNames.h"
#include "Core/QuantumCircuit/PauliMatrices.h"
#include "Utils/Utils.h"

using namespace Vexil3;

namespace {

// Fails if call returns normally and requires std::out_of_range with exactly this what() text; any
// other exception type escapes the try and fails the test.
template <typename Call>
void expect_out_of_range(Call call) {
    try {
        call();
        FAIL() << "expected std::out_of_range";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "map::at:  key not found");
    }
}

}  // namespace

TEST(GateNames, MapsHoldTheTableAndOneSpellingVariant) {
    // The name map has one key more than the type map because RPHI is also spelled RPhi; every
    // type's name must map back to that type.
    EXPECT_EQ(gate_type_to_name.size(), 43u);
    EXPECT_EQ(gate_name_to_type.size(), 44u);
    for (const auto& [type, name] : gate_type_to_name) EXPECT_EQ(gate_name_to_type.at(name), type) << name;

    EXPECT_EQ(gate_name_to_type.at("RPhi"), RPHI);
    EXPECT_EQ(gate_name_to_type.at("RPHI"), RPHI);
    EXPECT_EQ(gate_type_to_name.at(RPHI), "RPHI");
    EXPECT_EQ(gate_type_to_name.at(Measure), "Measure");
    EXPECT_EQ(gate_name_to_type.at("Measure"), 54);
    EXPECT_EQ(gate_name_to_type.at("GATE_NOP"), -2);
    EXPECT_EQ(gate_type_to_name.at(GATE_UNDEFINED), "GATE_UNDEFINED");
    EXPECT_EQ(RYY, 29);
    EXPECT_EQ(RXX, 30);
    EXPECT_EQ(P00, 22);
    EXPECT_EQ(IDLE, 56);
}

TEST(GateNames, UnnamedValuesAndUnknownNamesFail) {
    // Values between named kinds have no name. Name lookups are case-sensitive, and CRX has no
    // entry in the name map.
    for (int value : {12, 38, 45, 52, 57, -3})
        expect_out_of_range([&] { gate_type_to_name.at(static_cast<GateType>(value)); });
    for (const char* name : {"rphi", "MEASURE", "CRX", ""})
        expect_out_of_range([&] { gate_name_to_type.at(name); });
}

TEST(GateNames, Predicates) {
    for (int value = -2; value <= 60; ++value) {
        const auto type = static_cast<GateType>(value);
        // Single-qubit kinds are 2 to 11 and 13 to 21, skipping 12; double-qubit kinds are 24 to
        // 35. Values far outside both ranges, such as -100, are neither.
        const bool single = (value >= 2 && value <= 11) || (value >= 13 && value <= 21);
        EXPECT_EQ(is_single_gate(type), single) << value;
        EXPECT_EQ(is_double_gate(type), value >= 24 && value <= 35) << value;
    }
    EXPECT_FALSE(is_single_gate(static_cast<GateType>(-100)));
    EXPECT_FALSE(is_double_gate(static_cast<GateType>(-100)));
}

TEST(GateNames, OtherLoadTimeTables) {
    EXPECT_EQ(noise_operator_names.size(), 7u);
    EXPECT_EQ(noise_operator_names.at(1), "BIT_PHASE_FLIP_OPRATOR");
    EXPECT_EQ(noise_operator_names.at(6), "PHASE_DAMPING_OPRATOR");
    const std::complex<double> i{0, 1};
    // These are i times the Pauli matrices: i*X has i at (0, 1), i*Y has i*i = -1 at (1, 0), and
    // i*Z has -i at (1, 1).
    EXPECT_EQ(I_PAULI_X(0, 1), i);
    EXPECT_EQ(I_PAULI_Y(1, 0), -1.0);
    EXPECT_EQ(I_PAULI_Z(1, 1), -i);
}

TEST(Utils, NumberToBaseString) {
    // Zero gives an empty string, and a base outside 2 to 36 returns the text "Invalid base"
    // instead of throwing.
    EXPECT_EQ(Utils::number_to_base_string(255, 16), "FF");
    EXPECT_EQ(Utils::number_to_base_string(35, 36), "Z");
    EXPECT_EQ(Utils::number_to_base_string(0, 7), "");
    EXPECT_EQ(Utils::number_to_base_string(10, 2), "1010");
    EXPECT_EQ(Utils::number_to_base_string(5, 1), "Invalid base");
    EXPECT_EQ(Utils::number_to_base_string(5, 37), "Invalid base");
}

TEST(Utils, ConvertIntToStr) {
    // Unlike number_to_base_string, zero gives "0", the largest 64-bit value converts in full, and
    // a base outside 2 to 10 throws std::invalid_argument.
    EXPECT_EQ(Utils::convert_int_to_str(0, 10), "0");
    EXPECT_EQ(Utils::convert_int_to_str(10, 2), "1010");
    EXPECT_EQ(Utils::convert_int_to_str(18446744073709551615ul, 10), "18446744073709551615");
    for (unsigned long base : {1ul, 11ul}) {
        try {
            Utils::convert_int_to_str(5, base);
            FAIL();
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "Utils::convert_int_to_str base must be between 2 and 10.");
        }
    }
}

TEST(Utils, ConvertUintegerToBinary) {
    // Only the lowest width bits are kept: 5 is 101, width 4 pads it to 0101 and width 2 keeps 01.
    // Width 66 on a 64-bit all-ones value adds two leading zeros.
    EXPECT_EQ(Utils::convert_uinteger_to_binary(5, 4), "0101");
    EXPECT_EQ(Utils::convert_uinteger_to_binary(5, 2), "01");
    EXPECT_EQ(Utils::convert_uinteger_to_binary(5, 0), "");
    EXPECT_EQ(Utils::convert_uinteger_to_binary(~0ul, 66), "00" + std::string(64, '1'));
}
