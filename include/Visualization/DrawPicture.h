#pragma once
// Text drawings of circuits and programs: one wire of three rows per qubit and
// one for the classical bits, filled layer by layer with glyph boxes, wrapped
// into blocks at a line width, then each wire's bottom row folded into the top
// row of the wire below.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/QuantumCircuit/OperationHandler.h"
#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Visualization/Wire.h"

namespace Vexil3 {

class AbstractDraw {
public:
    AbstractDraw(const QProg& prog, std::map<std::string, int> options, std::uint32_t line_width)
        : m_prog(prog), m_layer_options(std::move(options)), m_line_width(line_width) {}
    virtual ~AbstractDraw() = default;

    virtual void init(std::vector<size_t>& qubits, std::vector<size_t>& cbits) = 0;
    virtual void draw_by_layer() = 0;
    virtual std::string present(const std::string& file_name) = 0;

protected:
    QProg m_prog;
    std::map<std::string, int> m_layer_options;
    std::uint32_t m_line_width;  // 0: never wrap
};

using WireSegments = std::vector<std::shared_ptr<Wire>>;
// Wires by qubit index; the map's order is the picture's top-to-bottom order.
using WireMap = std::map<size_t, WireSegments>;

class DrawPicture : public AbstractDraw {
public:
    DrawPicture(const QProg& prog, std::map<std::string, int> options, std::uint32_t line_width);
    DrawPicture(const QCircuit& circuit, std::map<std::string, int> options, std::uint32_t line_width);

    void set_param_show(bool show) { m_param_show = show; }
    void set_draw_encoding(std::string encoding) { m_encoding = std::move(encoding); }

    void init(std::vector<size_t>& qubits, std::vector<size_t>& cbits) override;
    void draw_by_layer() override;
    std::string present(const std::string& file_name) override;

    // ---- layers and rows ----
    void again_layer();
    static bool has_overlap(const std::vector<size_t>& qubits, const std::vector<std::vector<size_t>>& spans);
    void mergeLine();
    static void merge(const std::string& bottom, std::string& top);
    static std::vector<size_t> get_qvec_difference(std::vector<size_t>& a, std::vector<size_t>& b);
    static bool is_qubit_in_vec(size_t qubit, const std::vector<size_t>& list);

    // ---- placement of one operation ----
    void appendMeasure(const QMeasure& measure);
    void append_single_gate(std::string name, std::vector<size_t>& qubits, std::vector<size_t>& controls);
    void append_ctrl_gate(std::string name, size_t target, std::vector<size_t>& qubits,
                          std::vector<size_t>& controls);
    void append_swap_gate(std::string name, std::vector<size_t>& qubits, std::vector<size_t>& controls);
    void append_barrier_gate(std::string name, std::vector<size_t>& qubits, std::vector<size_t>& controls);
    void append_double_gate(std::string name, std::vector<size_t>& qubits);
    void append_oracle_gate(std::string name, std::vector<size_t>& qubits);
    void append_ctrl_line(size_t first, size_t end, int column);
    void append_barrier_line(size_t first, size_t end, int column);
    static void append_gate_param(std::string& name, const QProgOperation& operation);
    int getMaxQuWireLength(WireMap::const_iterator first, WireMap::const_iterator last) const;
    static void set_connect_direction(size_t qubit, const std::vector<size_t>& positions, DrawBox& box);

    // ---- the layer loop ----
    void updateTextPicLen();
    void append_layer_line();
    void append_wrap_line();
    void auto_wrap();
    void append_time_sequence_line();

    bool param_show() const { return m_param_show; }
    const std::vector<std::vector<QProgOperation>>& layers() const { return m_layers; }

private:
    int start_column(const std::vector<size_t>& sorted_positions) const;
    Wire& current(size_t qubit);
    void place(size_t qubit, DrawBox& box, int column) { current(qubit).append_box(box, column); }
    void place_controlled(const std::string& name, size_t target, const std::vector<size_t>& positions);
    void place_barrier(const std::string& name, const std::vector<size_t>& positions);
    void append_span_gate(const std::string& name, const std::vector<size_t>& qubits, bool two_wire_bottom);
    template <typename Line>
    void append_vertical_line(size_t first, size_t end, int column);
    void append_column(DrawBox& box);

    WireMap m_quantum_wires;
    WireMap m_class_wires;
    std::int32_t m_text_len = 0;
    std::int32_t m_time_sequence = 0;
    std::vector<std::vector<QProgOperation>> m_layers;
    bool m_param_show = false;
    std::string m_encoding = "gbk";
};

// The visitor of a layer's operations, one handler per operation kind.
template <typename Operation>
class AbstractHandleNodes {
public:
    virtual void handle_measure_node(Operation operation) = 0;
    virtual void handle_gate_node(Operation operation) = 0;
    virtual void handle_circuit_node(Operation operation) = 0;
    virtual void handle_prog_node(Operation operation) = 0;
    // Dispatch by the operation's variant index: 0 gate, 1 circuit, 3 measurement,
    // 4 program; a Kraus operation (2) and anything else do nothing.
    virtual void handle_node(std::int32_t kind, Operation operation) {
        switch (kind) {
            case 0: handle_gate_node(operation); break;
            case 1: handle_circuit_node(operation); break;
            case 3: handle_measure_node(operation); break;
            case 4: handle_prog_node(operation); break;
            default: break;
        }
    }

protected:
    ~AbstractHandleNodes() = default;
};

// Chooses the placement of each operation on the picture.
class DrawByLayer : public AbstractHandleNodes<QProgOperation&> {
public:
    explicit DrawByLayer(DrawPicture& picture) : m_picture(&picture) {}
    void handle_measure_node(QProgOperation& operation) override;
    void handle_gate_node(QProgOperation& operation) override;
    void handle_circuit_node(QProgOperation& operation) override;
    void handle_prog_node(QProgOperation& operation) override;

private:
    DrawPicture* m_picture;
};

// Collects the qubits of the operations it visits, repeats kept.
class GetUsedQubits : public AbstractHandleNodes<QProgOperation&> {
public:
    explicit GetUsedQubits(std::vector<size_t>& qubits) : m_qubits(&qubits) {}
    void handle_measure_node(QProgOperation& operation) override;
    void handle_gate_node(QProgOperation& operation) override;
    void handle_circuit_node(QProgOperation& operation) override;
    void handle_prog_node(QProgOperation& operation) override;

private:
    std::vector<size_t>* m_qubits;
};

}  // namespace Vexil3
