// Marker correspondence searches and marker numbering on irregular marker
// sets: the image is the pattern turned and shifted, with 5 % of the markers
// missing and 5 % extra; and on markers in rows and columns on a plate, as a
// wind-on image is numbered after the wind-off one. No peer: no library does
// this search beyond the plain form: at small sizes the plain form (every
// nearest marker by a full scan, every fit through ZlMatrix) runs beside it
// and "ratio" is LINK's time over the plain form's. "one_core" runs keep the
// search on the calling thread.
#include "algorithms/core/polynomial_map.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/row_workers.h"
#include "algorithms/markers/link.h"
#include "algorithms/markers/marker_numbering.h"

#include "api/markers.h"

#include "../tests/plain_link.h"
#include "peer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct marker_sets {
    std::vector<double> px, py, pw, qx, qy, qw;

    // n pattern markers at least `spacing` px apart in a 2048 x 2048 image;
    // each image marker shoved up to `shove` px either way.
    marker_sets(int n, double degrees, double shove = 0) {
        std::mt19937 rng{unsigned(n)};
        const double spacing = std::min(60.0, 1400.0 / std::sqrt(double(n)));
        std::uniform_real_distribution<double> pos(100, 1948);
        while (int(px.size()) < n) {
            const double x = pos(rng), y = pos(rng);
            bool free = true;
            for (std::size_t k = 0; k < px.size() && free; ++k)
                free = std::hypot(px[k] - x, py[k] - y) >= spacing;
            if (free) {
                px.push_back(x);
                py.push_back(y);
                pw.push_back(1);
            }
        }
        const double a = degrees * 3.14159265358979323846 / 180;
        const double c = std::cos(a), s = std::sin(a);
        const int missing = n / 20;
        std::uniform_real_distribution<double> noise(-shove, shove);
        for (int k = 0; k < n; ++k) {
            if (k % 20 == 19 && k / 20 < missing)
                continue;
            const double x = px[k] - 1024, y = py[k] - 1024;
            qx.push_back(1024 + c * x - s * y + 12 + (shove > 0 ? noise(rng) : 0));
            qy.push_back(1024 + s * x + c * y - 9 + (shove > 0 ? noise(rng) : 0));
            qw.push_back(1);
        }
        for (int k = 0; k < missing; ++k) { // extra markers between the others
            qx.push_back(pos(rng));
            qy.push_back(pos(rng));
            qw.push_back(1);
        }
    }
};

// A plate of columns x rows markers seen at a slant in a 512 x 512 image
// (rows closer towards the top, columns fanning out), each marker found
// within `noise` px; the image set is the same plate moved by (2, 1.5) px
// with its markers found again, one marker lost and one speck added.
marker_sets plate_markers(int columns, int rows, double noise) {
    marker_sets s(0, 0);
    std::mt19937 rng{unsigned(columns * rows)};
    std::normal_distribution<double> found(0, noise);
    const auto at = [&](int c, int r, double dx, double dy, std::vector<double> &x,
                        std::vector<double> &y, std::vector<double> &w) {
        const double v = double(r) / (rows - 1), u = double(c) / (columns - 1) - 0.5;
        const double depth = 1 + 0.35 * v;
        x.push_back(256 + 420 * u / depth + dx + found(rng));
        y.push_back(100 + 330 * v / (1 + 0.2 * v) + 12 * u * u + dy + found(rng));
        w.push_back(1);
    };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            at(c, r, 0, 0, s.px, s.py, s.pw);
            if (r * columns + c != columns + 3)
                at(c, r, 2, 1.5, s.qx, s.qy, s.qw);
        }
    s.qx.push_back(200), s.qy.push_back(333), s.qw.push_back(1);
    return s;
}

