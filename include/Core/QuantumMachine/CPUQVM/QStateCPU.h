#pragma once
// The dense state-vector engine: the 2^n amplitudes of an n-qubit register in
// precision T, with the gate kernels, measurements and probabilities on them.
//
// Amplitude k belongs to the basis state in which qubit q has the value of
// bit q of k (qubit 0 is the least significant bit). Matrices arrive as
// row-major std::vector<std::complex<double>> in both precisions; the float
// engine narrows them just before use. Several kernels adjust the caller's
// matrix in place (conjugation for dagger, transposition in unitary mode), so
// callers pass a private copy.
//
// Every public entry checks its qubit indices, matrix size and the state size
// once before the pass and refuses bad input with an error report; the passes
// themselves carry no checks.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Core/QuantumCircuit/GateType.h"
#include "Core/QuantumMachine/CPUQVM/BlockPlan.h"

namespace Vexil3 {

namespace Kernels {
class GroupLayout;
}

// A block of a fused or blocked program, as QStateCPU::apply_block takes it.
struct BlockCall {
    std::vector<std::size_t> targets;
    std::vector<std::size_t> controls;
    std::vector<std::complex<double>> matrix;
    bool dagger = false;
};

template <typename T>
class QStateCPU {
public:
    using Matrix = std::vector<std::complex<double>>;
    using Qubits = std::vector<std::size_t>;

    QStateCPU() = default;
    explicit QStateCPU(std::size_t n) : m_qubit_num(n) {}

    // ---- state and initialisation -------------------------------------------
    std::size_t qubits_num() const { return m_qubit_num; }
    void set_qubits_num(std::size_t n) { m_qubit_num = n; }
    void is_calc_unitary(bool on) { m_calc_unitary = on; }
    void disable_holding_init_state() { m_holding_init_state = false; }
    std::vector<std::complex<T>>& current_state() { return m_state; }
    const std::vector<std::complex<T>>& current_state() const { return m_state; }
    Matrix get_state_vector() const;

    // The held initial state when one is held, else |0...0> of n qubits.
    void init_state();
    // Empty v: |0...0> of n qubits and nothing held; else v (2^n entries) is
    // held and loaded.
    void init_state(std::size_t n, const Matrix& v);
    // Gates act in place on the caller's 2^n amplitudes at `amplitudes`,
    // which stay alive and untouched by the caller until the next
    // initialisation; the engine's own state is left empty.
    void borrow_state(std::size_t n, std::complex<T>* amplitudes);
    // For gate fusion: the identity matrix laid out row-major in the
    // amplitudes (2^(n/2) x 2^(n/2) for even n); acts only when m is empty.
    void init_matrix_state(std::size_t n, const Matrix& m);

    std::vector<std::complex<T>> convert(const Matrix& m) const;
    // The transpose of m read as a d x d row-major matrix, d = floor(sqrt(size)).
    static Matrix vectorize_matrix(const Matrix& m);

    // ---- index helpers --------------------------------------------------------
    // i with zero bits inserted at the given positions (two in any order, three
    // to five ascending).
    static long long _insert(long long i, std::size_t q);
    static long long _insert(long long i, std::size_t q1, std::size_t q2);
    static long long _insert(long long i, std::size_t s0, std::size_t s1, std::size_t s2);
    static long long _insert(long long i, std::size_t s0, std::size_t s1, std::size_t s2, std::size_t s3);
    static long long _insert(long long i, std::size_t s0, std::size_t s1, std::size_t s2, std::size_t s3, std::size_t s4);
    // Sorts `qubits` ascending in place, then inserts zero bits at all of them.
    static long long _insert(long long i, Qubits& qubits);
    // Inserts zero bits at the first `count` positions, in their given order.
    static long long _insert(const Qubits& qubits, int count, long long i);
    // out[j] = base + the sum of 2^qubits[t] over the bits t < count set in j, j < n.
    static void load_index(long long base, int count, long long* out, std::size_t n, const Qubits& qubits);
    // The threads a pass over `size` amplitudes uses: OMP_NUM_THREADS or the
    // hardware's threads, and 1 below 2^14 amplitudes or on a thread that
    // holds a Kernels::SingleThreadPasses or a Kernels::PinnedQubits guard.
    static int _omp_thread_num(std::size_t size);

