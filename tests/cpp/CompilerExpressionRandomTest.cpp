// Random expression trees, printed as TessarIR text, parsed and evaluated;
// the values must equal those of a separate evaluator written from the
// evaluation tables: wrapping integers, saturating conversions, division errors.

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "CompilerTestSupport.h"

using namespace compiler_test;

namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;
using i128 = __int128;

// The whole exception text expected for a rejected expression.
const std::string kNotValid = "Statement | The expression is not valid or not be supported. Exit. \n";
// ref_fp and ref_uint append a newline to this message, while ref_sint uses it bare.
const std::string kDivision = "Statement | For a/b, b shouldn't be zero. Here, b is zero. Exit.";

// Thrown by the reference evaluator so that outcome renders it the same way as a runtime_error
// from the parser.
struct Failure {
    std::string text;
};

// Integer and Float nodes are leaves, the three prefix types use only left, and Binary uses both
// children and op.
struct Node {
    enum Type { Integer, Float, Negate, LogicalNot, BitwiseNot, Binary } type;
    i64 integer = 0;
    bool negative = false;  // an integer literal written with a minus sign
    double real = 0.0;
    std::string op;  // written form of a binary operator
    std::shared_ptr<Node> left, right;
};
using NodePtr = std::shared_ptr<Node>;

// Saturating double to int64: NaN gives 0, values at or above 2^63 give the maximum, values below
// -2^63 give the minimum, and everything else truncates toward zero, so -2.7 gives -2.
i64 to_signed(double x) {
    if (x != x) return 0;
    if (x >= 0x1p63) return std::numeric_limits<i64>::max();
    if (x < -0x1p63) return std::numeric_limits<i64>::min();
    return static_cast<i64>(std::trunc(x));
}

// NaN and anything below 1 give 0, so both -5.0 and 0.9 give 0, and values from 2^64 up saturate.
u64 to_unsigned(double x) {
    if (x != x || x < 1.0) return 0;
    if (x >= 0x1p64) return std::numeric_limits<u64>::max();
    return static_cast<u64>(std::trunc(x));
}

// Keeps the low 64 bits as a signed value, which gives two's-complement wrapping: 2^63 becomes
// INT64_MIN.
i64 low_64(i128 x) { return static_cast<i64>(static_cast<u64>(static_cast<unsigned __int128>(x))); }

// Checking only the first character catches <, <=, > and >=.
bool is_comparison(const std::string& op) { return op == "==" || op == "!=" || op[0] == '<' || op[0] == '>'; }

template <typename T>
bool compare(const std::string& op, T l, T r) {
    if (op == "==") return l == r;
    if (op == "!=") return l != r;
    if (op == "<") return l < r;
    if (op == "<=") return l <= r;
    if (op == ">") return l > r;
    return l >= r;
}

double ref_fp(const Node& n);
i64 ref_sint(const Node& n);
u64 ref_uint(const Node& n);

// Truth of an operand of !. Leaves test for nonzero, an arithmetic binary op throws kNotValid, and
// comparisons and the other prefix ops fall back to their float value.
bool ref_truth(const Node& n) {
    switch (n.type) {
        case Node::Integer: return n.integer != 0;
        case Node::Float: return n.real != 0.0;
        case Node::LogicalNot: return !ref_truth(*n.left);
        case Node::Binary:
            if (!is_comparison(n.op)) throw Failure{kNotValid};
            return ref_fp(n) != 0.0;
        default: return ref_fp(n) != 0.0;
    }
}

double ref_fp(const Node& n) {
    switch (n.type) {
        case Node::Integer:
            // An Integer leaf without a minus sign is read as unsigned, so 0xffffffffffffffff
            // gives about 1.8e19 rather than -1.
            return n.negative ? static_cast<double>(n.integer) : static_cast<double>(static_cast<u64>(n.integer));
        case Node::Float: return n.real;
        case Node::Negate: return 0.0 - ref_fp(*n.left);
        case Node::LogicalNot: return ref_truth(*n.left) ? 0.0 : 1.0;
        // ~ is taken from the signed value, so ~5 gives -6.0.
        case Node::BitwiseNot: return static_cast<double>(-1 - static_cast<i128>(ref_sint(*n.left)));
        case Node::Binary: break;
    }
    // Here the divisor is evaluated before the dividend, and a zero divisor throws before the left
    // side runs, so which failure surfaces depends on this order.
    if (n.op == "/") {
        const double r = ref_fp(*n.right);
        if (r == 0.0) throw Failure{kDivision + "\n"};
        return ref_fp(*n.left) / r;
    }
    const double l = ref_fp(*n.left);
    const double r = ref_fp(*n.right);
    if (n.op == "^") return std::pow(l, r);
    if (n.op == "+") return l + r;
    if (n.op == "-") return l - r;
    if (n.op == "*") return l * r;
    // Any remaining op is a comparison and yields 1.0 or 0.0.
    return compare(n.op, l, r) ? 1.0 : 0.0;
}

