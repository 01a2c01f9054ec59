/*
 * Estimates the divergence of a scalar function at a point as the sum, over coordinates, of
 * finite-difference partial derivatives, each coordinate with its own forward, backward or central
 * stencil; the shorter overload uses central for every coordinate.
 */
#include <stdexcept>

#include "QuantumInformation/Gradient.h"

namespace Vexil3::QuantumInformation {

namespace {

// A difference quotient (f(x + high*dx) - f(x + low*dx)) / ((high - low)*dx)
// along one coordinate; f is called at the high point first.
struct Stencil {
    int high;
    int low;
};

Stencil stencil_of(Divergence::DifferentialT kind) {
    switch (kind) {
        case Divergence::FORWARD: return {1, 0};
        case Divergence::BACKWARD: return {0, -1};
        default: return {1, -1};
    }
}

double partial_derivative(const Divergence::Function& f, const std::vector<double>& xs, size_t i, Stencil stencil,
                          double dx) {
    const auto value_at = [&](int steps) {
        std::vector<double> point = xs;
        // Only the sign of steps matters, so a stencil reaches at most one dx either way, and a
        // step of 0 evaluates f at xs unchanged.
        if (steps != 0) point[i] += steps > 0 ? dx : -dx;
        return f(std::move(point));
    };
    const double high = value_at(stencil.high);
    const double low = value_at(stencil.low);
    // For central this is (f(x+dx) - f(x-dx)) / (2 dx); e.g. f(x,y)=x²+y at (1,0) with dx=0.1
    // gives (1.21-0.81)/0.2 = 2 and (0.1+0.1)/0.2 = 1, so the divergence is 3.
    return (high - low) / ((stencil.high - stencil.low) * dx);
}

}  // namespace

double Divergence::operator()(const Function& f, std::vector<double> xs, double dx) const {
    const std::vector<DifferentialT> central(xs.size(), CENTRAL);
    return (*this)(f, std::move(xs), central, dx);
}

double Divergence::operator()(const Function& f, std::vector<double> xs, const std::vector<DifferentialT>& fun_dts,
                              double dx) const {
    if (fun_dts.size() != xs.size())
        throw std::runtime_error(
            "Warrning: {Position:QuantumInformation > Analysis > KLDivergence > operator()}, {Problem: The input "
            "parameters are incorrect. > The sizes of fun_dts and xs are different.");
    double sum = 0;
    for (size_t i = 0; i < xs.size(); ++i) sum += partial_derivative(f, xs, i, stencil_of(fun_dts[i]), dx);
    return sum;
}

}  // namespace Vexil3::QuantumInformation
