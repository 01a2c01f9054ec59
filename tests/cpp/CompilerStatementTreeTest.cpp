// The syntax-tree nodes of the general statement grammar: visitor dispatch,
// ownership during a visit, and the declaration and measure expressions.

#include <functional>
#include <memory>
#include <string>

#include "CompilerTestSupport.h"
#include "Compiler/Statement.h"

using namespace CompilerParser;

namespace {

// Exact text the test expects from each numeric getter of a MeasureExpression whose operand has no
// index; the comparison is of the whole string, trailing newline included.
const std::string kNotValid = "Statement | The expression is not valid or not be supported. Exit. \n";

// Records which operation was called, with the node it was given and how
// many owners that node had during the call.
class RecordingVisitor : public StatementVisitor {
public:
    // Operation names are appended rather than assigned, so two calls in one visit would join two
    // names and fail the equality check against a single kind.
    std::string called;
    const Statement* node = nullptr;
    // Read from use_count during the call, so it counts the caller's pointer plus the shared_ptr
    // argument that visit received by value.
    long owners = 0;

    // One overload per node kind; accept is expected to choose the overload by the node's own
    // type.
    void visit(std::shared_ptr<GateDeclaration> n) override { record("GateDeclaration", n); }
    void visit(std::shared_ptr<VersionDeclaration> n) override { record("VersionDeclaration", n); }
    void visit(std::shared_ptr<GateCallStatement> n) override { record("GateCallStatement", n); }
    void visit(std::shared_ptr<AssignmentStatement> n) override { record("AssignmentStatement", n); }
    void visit(std::shared_ptr<BarrierStatement> n) override { record("BarrierStatement", n); }
    void visit(std::shared_ptr<ResetStatement> n) override { record("ResetStatement", n); }
    void visit(std::shared_ptr<IfStatement> n) override { record("IfStatement", n); }

private:
    // Takes the pointer by const reference, so it adds no owner of its own and the stored count
    // reflects only visit's argument.
    template <typename Node>
    void record(const char* operation, const std::shared_ptr<Node>& n) {
        called += operation;
        node = n.get();
        owners = n.use_count();
    }
};

// A fresh default DebugInfo for each call, so no two nodes share one info object.
std::shared_ptr<DebugInfo> here() { return std::make_shared<DebugInfo>(); }

// An empty IdentifierList, used for both list arguments of the GateDeclaration below.
std::shared_ptr<IdentifierList> no_names() {
    return std::make_shared<IdentifierList>(std::vector<std::shared_ptr<IdentifierExpression>>{});
}

}  // namespace

TEST(CompilerStatementTreeTest, AcceptCallsTheOperationOfTheNodeKindWithThatNode) {
    // One node of every kind the visitor handles, paired with the operation name expected. Null
    // children and empty lists are enough because the visit looks only at the node pointer.
    const std::vector<std::pair<std::string, StatementPtr>> nodes = {
        {"GateDeclaration", std::make_shared<GateDeclaration>("g", no_names(), no_names(),
                                                              std::vector<QuantumStatementPtr>{}, false, here())},
        {"VersionDeclaration", std::make_shared<VersionDeclaration>(3.0, here())},
        {"GateCallStatement", std::make_shared<GateCallStatement>("h", std::vector<GateModifierPtr>{},
                                                                  std::vector<ExpressionPtr>{},
                                                                  std::vector<GateOperandPtr>{}, here())},
        {"AssignmentStatement", std::make_shared<AssignmentStatement>(0, nullptr, nullptr, nullptr, here())},
        {"BarrierStatement", std::make_shared<BarrierStatement>(std::vector<GateOperandPtr>{}, here())},
        {"ResetStatement", std::make_shared<ResetStatement>(nullptr, here())},
        {"IfStatement", std::make_shared<IfStatement>(nullptr, StatementList{}, StatementList{}, here())},
    };
    // A fresh visitor per node, so called holds only this node's operation.
    for (const auto& [kind, node] : nodes) {
        RecordingVisitor visitor;
        node->accept(visitor);
        EXPECT_EQ(visitor.called, kind);
        EXPECT_EQ(visitor.node, node.get()) << kind;
        EXPECT_EQ(visitor.owners, 2) << kind;  // the node's owner and the visitor's argument
        EXPECT_EQ(node.use_count(), 1) << kind;  // released when the visit returned
    }
}

