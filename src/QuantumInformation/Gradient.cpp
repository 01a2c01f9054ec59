/*
 * Estimates the derivative of sampled values at every sample, by central differences inside and
 * one-sided formulas at both ends, with a uniform step, with sample positions turned into gaps, or
 * along one axis of a flattened grid. Each public overload checks sizes, then fills the result
 * through process_interval and the two edge processors, which repeat their own checks so they can
 * also be called alone. An edge_order of 1 gives two-point ends; any other value gives
 * three-point, second-order ends.
 */
#include "QuantumInformation/Gradient.h"

#include <stdexcept>
#include <string>

#include "QuantumInformation/Reshape.h"

namespace Vexil3::QuantumInformation {

namespace {

[[noreturn]] void throw_gradient_error(const std::string& problem) {
    throw std::runtime_error(
        "Warrning: {Position:QuantumInformation > Analysis > Gradient > operator()}, {Problem: The input "
        "parameters are incorrect. > " +
        problem + "}");
}

// The one-sided formulas at an end read 2 values at first order, 3 otherwise.
void check_value_count(const std::vector<double>& fun_vals, int edge_order) {
    // Checked before out is sized, so too few values throw instead of indexing past the end.
    const size_t needed = edge_order == 1 ? 2 : 3;
    if (fun_vals.size() < needed)
        throw_gradient_error("fun_vals needs at least 2 values, and 3 when edge_order is not 1.");
}

void check_out(const std::vector<double>& out, const std::vector<double>& fun_vals) {
    if (out.size() != fun_vals.size()) throw_gradient_error("out must have as many entries as fun_vals.");
}

// What both one-sided formulas need.
void check_edge(const std::vector<double>& out, const std::vector<double>& fun_vals, int edge_order) {
    check_out(out, fun_vals);
    check_value_count(fun_vals, edge_order);
}

void check_spacings(const std::vector<double>& fun_vals, const std::vector<double>& spacings) {
    if (spacings.size() + 1 != fun_vals.size())
        throw_gradient_error("spacings must have one entry less than fun_vals.");
}

std::vector<double> spacings_of(const std::vector<double>& xs) {
    std::vector<double> spacings;
    // Gap k is xs[k+1]-xs[k]; the points need not increase, and fewer than two points give no
    // gaps.
    for (size_t k = 0; k + 1 < xs.size(); ++k) spacings.push_back(xs[k + 1] - xs[k]);
    return spacings;
}

// Interior and both ends, with a uniform step or the list of spacings.
template <typename Step>
std::vector<double> gradient_with_step(const Gradient& gradient, const std::vector<double>& fun_vals,
                                       const Step& step, int edge_order) {
    check_value_count(fun_vals, edge_order);
    std::vector<double> out(fun_vals.size());
    gradient.process_interval(out, fun_vals, step);
    gradient.process_left_edge(out, fun_vals, step, edge_order);
    gradient.process_right_edge(out, fun_vals, step, edge_order);
    return out;
}

}  // namespace

std::vector<double> Gradient::operator()(const std::vector<double>& fun_vals, double dx, int edge_order) const {
    return gradient_with_step(*this, fun_vals, dx, edge_order);
}

std::vector<double> Gradient::operator()(const std::vector<double>& fun_vals, const std::vector<double>& xs,
                                         int edge_order) const {
    if (fun_vals.size() != xs.size())
        throw std::runtime_error(
            "Warrning: {Position:QuantumInformation > Analysis > Gradient > operator()}, {Problem: The input "
            "parameters are incorrect. > The sizes of fun_vals and xs are different.");
    return gradient_with_step(*this, fun_vals, spacings_of(xs), edge_order);
}

std::vector<double> Gradient::operator()(const std::vector<double>& fun_vals, const std::vector<size_t>& dims,
                                         const std::vector<double>& xs, size_t axis, int edge_order) const {
    const Reshape grid({fun_vals.size()}, dims);
    if (axis >= dims.size()) throw_gradient_error("axis must be below the number of dims.");
    if (xs.size() != dims[axis]) throw_gradient_error("xs must hold one sample point per entry along axis.");
    // Every index except axis stays 0, so only the line through the first element along that axis
    // is read; its dims[axis] values are then differentiated against xs like a plain list.
    std::vector<size_t> idxs(dims.size(), 0);
    std::vector<double> line;
    for (size_t k = 0; k < xs.size(); ++k) {
        idxs[axis] = k;
        line.push_back(fun_vals[grid.get_src_idxs(idxs, false)[0]]);
    }
    return (*this)(line, xs, edge_order);
}

void Gradient::process_interval(std::vector<double>& out, const std::vector<double>& fun_vals, double dx) const {
    check_out(out, fun_vals);
    const std::vector<double>& f = fun_vals;
    // The ends i=0 and i=n-1 are left to the edge processors; e.g. f=0,1,4,9 with dx=1 gives
    // out[1]=2 and out[2]=4.
    for (size_t i = 1; i + 1 < f.size(); ++i) out[i] = (f[i + 1] - f[i - 1]) / (2 * dx);
}

void Gradient::process_interval(std::vector<double>& out, const std::vector<double>& fun_vals,
                                const std::vector<double>& spacings) const {
    check_out(out, fun_vals);
    check_spacings(fun_vals, spacings);
    const std::vector<double>& f = fun_vals;
    for (size_t i = 1; i + 1 < f.size(); ++i) {
        const double a = spacings[i - 1];
        const double b = spacings[i];
        // Second-order weights for an unequal gap a before and b after, reducing to
        // (f[i+1]-f[i-1])/(2a) when a=b. E.g. f=x² at x=0,1,3 (a=1, b=2): 0 + 0.5·1 + (1/6)·9 = 2,
        // exactly 2x at x=1.
        out[i] = -b / (a * (a + b)) * f[i - 1] + (b - a) / (a * b) * f[i] + a / (b * (a + b)) * f[i + 1];
    }
}

void Gradient::process_left_edge(std::vector<double>& out, const std::vector<double>& fun_vals, double dx,
                                 int edge_order) const {
    check_edge(out, fun_vals, edge_order);
    const std::vector<double>& f = fun_vals;
    // Second order: f=x² at 0,1,2 with dx=1 gives -1.5·0 + 2·1 - 0.5·4 = 0, the exact slope at
    // x=0.
    out.front() = edge_order == 1 ? (f[1] - f[0]) / dx : (-1.5 * f[0] + 2 * f[1] - 0.5 * f[2]) / dx;
}

void Gradient::process_left_edge(std::vector<double>& out, const std::vector<double>& fun_vals,
                                 const std::vector<double>& spacings, int edge_order) const {
    check_edge(out, fun_vals, edge_order);
    check_spacings(fun_vals, spacings);
    const std::vector<double>& f = fun_vals;
    const double a = spacings[0];
    if (edge_order == 1) {
        out.front() = (f[1] - f[0]) / a;
        return;
    }
    const double b = spacings[1];
    // Second-order weights over the first two gaps; with a=1, b=2 and f=0,1,9 they give 0 + 1.5 -
    // 1.5 = 0, the exact slope of x² at 0.
    out.front() = -(2 * a + b) / (a * (a + b)) * f[0] + (a + b) / (a * b) * f[1] - a / (b * (a + b)) * f[2];
}

void Gradient::process_right_edge(std::vector<double>& out, const std::vector<double>& fun_vals, double dx,
                                  int edge_order) const {
    check_edge(out, fun_vals, edge_order);
    const std::vector<double>& f = fun_vals;
    const size_t n = f.size();
    // Mirror of the left edge: f=x² at 0,1,2 gives 1.5·4 - 2·1 + 0.5·0 = 4, the exact slope at 2.
    out.back() = edge_order == 1 ? (f[n - 1] - f[n - 2]) / dx
                                 : (1.5 * f[n - 1] - 2 * f[n - 2] + 0.5 * f[n - 3]) / dx;
}

void Gradient::process_right_edge(std::vector<double>& out, const std::vector<double>& fun_vals,
                                  const std::vector<double>& spacings, int edge_order) const {
    check_edge(out, fun_vals, edge_order);
    check_spacings(fun_vals, spacings);
    const std::vector<double>& f = fun_vals;
    const size_t n = f.size();
    // Here b is the last gap and a the one before it, the reverse of their roles at the left edge.
    const double b = spacings[n - 2];
    if (edge_order == 1) {
        out.back() = (f[n - 1] - f[n - 2]) / b;
        return;
    }
    const double a = spacings[n - 3];
    // With a=1, b=2 and f=0,1,9 at x=0,1,3: 0 - 1.5·1 + (5/6)·9 = 6, the exact slope of x² at 3.
    out.back() = b / (a * (a + b)) * f[n - 3] - (a + b) / (a * b) * f[n - 2] + (2 * b + a) / (b * (a + b)) * f[n - 1];
}

}  // namespace Vexil3::QuantumInformation
