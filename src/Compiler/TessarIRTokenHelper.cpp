/*
 * Keeps one table from kind numbers to display texts and derives two views of it: the whole table,
 * and a keyword list of the rows whose kinds name words plus spellings that differ from their
 * display text. The keyword list is built once, on first use, and lives until the program ends, so
 * the span returned over it stays valid. The helper object copies the display texts into a shared
 * kind-name map that the scanner and parser use to print kinds.
 */
#include "Compiler/TessarIRTokenHelper.h"

#include <array>
#include <vector>

namespace CompilerTessarIR {

namespace {

using Kind = CompilerParser::Token::Kind;

// Turns a kind number into its Kind so the table can be written by number.
constexpr Kind K(int number) { return static_cast<Kind>(number); }

// Kind numbers with their display texts: "None", brackets, separators and
// operators (54-101), quotes (110-112), names and literals (113-117), then the
// keywords and gate names (126-185) and four more words (188-191).
constexpr std::array<KindText, 120> kKindTexts{{
    {K(0), "None"}, {K(54), "["}, {K(55), "]"}, {K(56), "{"}, {K(57), "}"}, {K(58), "("}, {K(59), ")"},
    {K(60), ":"}, {K(61), ";"}, {K(62), "EOF"}, {K(63), "."}, {K(64), ","}, {K(65), "="}, {K(66), "->"},
    {K(67), "+"}, {K(68), "++"}, {K(69), "-"}, {K(70), "*"}, {K(71), "**"}, {K(72), "/"}, {K(73), "%"},
    {K(74), "|"}, {K(75), "||"}, {K(76), "&"}, {K(77), "&&"}, {K(78), "^"}, {K(79), "@"}, {K(80), "~"},
    {K(81), "!"}, {K(82), "=="}, {K(83), "!="}, {K(84), "+="}, {K(85), "-="}, {K(86), "*="}, {K(87), "/="},
    {K(88), "&="}, {K(89), "|="}, {K(90), "~="}, {K(91), "^="}, {K(92), "<<="}, {K(93), ">>="}, {K(94), "%="},
    {K(95), "**="}, {K(96), "<"}, {K(97), "<="}, {K(98), ">"}, {K(99), ">="}, {K(100), "<<"}, {K(101), ">>"},
    {K(110), "\""}, {K(111), "'"}, {K(112), "\\"}, {K(113), "Identifier"}, {K(115), "StringLiteral"},
    {K(116), "Integer_Literal"}, {K(117), "FloatLiteral"}, {K(126), "tessarir"}, {K(127), "include"},
    {K(128), "PI"}, {K(129), "QINIT"}, {K(130), "CREG"}, {K(131), "q"}, {K(132), "c"}, {K(133), "BARRIER"},
    {K(134), "QGATE"}, {K(135), "ENDQGATE"}, {K(136), "ECHO"}, {K(137), "H"}, {K(138), "X"}, {K(139), "NOT"},
    {K(140), "P"}, {K(141), "T"}, {K(142), "S"}, {K(143), "Y"}, {K(144), "Z"}, {K(145), "X1"}, {K(146), "Y1"},
    {K(147), "Z1"}, {K(148), "I"}, {K(149), "U2"}, {K(150), "RPhi"}, {K(151), "U3"}, {K(152), "U4"},
    {K(153), "RX"}, {K(154), "RY"}, {K(155), "RZ"}, {K(156), "CRX"}, {K(157), "CRY"}, {K(158), "CRZ"},
    {K(159), "U1"}, {K(160), "CNOT"}, {K(161), "CZ"}, {K(162), "CU"}, {K(163), "ISWAP"}, {K(164), "SQISWAP"},
    {K(165), "SWAP"}, {K(166), "ISWAPTHETA"}, {K(167), "CR"}, {K(168), "CP"}, {K(169), "RXX"},
    {K(170), "RYY"}, {K(171), "RZZ"}, {K(172), "RZX"}, {K(173), "IDLE"}, {K(174), "TOFFOLI"},
    {K(175), "DAGGER"}, {K(176), "ENDDAGGER"}, {K(177), "CONTROL"}, {K(178), "ENDCONTROL"}, {K(179), "QIF"},
    {K(180), "ELSE"}, {K(181), "ENDQIF"}, {K(182), "QWHILE"}, {K(183), "ENDQWHILE"}, {K(184), "MEASURE_KEY"},
    {K(185), "RESET"}, {K(188), "REALEXP"}, {K(189), "//"}, {K(190), "/*"}, {K(191), "*/"},
}};

bool is_keyword_kind(Kind kind) {
    const int n = CompilerParser::kind_number(kind);
    // Of the table rows from 126 up, only 184 ("MEASURE_KEY") is left out; 117 makes the word
    // "FloatLiteral" itself a keyword.
    return n == 117 || (n >= 126 && n <= 183) || n == 185 || (n >= 188 && n <= 191);
}

std::vector<KindText> make_keywords() {
    std::vector<KindText> rows;
    for (const KindText& row : kKindTexts)
        if (is_keyword_kind(row.first)) rows.push_back(row);
    // Spellings that differ from the display text.
    rows.emplace_back(Kind::KwMEASURE, "MEASURE");
    rows.emplace_back(Kind::KwRPhi, "RPHI");
    rows.emplace_back(Kind::IntegerLiteral, "IntegerLiteral");
    // TessarIRScanner fills its keyword map in list order, so these last rows win over any earlier
    // row with the same spelling.
    return rows;
}

}  // namespace

std::span<const KindText> tessarir_kind_texts() { return kKindTexts; }

std::span<const KindText> tessarir_keywords() {
    static const std::vector<KindText> rows = make_keywords();
    return rows;
}

TessarIRTokenHelper::TessarIRTokenHelper() : kindNames(std::make_shared<CompilerParser::Token::KindNames>()) {
    // The display texts, not the keyword spellings, become the names, so kind 116 prints as
    // "Integer_Literal".
    for (const auto& [kind, text] : kKindTexts) (*kindNames)[kind] = std::string(text);
}

}  // namespace CompilerTessarIR