// The search over the sets; one_core: on the calling thread.
template <class Search>
void run_sets(benchmark::State &state, Search search, const marker_sets &s, int window,
              bool one_core) {
    const int n = int(s.px.size());
    const std::size_t size = std::size_t(n);
    std::vector<unsigned char> paired(size);
    std::vector<double> x(size), y(size), w(size);
    algo::quiet_guard quiet;
    const poly_map2d saved = forward_map;
    if (one_core)
        algo::detail::force_row_workers(1);
    int count = 0;
    for (auto _ : state) {
        const bool ok = search(s.px, s.py, s.pw, n, s.qx, s.qy, s.qw, int(s.qx.size()), paired,
                               window, x, y, w, count, 0);
        benchmark::DoNotOptimize(ok);
    }
    algo::detail::force_row_workers(0);
    forward_map = saved;
    int pairs = 0;
    for (unsigned char p : paired)
        pairs += p;
    state.counters["pairs"] = pairs;
}

template <class Search>
void run_search(benchmark::State &state, Search search, double degrees, int window = 4,
                double shove = 0, bool one_core = false) {
    run_sets(state, search, marker_sets(int(state.range(0)), degrees, shove), window, one_core);
}

void BM_link(benchmark::State &state) {
    run_search(state, LINK, 30);
}
BENCHMARK(BM_link)
    ->Arg(50)
    ->Arg(200)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_link_one_core(benchmark::State &state) {
    run_search(state, LINK, 30, 4, 0, true);
}
BENCHMARK(BM_link_one_core)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// As the alignment by triangles numbers its markers: nearly aligned sets,
// markers shoved up to 2 px, a 12 px window.
void BM_link_wide_window(benchmark::State &state) {
    run_search(state, LINK, 1, 12, 2);
}
BENCHMARK(BM_link_wide_window)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

// A plate of 20 x 10 markers found within 0.05 px, the dialog's window of 9.
void BM_link_plate(benchmark::State &state) {
    run_sets(state, LINK, plate_markers(20, 10, 0.05), 9, state.range(0) == 1);
}
BENCHMARK(BM_link_plate)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("one_core")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same window on a plate, as the conversion's first pairing of the
// wind-off and wind-on markers uses it: every carried marker has a partner.
void BM_link_plate_window_14(benchmark::State &state) {
    run_sets(state, LINK, plate_markers(20, 10, 0.05), 14, true);
}
BENCHMARK(BM_link_plate_window_14)->Unit(benchmark::kMillisecond)->Iterations(1);

