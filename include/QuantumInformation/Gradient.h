#pragma once
// Finite differences: the gradient of sampled function values and the
// divergence of a function of several variables at one point.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Vexil3::QuantumInformation {

// Gradient of sampled values: second-order central differences inside,
// one-sided differences at both ends, first order when edge_order is 1 and
// second order otherwise. Needs at least 2 values, 3 unless edge_order is 1.
class Gradient {
public:
    // Values sampled with the uniform step dx.
    std::vector<double> operator()(const std::vector<double>& fun_vals, double dx, int edge_order) const;
    // Values sampled at the points xs.
    std::vector<double> operator()(const std::vector<double>& fun_vals, const std::vector<double>& xs,
                                   int edge_order) const;
    // Values of a grid of shape dims, flattened row by row: the gradient along
    // `axis` of the line through the grid's origin (every other coordinate 0),
    // whose dims[axis] sample points are xs.
    std::vector<double> operator()(const std::vector<double>& fun_vals, const std::vector<size_t>& dims,
                                   const std::vector<double>& xs, size_t axis, int edge_order) const;

    // Interior entries of out (none for fewer than 3 values).
    void process_interval(std::vector<double>& out, const std::vector<double>& fun_vals, double dx) const;
    void process_interval(std::vector<double>& out, const std::vector<double>& fun_vals,
                          const std::vector<double>& spacings) const;
    // The first entry of out.
    void process_left_edge(std::vector<double>& out, const std::vector<double>& fun_vals, double dx,
                           int edge_order) const;
    void process_left_edge(std::vector<double>& out, const std::vector<double>& fun_vals,
                           const std::vector<double>& spacings, int edge_order) const;
    // The last entry of out.
    void process_right_edge(std::vector<double>& out, const std::vector<double>& fun_vals, double dx,
                            int edge_order) const;
    void process_right_edge(std::vector<double>& out, const std::vector<double>& fun_vals,
                            const std::vector<double>& spacings, int edge_order) const;
};

// Sum of the partial derivatives of f at a point, one difference per
// coordinate with step dx; 0 for a point without coordinates.
class Divergence {
public:
    // Every value other than FORWARD and BACKWARD counts as CENTRAL.
    enum DifferentialT : std::int32_t { FORWARD = 0, CENTRAL = 1, BACKWARD = 2 };
    using Function = std::function<double(std::vector<double>)>;

    // Central differences (f(x + dx e_i) - f(x - dx e_i)) / (2 dx).
    double operator()(const Function& f, std::vector<double> xs, double dx) const;
    // The difference kind of every coordinate from fun_dts, as long as xs.
    double operator()(const Function& f, std::vector<double> xs, const std::vector<DifferentialT>& fun_dts,
                      double dx) const;
};

}  // namespace Vexil3::QuantumInformation
