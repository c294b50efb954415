#include "algorithms/core/noise_composer.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/quiet_mode.h"
#include "park_miller_stream.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <system_error>
#include <thread>
#include <vector>

namespace {

namespace pm = algo::pm;

// Work (generator steps) below which a pass runs on the calling thread only,
// and per extra thread.
constexpr std::uint64_t steps_per_thread = std::uint64_t(1) << 18;

// Runs body(i0, i1) over contiguous ranges of [0, n), on worker threads when
// the work is large. Every range starts its own stream by jumping ahead, so the
// results never depend on the split.
template <class F> void for_ranges(std::size_t n, std::uint64_t work, F body) {
    std::uint64_t parts = std::min<std::uint64_t>(
        {std::max(1u, std::thread::hardware_concurrency()), 8, work / steps_per_thread, n});
    if (parts <= 1) {
        body(std::size_t(0), n);
        return;
    }
    auto start = [&](std::uint64_t p) { return std::size_t(n * p / parts); };
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(parts - 1));
    for (std::uint64_t p = 1; p < parts; ++p) {
        try {
            pool.emplace_back(body, start(p), start(p + 1));
        } catch (const std::system_error &) {
            body(start(p), start(p + 1)); // no thread to be had: run it here
        }
    }
    body(std::size_t(0), start(1));
    for (std::thread &t : pool)
        t.join();
}

// One pass taking `steps` steps per value: elem(stream, value) in order.
template <class Elem>
void stream_pass(std::span<double> v, std::uint64_t steps, double &state, Elem elem) {
    if (!pm::whole(state)) {
        pm::double_stream st{state};
        for (double &x : v)
            elem(st, x);
        state = st.state();
        return;
    }
    const std::uint64_t s0 = std::uint64_t(state);
    const std::size_t n = v.size();
    for_ranges(n, n * steps, [&](std::size_t i0, std::size_t i1) {
        pm::int_stream st{pm::jump(s0, steps * i0)};
        for (std::size_t i = i0; i < i1; ++i)
            elem(st, v[i]);
    });
    state = double(pm::jump(s0, steps * n));
}

double times(float factor, double v) {
    return double(factor) * v;
}
double plus(float increment, double v) {
    return double(increment) + v;
}

// Sum of squares of k arrays of normal deviates, then apply(q, value) per value.
template <class Apply>
void chi_square_pass(std::span<double> v, int k, double &state, Apply apply) {
    const std::size_t n = v.size();
    if (!pm::whole(state)) {
        std::vector<double> q(n, 0.0);
        pm::double_stream st{state};
        for (int j = 0; j < k; ++j)
            for (std::size_t i = 0; i < n; ++i) {
                const double g = pm::gaussian(st);
                q[i] += g * g;
            }
        for (std::size_t i = 0; i < n; ++i)
            v[i] = apply(q[i], v[i]);
        state = st.state();
        return;
    }
    const std::uint64_t s0 = std::uint64_t(state);
    const std::uint64_t draws = std::uint64_t(std::max(k, 0));
    // Blocks of values small enough that their sums stay in cache while the k
    // arrays are drawn; deviate j of value i is deviate j n + i of the stream.
    constexpr std::size_t block = 2048;
    for_ranges(n, 2 * n * draws, [&](std::size_t i0, std::size_t i1) {
        double q[block];
        for (std::size_t b0 = i0; b0 < i1; b0 += block) {
            const std::size_t b1 = std::min(i1, b0 + block);
            std::fill(q, q + (b1 - b0), 0.0);
            for (std::uint64_t j = 0; j < draws; ++j) {
                pm::int_stream st{pm::jump(s0, 2 * (j * n + b0))};
                for (std::size_t i = b0; i < b1; ++i) {
                    const double g = pm::gaussian(st);
                    q[i - b0] += g * g;
                }
            }
            for (std::size_t i = b0; i < b1; ++i)
                v[i] = apply(q[i - b0], v[i]);
        }
    });
    state = double(pm::jump(s0, 2 * n * draws));
}

} // namespace

