/*
 * Checks that TranspilationParameter fills its chip tables from a topology, that SchedulingPass
 * leaves a DAG unchanged, and that Transpiler runs its pass list in order on DAG, circuit and
 * program inputs. MarkingPass logs each call into a vector the test owns and appends one gate, so
 * the output's gate order shows the order the passes ran in. FailingPass throws, which shows that
 * an error leaves the transpiler and keeps the gates added before it.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "TranspilerTestSupport.h"
#include "Transpiler/SchedulingPass.h"
#include "Transpiler/Transpiler.h"

using namespace Vexil3;
using namespace transpiler_test;
using Qubits = std::vector<size_t>;
using Topology = std::vector<std::vector<int>>;

namespace {

// Each method name is a distinct letter, so a test can see which argument lands in which field: i,
// l, r, t, o and s become the init, layout, routing, translation, optimization and scheduling
// methods, at level 2 with basis {CZ, RPHI}.
TranspilationParameter parameter(const Topology& topology) {
    return TranspilationParameter(topology, "i", "l", "r", "t", "o", "s", 2, {CZ, RPHI});
}

// Appends one gate of its kind on qubit 0 and records what it was handed.
class MarkingPass : public TranspilationPass {
public:
    // One record per DAG-form call; the parameter's address is kept so a test can check that every
    // pass got the same object.
    struct Call {
        std::string pass;
        const void* param;  // compared only, never read
        std::vector<GateType> basic_gates;
        std::string routing_method;
        size_t chip_vertices;
    };

    // The log is held by reference, so copies of a pass write to the same vector, and it must
    // outlive every copy.
    MarkingPass(const std::string& name, GateType mark, std::vector<Call>& log)
        : TranspilationPass(name, 1), m_mark(mark), m_log(log) {}

    void operate(DAGQCircuit& dag, const TranspilationParameter& param) const override {
        // The vertex count is stored instead of the chip, so the record does not depend on the
        // parameter still existing.
        m_log.push_back({name(), &param, param.basic_gates, param.routing_method, param.chip.m_vertices.size()});
        // The mark goes after all existing gates; with passes pre, post, pre on an H circuit the
        // gates read H, X, Z, X.
        dag.add_vertex(gate1(m_mark, 0));
    }
    // This overload neither marks nor logs, so any mark in a result comes from the DAG overload.
    DAGQCircuit operate(const QCircuit& circuit, const TranspilationParameter&) const override {
        return DAGQCircuit(circuit);
    }

private:
    GateType m_mark;
    std::vector<Call>& m_log;
};

// Throws from the DAG overload on every call, whatever the input.
class FailingPass : public TranspilationPass {
public:
    FailingPass() : TranspilationPass("default", 1) {}
    void operate(DAGQCircuit&, const TranspilationParameter&) const override {
        throw std::runtime_error("pass failed");
    }
    DAGQCircuit operate(const QCircuit&, const TranspilationParameter&) const override { return {}; }
};

}  // namespace

// An empty topology leaves every chip table empty but still copies the method names, level and
// basis.
TEST(TranspilationParameter, EmptyTopologyGivesAnEmptyChip) {
    const TranspilationParameter param = parameter({});
    EXPECT_TRUE(param.chip.m_vertices.empty());
    EXPECT_TRUE(param.chip.m_distances.empty() && param.chip.m_adj_mat.empty());
    EXPECT_TRUE(param.chip.m_largest_component.empty());
    EXPECT_EQ(param.routing_method, "r");
    EXPECT_EQ(param.optimization_level, 2);
    EXPECT_EQ(param.basic_gates, (std::vector<GateType>{CZ, RPHI}));
}

TEST(TranspilationParameter, TopologyFillsTheChipTables) {
    const TranspilationParameter param = parameter({{0, 1}, {1, 2}});
    EXPECT_EQ(param.chip.m_distances, (Topology{{0, 1, 2}, {1, 0, 1}, {2, 1, 0}}));
    EXPECT_EQ(param.chip.m_adj_mat, (Topology{{1}, {0, 2}, {1}}));
    EXPECT_EQ(param.chip.m_largest_component, (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(param.init_method + param.layout_method + param.translation_method + param.optimization_method +
                  param.scheduling_method,
              "iltos");
}

TEST(SchedulingPass, LeavesTheDagAsItIs) {
    const SchedulingPass pass("default", 1);
    EXPECT_EQ(pass.name(), "default");
    EXPECT_EQ(pass.option(), 1);
    DAGQCircuit dag = built_dag({gate1(H, 0), QGate(CNOT, Qubits{0, 1}, {}), gate1(X, 1)});
    // A mapping entry is set only to check that the pass does not touch it.
    dag.m_init_mapping = {{0, 2}};
    const auto edges = dag.edges();
    pass.operate(dag, parameter({{0, 1}}));
    EXPECT_EQ(dag.edges(), edges);
    EXPECT_EQ(kinds(dag.gate_list()), (std::vector<GateType>{H, CNOT, X}));
    EXPECT_EQ(dag.m_init_mapping.at(0), 2);

    // The circuit overload gives the three gates but no edges, so its DAG comes back unbuilt.
    const DAGQCircuit fresh = pass.operate(circuit_of(dag.gate_list()), parameter({}));
    EXPECT_EQ(fresh.get_num_gates(), 3u);
    EXPECT_TRUE(fresh.edges().empty());
}

TEST(Transpiler, RunsThePassesInOrderWithOneParameter) {
    std::vector<MarkingPass::Call> log;
    MarkingPass first("pre", X, log), second("post", Z, log);
    Transpiler transpiler({first, second, first});
    DAGQCircuit dag(circuit_of({gate1(H, 1)}));
    // Six method strings follow the topology; routing is the third, "c", as in the parameter
    // helper's order.
    transpiler.transpile(dag, {{0, 1}}, "a", "b", "c", "d", "e", "f", 1, {CNOT});
    EXPECT_EQ(kinds(dag.gate_list()), (std::vector<GateType>{H, X, Z, X}));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].pass + log[1].pass + log[2].pass, "prepostpre");
    // One parameter object is built per transpile call and passed unchanged to every pass.
    EXPECT_TRUE(log[0].param == log[1].param && log[1].param == log[2].param);
    for (const auto& call : log) {
        EXPECT_EQ(call.basic_gates, std::vector<GateType>{CNOT});
        EXPECT_EQ(call.routing_method, "c");
        EXPECT_EQ(call.chip_vertices, 2u);
    }
}

TEST(Transpiler, CircuitAndProgramForms) {
    std::vector<MarkingPass::Call> log;
    MarkingPass mark("default", Y, log);
    Transpiler transpiler({mark});
    // The circuit form returns the DAG, with Y after the input gates.
    const DAGQCircuit dag =
        transpiler.transpile(circuit_of({gate1(H, 0), gate1(S, 1)}), {}, "", "", "", "", "", "", 0, {H});
    EXPECT_EQ(kinds(dag.gate_list()), (std::vector<GateType>{H, S, Y}));
    EXPECT_EQ(log.back().basic_gates, std::vector<GateType>{H});

    QProg prog;
    prog.append(gate1(H, 0)).append(QMeasure(Qubit{0}, CBit{0, 4}));
    // In the program form the measurement stays at position 1 with classical bit 4, and the pass's
    // Y follows it; the log grows by one call per transpile.
    const QProg out = transpiler.transpile(prog, {}, "", "", "", "", "", "", 0, {});
    ASSERT_EQ(out.operation_list.size(), 3u);
    EXPECT_EQ(std::get<QMeasure>(out.operation_list[1]).get_cbit().index, 4u);
    EXPECT_EQ(std::get<QGate>(out.operation_list[2]).gate_type(), Y);
    ASSERT_EQ(log.size(), 2u);
}

TEST(Transpiler, EmptyPassListRebuildsTheProgram) {
    Transpiler transpiler({});
    QProg prog;
    prog.append(gate1(H, 0)).append(QGate(CNOT, Qubits{0, 1}, {})).append(QMeasure(Qubit{1}, CBit{0, 0}));
    // With no passes, the program is rebuilt but the CNOT stays untranslated despite basis {CZ}
    // and level 2.
    const QProg out = transpiler.transpile(prog, {{0, 1}}, "", "", "", "", "", "", 2, {CZ});
    ASSERT_EQ(out.operation_list.size(), 3u);
    EXPECT_EQ(std::get<QGate>(out.operation_list[1]).gate_type(), CNOT);  // untranslated
    EXPECT_EQ(out.measure_qubits(), Qubits{1});
}

TEST(Transpiler, PassErrorPassesThroughWithEarlierWorkKept) {
    std::vector<MarkingPass::Call> log;
    MarkingPass mark("default", X, log);
    FailingPass failing;
    Transpiler transpiler({mark, failing, mark});
    DAGQCircuit dag;
    expect_throw_with<std::runtime_error>(
        [&] { transpiler.transpile(dag, {}, "", "", "", "", "", "", 0, {}); }, "pass failed");
    // Only the first mark's gate survives: the failing pass throws before the third pass runs.
    EXPECT_EQ(dag.get_num_gates(), 1u);
}

TEST(QGateDagger, SetDaggerReturnsTheGate) {
    QGate gate = gate1(T, 0);
    // set_dagger returns the same gate by reference, so calls chain.
    EXPECT_EQ(&gate.set_dagger(true), &gate);
    EXPECT_TRUE(gate.set_dagger(true).is_dagger());
    EXPECT_FALSE(gate.set_dagger(false).is_dagger());
}