    // ---- one- and two-target gates ----------------------------------------------
    void apply_single_gate(std::size_t q, Matrix& m, bool dagger, GateType type);
    // Named two-qubit kinds read m with the first target as the high bit of the
    // local index, the general kinds (and ORACLE) with it as the low bit.
    void apply_double_gate(std::size_t a, std::size_t b, Matrix& m, bool dagger, GateType type);

    void _X(std::size_t q, const Qubits& controls = {});
    void _Y(std::size_t q, const Qubits& controls = {});
    void _Z(std::size_t q, const Qubits& controls = {});
    void _S(std::size_t q, bool dagger, const Qubits& controls = {});
    void _H(std::size_t q, const Matrix& m, const Qubits& controls = {});
    void _P(std::size_t q, Matrix& m, bool dagger, const Qubits& controls = {});
    void _RZ(std::size_t q, Matrix& m, bool dagger, const Qubits& controls = {});
    void _U1(std::size_t q, Matrix& m, bool dagger, const Qubits& controls = {});
    void _single_qubit_normal_unitary(std::size_t q, Matrix& m, bool dagger);
    void _single_qubit_normal_unitary(std::size_t q, const Qubits& controls, Matrix& m, bool dagger);

    void _CNOT(std::size_t a, std::size_t b, const Qubits& controls = {});
    void _CZ(std::size_t a, std::size_t b, const Qubits& controls = {});
    void _SWAP(std::size_t a, std::size_t b, const Qubits& controls = {});
    void _CP(std::size_t a, std::size_t b, Matrix& m, bool dagger, const Qubits& controls = {});
    void _CR(std::size_t a, std::size_t b, Matrix& m, bool dagger, const Qubits& controls = {});
    void _CU(std::size_t a, std::size_t b, Matrix& m, bool dagger, const Qubits& controls = {});
    void _iSWAP(std::size_t a, std::size_t b, Matrix& m, bool dagger, const Qubits& controls = {});
    void _iSWAP_theta(std::size_t a, std::size_t b, Matrix& m, bool dagger, const Qubits& controls = {});
    // Local index = (qubit a) + 2 (qubit b).
    void _double_qubit_normal_unitary(std::size_t a, std::size_t b, Matrix& m, bool dagger);
    void _double_qubit_normal_unitary(std::size_t a, std::size_t b, const Qubits& controls, Matrix& m, bool dagger);

    // diag(1, e^(i theta)) on q.
    void U1(std::size_t q, double theta, bool dagger);
    void P(std::size_t q, double theta, bool dagger);

    // Gate fusion on a matrix-mode engine: apply the transpose of m; m is not changed.
    void single_qubit_gate_fusion(std::size_t q, const Matrix& m);
    void double_qubit_gate_fusion(std::size_t a, std::size_t b, const Matrix& m);
    // As double_qubit_gate_fusion with the smaller qubit first.
    void triple_qubit_gate_fusion(std::size_t a, std::size_t b, const Matrix& m);