// Signed evaluation wraps modulo 2^64: arithmetic runs in 128 bits and is cut back by low_64, so
// INT64_MAX + 1 gives INT64_MIN.
i64 ref_sint(const Node& n) {
    switch (n.type) {
        case Node::Integer: return n.integer;
        case Node::Float: return to_signed(n.real);
        case Node::Negate: return low_64(-static_cast<i128>(ref_sint(*n.left)));
        case Node::LogicalNot: return ref_truth(*n.left) ? 0 : 1;
        case Node::BitwiseNot: return low_64(-1 - static_cast<i128>(ref_sint(*n.left)));
        case Node::Binary: break;
    }
    if (n.op == "/") {
        const i128 r = ref_sint(*n.right);
        if (r == 0) throw Failure{kDivision};
        // In 128 bits, INT64_MIN / -1 is 2^63, which wraps to INT64_MIN.
        return low_64(static_cast<i128>(ref_sint(*n.left)) / r);
    }
    const i128 l = ref_sint(*n.left);
    const i128 r = ref_sint(*n.right);
    // Power goes through double and saturates, so 2 ^ 70 gives INT64_MAX.
    if (n.op == "^") return to_signed(std::pow(static_cast<double>(l), static_cast<double>(r)));
    if (n.op == "+") return low_64(l + r);
    if (n.op == "-") return low_64(l - r);
    if (n.op == "*") return low_64(l * r);
    return compare(n.op, l, r) ? 1 : 0;
}

u64 ref_uint(const Node& n) {
    using u128 = unsigned __int128;
    switch (n.type) {
        case Node::Integer: return static_cast<u64>(n.integer);
        case Node::Float: return to_unsigned(n.real);
        // Negation is 2^64 - x cut to 64 bits, so -1 gives UINT64_MAX and -0 gives 0.
        case Node::Negate: return static_cast<u64>((u128{1} << 64) - ref_uint(*n.left));
        case Node::LogicalNot: return ref_truth(*n.left) ? 0 : 1;
        case Node::BitwiseNot: return std::numeric_limits<u64>::max() - ref_uint(*n.left);
        case Node::Binary: break;
    }
    if (n.op == "/") {
        const u64 r = ref_uint(*n.right);
        if (r == 0) throw Failure{kDivision + "\n"};
        return ref_uint(*n.left) / r;
    }
    const u128 l = ref_uint(*n.left);
    const u128 r = ref_uint(*n.right);
    if (n.op == "^") return to_unsigned(std::pow(static_cast<double>(l), static_cast<double>(r)));
    if (n.op == "+") return static_cast<u64>(l + r);
    // Adding 2^64 before subtracting keeps the 128-bit difference non-negative, so 1 - 2 gives
    // UINT64_MAX.
    if (n.op == "-") return static_cast<u64>(l + (u128{1} << 64) - r);
    if (n.op == "*") return static_cast<u64>(l * r);
    return compare(n.op, l, r) ? 1 : 0;
}

// Integer literals in every base, with digit separators now and then; floats
// in plain and exponent form; negative decimal literals down to -2^63.
class TreeWriter {
public:
    explicit TreeWriter(std::uint64_t seed) : random(seed) {}

