#pragma once
// The random sources of the simulators: process-wide 64-bit Mersenne-Twister
// engines, one per named stream, set up from the system clock or from a fixed
// simulation seed; the shared engine behind measurements; and draws of
// indices from weights and of many outcomes from a probability list.
//
// Every draw and every reseeding takes one process-wide lock, so programs may
// run on several threads at once without corrupting an engine; a seeded
// sequence repeats as long as one thread draws from it.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace Vexil3 {

// Seeds e with the default seed, then with the system clock's tick count
// (only the clock seed has an effect). Under a fixed simulation seed (below)
// e is seeded with that seed instead. Returns e.
std::mt19937_64& seed_random_engine(std::mt19937_64& e);

// u = x * 2^-64 for one engine output x, kept below 1 where the conversion of
// x to double rounds up to 2^64.
double uniform_from_bits(std::uint64_t x);
// One uniform number from e, drawn under the engines' lock.
double uniform_draw(std::mt19937_64& e);

// One index i with probability weights[i] / sum(weights), from one draw: the
// number of cumulative cut points (of all weights but the last) that are <= u.
std::size_t sample_discrete_index(std::mt19937_64& e, const std::vector<double>& weights);

// The process-wide engine of the named stream, made and set up on first use:
// from the simulation seed when one is fixed (below), else from the clock,
// always mixed with the stream's name so that no two streams share draws.
// The reference stays valid for the life of the process.
std::mt19937_64& simulation_engine(std::string_view stream);

// The engine shared by measurements, Kraus choices and sampling.
std::mt19937_64& simulation_random_engine();

// a + (b - a) u, u drawn from the shared engine.
double random_generator19937(double a, double b);

// `shots` outcome indices, ascending, drawn from the shared engine with
// probabilities probs[g] / (the sum of the positive entries). Entries that are
// not positive are never drawn. Refuses a list with no positive entry when
// shots > 0.
std::vector<std::size_t> sample_outcomes(const std::vector<double>& probs, std::size_t shots);

// Makes runs repeatable: every stream engine, present and future, is seeded
// from `seed` and its stream's name, at once; engines set up later by
// seed_random_engine take `seed` itself.
void set_simulation_seed(std::uint64_t seed);
// Back to clock seeding: every stream engine is reseeded from the clock now,
// and later ones are set up from it.
void clear_simulation_seed();

}  // namespace Vexil3