    // ---- controlled and multi-target gates --------------------------------------
    void apply_single_gate_with_control(std::size_t q, const Qubits& controls, Matrix& m, bool dagger, GateType type);
    void apply_double_gate_with_control(std::size_t a, std::size_t b, const Qubits& controls, Matrix& m, bool dagger,
                                        GateType type);
    // A 2^k x 2^k matrix on k targets: bit j of the matrix index is the j-th
    // listed target. The targets and (unless in unitary mode) m are not changed.
    void apply_gate(const Qubits& targets, Matrix& m, bool dagger);
    void apply_control_gate(const Qubits& targets, const Qubits& controls, Matrix& m, bool dagger);
    // A block of a fused or blocked program: the 2^k x 2^k matrix m on the
    // targets (bit j of its index the j-th target) under the controls, by the
    // cheapest kernel its entries allow (Kernels::BlockPlan): targets on whose
    // 0 half it is the identity join the controls, a diagonal or a phased
    // permutation moves and scales each amplitude once, and a dense rest runs
    // on the dense kernels, skipping the zero blocks of targets it keeps.
    void apply_block(const Qubits& targets, const Qubits& controls, const Matrix& m, bool dagger);
    // The blocks in order, each as apply_block applies it. A run of blocks
    // that leaves some qubits alone is applied part by part of the state,
    // each part held in a core's cache while the whole run acts on it
    // (Kernels::cut_into_tiles); the amplitudes are the same up to rounding.
    void apply_blocks(std::span<const BlockCall> blocks);
    void _three_qubit_gate(const Qubits& targets, const Matrix& m, bool dagger, const Qubits& controls);
    void _four_qubit_gate(const Qubits& targets, const Matrix& m, bool dagger, const Qubits& controls);
    void _five_qubit_gate(const Qubits& targets, const Matrix& m, bool dagger, const Qubits& controls);

    // ---- measurement and probabilities ------------------------------------------
    // Projective measurement of q with collapse; returns 0 or 1.
    int apply_measure(std::size_t q);
    std::vector<std::size_t> apply_measure(const Qubits& qubits);
    // Measures q and flips it back to 0 when it read 1; returns the outcome.
    int reset(std::size_t q);
    // Adds the marginal distribution of the qubits into probs (the first
    // listed qubit is the low bit of the outcome index).
    void pmeasure(const Qubits& qubits, std::vector<double>& probs) const;
    // <psi| m^H m |psi> for m on one or two qubits; the state is not changed.
    double get_expectation_value(const Qubits& qubits, Matrix& m) const;

private:
    Kernels::GroupLayout _layout(const Qubits& targets, const Qubits& controls) const;
    std::complex<T>* _data() { return m_borrowed != nullptr ? m_borrowed : m_state.data(); }
    void _dispatch_single(std::size_t q, const Qubits& controls, Matrix& m, bool dagger, GateType type);
    void _dispatch_double(std::size_t a, std::size_t b, const Qubits& controls, Matrix& m, bool dagger, GateType type);
    void _apply_dense(const Qubits& targets, const Qubits& controls, const Matrix& m, bool dagger);
    // A block of at most five targets, planned: its own controls joined with
    // those of the plan; nothing when it has nothing to do.
    std::optional<Kernels::BlockPlan> _plan_block(const Qubits& targets, const Qubits& controls, const Matrix& m,
                                                  bool dagger);
    void _apply_plan(const Kernels::BlockPlan& plan);
    // use(kernel) with the kernel of a plan (Kernels::choose_block_kernel),
    // the tables of its matrix built:
    // a call kernel() applies the block to the part of the state that the
    // calling thread's pinned qubits name, building no more than its group
    // layouts. `reused`: the kernel serves every part that the qubits pinned
    // on the calling thread cut, its tables built for them; else it runs once.
    template <typename Use>
    void _with_kernel(const Kernels::BlockPlan& plan, bool reused, Use use);
    template <typename Sweep>
    auto _sweeping(Sweep sweep);
    // Planned blocks in order, runs of them part by part of the state.
    void _apply_tiled(std::span<const Kernels::BlockPlan> plans);
    // Whether the vectorised dense kernels take a matrix on this many targets.
    bool _vectorised(std::size_t targets) const;
    void _dense_simd(const Qubits& targets, const Qubits& controls, const Matrix& m, std::size_t kept_targets);
    void _fixed_target_gate(std::size_t k, const Qubits& targets, const Matrix& m, bool dagger, const Qubits& controls);
    void _collapse(std::size_t q, int outcome, double probability);

    std::size_t m_qubit_num = 0;
    bool m_calc_unitary = false;
    bool m_holding_init_state = false;
    std::vector<std::complex<T>> m_state;
    std::complex<T>* m_borrowed = nullptr;  // the caller's amplitudes, when borrowed
    std::vector<std::complex<T>> m_init_state;
};

extern template class QStateCPU<double>;
extern template class QStateCPU<float>;

}  // namespace Vexil3
