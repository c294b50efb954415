/*
 * Draws random values from Park-Miller streams that start from the caller's state, one step at a
 * time or filling a whole span.
 */
#include "algorithms/core/random_numbers.h"

#include "park_miller_stream.h"

double park_miller_step(double &state) {
    algo::pm::double_stream st{state};
    double u = st.next();
    // Without this write-back the next call would repeat the same draw.
    state = st.state();
    return u;
}

void fill_uniform(std::span<double> values, double &state) {
    algo::pm::with_stream(state, [&](auto &st) {
        for (double &v : values)
            v = algo::pm::uniform(st);
    });
}

void fill_gaussian(std::span<double> values, double &state) {
    algo::pm::with_stream(state, [&](auto &st) {
        for (double &v : values)
            v = algo::pm::gaussian(st);
    });
}