// accept gets its shared_ptr from the node itself. A node not owned by a shared_ptr, whether on
// the stack or in a unique_ptr, therefore makes it throw std::bad_weak_ptr before any visit
// operation runs, which leaves called empty.
TEST(CompilerStatementTreeTest, AcceptOnANodeNotOwnedBySharedPointerThrows) {
    IfStatement onStack(nullptr, {}, {}, here());
    RecordingVisitor visitor;
    EXPECT_THROW(onStack.accept(visitor), std::bad_weak_ptr);
    auto owned = std::make_unique<ResetStatement>(nullptr, here());
    EXPECT_THROW(owned->accept(visitor), std::bad_weak_ptr);
    EXPECT_EQ(visitor.called, "");
}

TEST(CompilerStatementTreeTest, IfStatementCopiesItsListsAndTakesTheDebugInfo) {
    const StatementList thenBody{std::make_shared<VersionDeclaration>(1.0, here())};
    auto info = here();
    info->line = 4;
    const IfStatement node(Constant::boolean(true), thenBody, {}, info);
    EXPECT_EQ(node.thenBody, thenBody);
    EXPECT_TRUE(node.elseBody.empty());
    EXPECT_EQ(node.debugInfo, info);
}

// Each numeric getter reads the operand's index constant 3 in its own form, and getBool is false
// for it. getTypeName gives the operand's name.
TEST(CompilerStatementTreeTest, MeasureExpressionForwardsToTheOperandIndex) {
    auto operand = std::make_shared<GateOperand>(GateOperand{"q", Constant::integer(3, false)});
    const MeasureExpression measure(operand);
    EXPECT_EQ(measure.getUInt(), 3u);
    EXPECT_EQ(measure.getSInt(), 3);
    EXPECT_EQ(measure.getFP(), 3.0);
    EXPECT_FALSE(measure.getBool());
    EXPECT_EQ(measure.getTypeName(), "q");
}

TEST(CompilerStatementTreeTest, MeasureExpressionWithoutIndexHasNoNumber) {
    // Covers both an operand whose index is null and a null operand pointer. Each must give the
    // same error text from all three numeric getters, while getBool returns false without
    // throwing.
    for (const auto& operand : {std::make_shared<GateOperand>(GateOperand{"q", nullptr}), GateOperandPtr{}}) {
        const MeasureExpression measure(operand);
        for (const auto& getter : std::vector<std::function<void()>>{
                 [&] { measure.getFP(); }, [&] { measure.getSInt(); }, [&] { measure.getUInt(); }}) {
            try {
                getter();
                // Reached only if the getter returned normally.
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(e.what(), kNotValid);
            }
        }
        EXPECT_FALSE(measure.getBool());
    }
}

TEST(CompilerStatementTreeTest, DeclarationExpressionForwardsEveryGetter) {
    // Integer 7 divided by integer 2 gives 3 as unsigned and as signed but 3.5 as floating point.
    // This shows that each getter is passed to the inner expression rather than derived from one
    // converted result.
    const auto sevenHalves = std::make_shared<BinaryExpression>(BinaryExpression::Operator::Divide,
                                                                Constant::integer(7, false), Constant::integer(2, false));
    const DeclarationExpression value(sevenHalves);
    EXPECT_EQ(value.getUInt(), 3u);
    EXPECT_EQ(value.getSInt(), 3);
    EXPECT_EQ(value.getFP(), 3.5);
    EXPECT_THROW(value.getBool(), std::runtime_error);  // as 7/2 itself has no truth value
    EXPECT_TRUE(DeclarationExpression(Constant::boolean(true)).getBool());

    // With no inner expression, both getters are expected to throw runtime_error.
    const DeclarationExpression empty(nullptr);
    EXPECT_THROW(empty.getFP(), std::runtime_error);
    EXPECT_THROW(empty.getBool(), std::runtime_error);
}