// LINK on one core beside the plain form, on the random sets and on a plate
// of columns x rows markers (range(1) > 0).
void BM_link_beside_plain_form(benchmark::State &state) {
    const int n = int(state.range(0)), columns = int(state.range(1));
    const marker_sets s =
        columns > 0 ? plate_markers(columns, n / columns, 0.05) : marker_sets(n, 30, 0.5);
    const int window = columns > 0 ? 9 : 4;
    marker_set p, q;
    for (std::size_t k = 0; k < s.px.size(); ++k)
        p.add(s.px[k], s.py[k], s.pw[k]);
    for (std::size_t k = 0; k < s.qx.size(); ++k)
        q.add(s.qx[k], s.qy[k], s.qw[k]);
    const std::size_t size = s.px.size();
    std::vector<unsigned char> paired(size);
    std::vector<double> x(size), y(size), w(size);
    algo::quiet_guard quiet;
    const poly_map2d saved = forward_map;
    algo::detail::force_row_workers(1);
    int count = 0;
    plain_form::outcome plain;
    plain.px.assign(size, 0.0);
    plain.py = plain.pw = plain.px;
    bench::run_with_peer(
        state,
        [&] {
            benchmark::DoNotOptimize(LINK(s.px, s.py, s.pw, int(size), s.qx, s.qy, s.qw,
                                          int(s.qx.size()), paired, window, x, y, w, count, 0));
        },
        [&] { benchmark::DoNotOptimize(plain_form::plain_link().run(p, q, window, 0, plain)); });
    algo::detail::force_row_workers(0);
    forward_map = saved;
    state.counters["pairs"] = double(std::count(paired.begin(), paired.end(), 1));
    state.counters["same"] = double(std::equal(paired.begin(), paired.end(), plain.paired.begin()));
}
BENCHMARK(BM_link_beside_plain_form)
    ->Args({23, 0})
    ->Args({41, 0})
    ->Args({40, 8})
    ->Args({71, 0})
    ->Args({60, 10})
    ->ArgNames({"markers", "columns"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// As the conversion pairs the markers found on its wind-off and wind-on
// images: 198 markers at least 20 px apart in a 512 x 512 image, the
// image moved 2 px and turned 0.3 degrees, each marker found within 1 px,
// a third of them found on one image only (elsewhere on the other), the
// window of 9 px. The best pairing keeps a residual of a few px, so only
// the pairs' residuals, not their count, rule most triangles out.
void BM_link_refound_markers(benchmark::State &state) {
    marker_sets s(0, 0);
    std::mt19937 rng{198};
    std::uniform_real_distribution<double> pos(20, 492), found(-1, 1);
    const auto place = [&](std::vector<double> &x, std::vector<double> &y, std::vector<double> &w) {
        for (;;) {
            const double px = pos(rng), py = pos(rng);
            bool free = true;
            for (std::size_t k = 0; k < x.size() && free; ++k)
                free = std::hypot(x[k] - px, y[k] - py) >= 20;
            if (free) {
                x.push_back(px), y.push_back(py), w.push_back(1);
                return;
            }
        }
    };
    const double a = 0.3 * 3.14159265358979323846 / 180, c = std::cos(a), sn = std::sin(a);
    for (int k = 0; k < 198; ++k) {
        place(s.px, s.py, s.pw);
        if (k % 3 == 2) {
            place(s.qx, s.qy, s.qw);
            continue;
        }
        const double x = s.px.back() - 256, y = s.py.back() - 256;
        s.qx.push_back(256 + c * x - sn * y + 2 + found(rng));
        s.qy.push_back(256 + sn * x + c * y + 0.5 + found(rng));
        s.qw.push_back(1);
    }
    run_sets(state, LINK, s, 9, state.range(0) == 1);
}
BENCHMARK(BM_link_refound_markers)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("one_core")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A marker set saved from a run, named by VARNOK_LINK_SET: a line
// "pattern_count image_count window fixed", then x y weight per marker,
// the pattern's first. One core.
void BM_link_saved_set(benchmark::State &state) {
    const char *path = std::getenv("VARNOK_LINK_SET");
    std::FILE *f = path ? std::fopen(path, "r") : nullptr;
    if (!f) {
        state.SkipWithError("VARNOK_LINK_SET names no readable file");
        return;
    }
    marker_sets s(0, 0);
    int n = 0, m = 0, window = 0, fixed = 0;
    bool ok = std::fscanf(f, "%d %d %d %d", &n, &m, &window, &fixed) == 4 && n > 0 && n <= 100000 &&
              m > 0 && m <= 100000 && fixed == 0;
    for (int k = 0; ok && k < n + m; ++k) {
        double x = 0, y = 0, w = 0;
        ok = std::fscanf(f, "%lf %lf %lf", &x, &y, &w) == 3;
        auto &tx = k < n ? s.px : s.qx, &ty = k < n ? s.py : s.qy, &tw = k < n ? s.pw : s.qw;
        tx.push_back(x), ty.push_back(y), tw.push_back(w);
    }
    std::fclose(f);
    if (!ok) {
        state.SkipWithError("the saved set is not in the expected form");
        return;
    }
    run_sets(state, LINK, s, window, true);
}
BENCHMARK(BM_link_saved_set)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_link_move_rotate(benchmark::State &state) {
    run_search(state, link_move_rotate, 12);
}
BENCHMARK(BM_link_move_rotate)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_numerate_markers(benchmark::State &state) {
    const int n = int(state.range(0));
    const marker_sets s(n, 30);
    qor::markersArray pattern, image;
    for (int k = 0; k < n; ++k)
        pattern.add_xy(s.px[std::size_t(k)], s.py[std::size_t(k)], true, k + 1);
    for (std::size_t k = 0; k < s.qx.size(); ++k)
        image.add_xy(s.qx[k], s.qy[k], true, 0);
    algo::quiet_guard quiet;
    const poly_map2d saved = forward_map;
    int kept = 0;
    for (auto _ : state) {
        qor::markersArray numbered = image;
        numerate_markers(pattern, numbered, 4, false);
        kept = numbered.size();
    }
    forward_map = saved;
    state.counters["markers"] = kept;
}
BENCHMARK(BM_numerate_markers)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