void add_flat_noise(std::span<double> v, float ca, float cm, double &state) {
    stream_pass(v, 1, state,
                [cm](auto &st, double &x) { x = times(float(pm::uniform(st) * cm + 1), x); });
    stream_pass(v, 1, state,
                [ca](auto &st, double &x) { x = plus(float(pm::uniform(st) * ca), x); });
}

void add_normal_noise(std::span<double> v, float ca, float cm, double &state) {
    stream_pass(v, 2, state,
                [cm](auto &st, double &x) { x = times(float(pm::gaussian(st) * cm + 1), x); });
    stream_pass(v, 2, state,
                [ca](auto &st, double &x) { x = plus(float(pm::gaussian(st) * ca), x); });
}

void add_chi_square_noise(std::span<double> v, int k, float ca, float cm, double &state) {
    chi_square_pass(v, k, state, [cm](double q, double x) { return times(float(cm * q + 1), x); });
    chi_square_pass(v, k, state, [ca](double q, double x) { return plus(float(q * ca), x); });
}

void add_poisson_noise(std::span<double> v, float ca, float cm, double &state) {
    auto log_step = [](auto &st) { return std::log(std::max(st.next(), 1e-30)); };
    stream_pass(v, 1, state, [cm, log_step](auto &st, double &x) {
        const double c = cm;
        x = times(float(c * (-2 * c * log_step(st)) + 1), x);
    });
    stream_pass(v, 1, state, [ca, log_step](auto &st, double &x) {
        const double c = ca;
        x = plus(float(c * (-2 * c * log_step(st))), x);
    });
}

void noise_composer(float_store &data, const bool_store &bkgr, const bool_store &roi,
                    float flat_additive, float flat_multiplicative, float normal_additive,
                    float normal_multiplicative, int degrees_of_freedom, float chi_additive,
                    float chi_multiplicative, float poisson_additive, float poisson_multiplicative,
                    float ratio, float diameter, std::optional<std::uint32_t> seed) {
    if (!data.data)
        return;
    const int w = data.size[0], h = data.size[1];
    if (!bkgr.data || !roi.data || bkgr.size[0] != w || bkgr.size[1] != h || roi.size[0] != w ||
        roi.size[1] != h) {
        algo::report("noise_composer: Error in Dimensions");
        return;
    }

    // Seed from the time (or the caller's t); a state of 0 would never move.
    const std::uint32_t t = seed ? *seed : std::uint32_t(std::time(nullptr));
    double s = std::fmod(double(t) * 16807.0, 2147483647.0);
    if (s == 0)
        s = 1;
    // Warm-up.
    const double area = std::sqrt(double(std::int64_t(w) * h));
    const double warm = std::floor(area * double(float(1 + s * pm::scale)) + 0.5);
    s = double(pm::jump(std::uint64_t(s), std::uint64_t(warm)));

    auto processed = [&](int y, auto f) {
        const bool *b = bkgr.row(y);
        const bool *r = roi.row(y);
        float *d = data.row(y);
        for (int x = 0; x < w; ++x)
            if (!b[x] && r[x])
                f(d[x]);
    };
    std::size_t n = 0;
    for (int y = 0; y < h; ++y)
        processed(y, [&](float) { ++n; });
    std::vector<double> values;
    values.reserve(n);
    for (int y = 0; y < h; ++y)
        processed(y, [&](float &v) { values.push_back(v); });

    add_flat_noise(values, flat_additive, flat_multiplicative, s);
    add_normal_noise(values, normal_additive, normal_multiplicative, s);
    add_chi_square_noise(values, degrees_of_freedom, chi_additive, chi_multiplicative, s);
    add_poisson_noise(values, poisson_additive, poisson_multiplicative, s);

    // Replace the chosen share of the pixels.
    pm::int_stream st{std::uint64_t(s)};
    std::size_t j = 0;
    const double share = ratio;
    for (int y = 0; y < h; ++y)
        processed(y, [&](float &v) {
            if (share >= st.next())
                v = float(values[j]);
            ++j;
        });

    // Smoothing; the limit is compared in single precision, so 2.999 does not smooth.
    if (diameter > 2.999f)
        gauss_filter(data, bkgr, roi, 1, diameter);
}