    // Returns the reference tree and its text together. A leaf comes at depth 0 or with chance
    // 1/4, and a third of leaves are floats; an inner node is a prefix op with chance 3/14,
    // otherwise a binary op.
    std::pair<NodePtr, std::string> tree(int depth) {
        if (depth == 0 || pick(4) == 0) return pick(3) == 0 ? real() : integer();
        auto node = std::make_shared<Node>();
        const int choice = pick(14);
        if (choice < 3) {
            static const std::array<std::pair<Node::Type, const char*>, 3> prefixes{
                {{Node::Negate, "-"}, {Node::LogicalNot, "!"}, {Node::BitwiseNot, "~"}}};
            auto [operand, text] = tree(depth - 1);
            node->type = prefixes[choice].first;
            node->left = operand;
            // Each prefix form is written as "(-(x))", so the printed text cannot bind differently
            // from the tree.
            return {node, "(" + std::string(prefixes[choice].second) + "(" + text + "))"};
        }
        static const std::array<const char*, 11> ops{"+", "-", "*", "/", "^", "==", "!=", "<", "<=", ">", ">="};
        auto [left, leftText] = tree(depth - 1);
        auto [right, rightText] = tree(depth - 1);
        // A negation right after an operator, where a primary is required: "- (x)".
        if (right->type == Node::Negate && pick(2) == 0) rightText = "-" + rightText.substr(2, rightText.size() - 3);
        node->type = Node::Binary;
        node->op = ops[pick(ops.size())];
        node->left = left;
        node->right = right;
        return {node, "(" + leftText + " " + node->op + " " + rightText + ")"};
    }

private:
    // A uniform integer in [0, n).
    int pick(std::size_t n) { return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, n - 1)(random)); }

    // A mix of tiny, small, shifted and full-width values, so literals of many sizes appear up to
    // the whole 64-bit range.
    u64 magnitude() {
        switch (pick(4)) {
            case 0: return static_cast<u64>(pick(4));
            case 1: return static_cast<u64>(pick(100));
            case 2: return random() >> pick(64);
            default: return random();
        }
    }

    static std::string digits(u64 value, unsigned base) {
        if (value == 0) return "0";
        std::string text;
        // Builds the digits most significant first by inserting each remainder at the front.
        for (; value; value /= base) text.insert(text.begin(), "0123456789abcdef"[value % base]);
        return text;
    }

    std::pair<NodePtr, std::string> integer() {
        auto node = std::make_shared<Node>();
        node->type = Node::Integer;
        const u64 value = magnitude();
        static const std::array<std::pair<unsigned, const char*>, 4> bases{{{10, ""}, {16, "0x"}, {2, "0b"}, {8, "0o"}}};
        const auto [base, prefix] = bases[pick(bases.size())];
        std::string text = digits(value, base);
        // The separator goes after one of the digits, never before the first but possibly after
        // the last, as in "7_".
        if (pick(5) == 0) text.insert(1 + static_cast<std::size_t>(pick(text.size())), "_");
        // A negative literal reaches down to -2^63.
        const bool negative = base == 10 && value <= u64{1} << 63 && pick(3) == 0;
        // 0 - value wraps in unsigned arithmetic, so 2^63 becomes INT64_MIN; larger magnitudes are
        // never made negative.
        node->integer = static_cast<i64>(negative ? 0 - value : value);
        node->negative = negative;
        return {node, (negative ? "-" : "") + std::string(prefix) + text};
    }

    // Floats come from a fixed sample list, a third of them negated, printed with 17 significant
    // digits; ".0" is added when the text has neither a point nor an exponent, as for 2 or 0.
    std::pair<NodePtr, std::string> real() {
        auto node = std::make_shared<Node>();
        node->type = Node::Float;
        static const std::array<double, 9> samples{0.0, 0.5, 1.5, 2.0, 1e-3, 3.25e5, 1e19, 1e300, 7.0 / 3};
        node->real = samples[pick(samples.size())] * (pick(3) == 0 ? -1 : 1);
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", node->real);
        std::string written = text;
        if (written.find_first_of(".e") == std::string::npos) written += ".0";
        return {node, written};
    }

    std::mt19937_64 random;
};

// Renders a value or a thrown message as one string, with the classic locale and 17 digits, so
// parser and reference compare in one EXPECT_EQ, errors included.
template <typename F>
std::string outcome(F f) {
    try {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out.precision(17);
        out << f();
        return out.str();
    } catch (const Failure& e) {
        return "throws: " + e.text;
    } catch (const std::runtime_error& e) {
        return std::string("throws: ") + e.what();
    }
}

}  // namespace

// Draws 3000 trees of depth 1 to 6 from a fixed seed; each must parse to the end and agree with
// the reference on all three evaluation paths.
TEST(CompilerExpressionRandomTest, TreesEvaluateAsTheTablesSay) {
    TreeWriter writer(20261214);
    for (int i = 0; i < 3000; ++i) {
        const auto [reference, text] = writer.tree(1 + i % 6);
        ExpressionParser parser(text);
        SCOPED_TRACE(text);
        const CompilerParser::ExpressionPtr parsed = parser.parseExpression();
        // Stops the iteration if the parser leaves text unread, since the comparison would then
        // cover only a prefix of the expression.
        ASSERT_TRUE(parser.atEnd()) << text;
        EXPECT_EQ(outcome([&] { return parsed->getFP(); }), outcome([&] { return ref_fp(*reference); })) << text;
        EXPECT_EQ(outcome([&] { return parsed->getSInt(); }), outcome([&] { return ref_sint(*reference); })) << text;
        EXPECT_EQ(outcome([&] { return parsed->getUInt(); }), outcome([&] { return ref_uint(*reference); })) << text;
    }
}
