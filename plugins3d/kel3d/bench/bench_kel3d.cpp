// Make Field P and Dress Realize on one block of 1000 x 1000 nodes, beside a
// plain loop of the same per-node formula over bare arrays ("ratio").
#include "kel3d/dress.h"
#include "kel3d/make_field.h"

#include "algorithms/core/spline_image.h"
#include "api/image.h"
#include "daxo/field_data.h"
#include "kel/project_record.h"
#include "peer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

using V = qor::xyzVec<double>;
using scalar_field = qor::Field<double, V>;
// Nodes along each side; a block has n * n = 1,000,000 of them.
constexpr int n = 1000;

// One block of n x n nodes on z = 0 spanning [-0.8, 0.8], with "on" and "off".
kel3d::grid_t grid() {
    kel3d::grid_t m;
    m.set_nodes_number(0, n * n);
    // k % n is the column and k / n, an integer division, the row. Column 0 lies at -0.8 and
    // column 999 at 1.6 * 999 / 1000 - 0.8 = 0.7984.
    for (int k = 0; k < n * n; ++k)
        m.nodes[0].data[k] = V(1.6 * (k % n) / n - 0.8, 1.6 * (k / n) / n - 0.8, 0);
    m.set_topology(0, new qor::StructMesh(n, n));
    for (const char *name : {"on", "off"}) {
        m.add_double_field()->set_name(name);
        m.allocate_field_block(int(m.fields.size()) - 1, 0);
    }
    // "on" is added first and "off" second, so they are fields 0 and 1; the benchmarks below use
    // these indices directly.
    auto *on = static_cast<scalar_field *>(m.fields[0]);
    auto *off = static_cast<scalar_field *>(m.fields[1]);
    for (int k = 0; k < n * n; ++k) {
        // The values run from 100 to 106 here and from 200 to 204 for "off", so no node is empty
        // or near zero and every one takes the full formula.
        on->blocks[0].data[k] = 100 + k % 7;
        off->blocks[0].data[k] = 200 + k % 5;
    }
    // make_field fills visible blocks only. The field data is global, so families left from
    // elsewhere are dropped and the base family is marked as shown.
    qor::get_field_data().families.clear();
    qor::get_field_data().families[qor::base_family_name()].shown = true;
    return m;
}

void make_field_p(benchmark::State &state) {
    kel3d::grid_t m = grid();
    qor::paintFeatures paint;
    kel3d::make_field_plan p;
    p.sens_on = 0;
    p.sens_off = 1;
    p.use_sens_off = true;
    p.paint = &paint;
    // F keeps its default of 1. For node 0, x = 200 / 100 = 2 and the result is (3 * 4 + 1e5 * 2 +
    // 0.1 - 1e5) / 0.5e5, about 2.00024.
    p.A = 0.1, p.B = 1e5, p.C = 3;
    p.q = 0.5e5;
    p.P_static = 1e5;
    p.kind = kel3d::result_kind::cp;
    const int result = kel3d::result_field(m, "Cp");
    std::vector<double> out(size_t(n) * n);
    const double *on = static_cast<scalar_field *>(m.fields[0])->blocks[0].data;
    const double *off = static_cast<scalar_field *>(m.fields[1])->blocks[0].data;
    bench::run_with_peer(
        state, [&] { kel3d::make_field(m, result, p); },
        [&] {
            for (int i = 0; i < n * n; ++i) {
                // An "off" node without a value counts as 1, the plan's default for sens_off,
                // while an "on" node without a value or near zero leaves the result empty.
                const double J = off[i] > -1e10 ? off[i] : 1;
                const double K = on[i];
                if (K <= -1e10 || std::fabs(K) <= 1e-10) {
                    out[size_t(i)] = -1e10;
                    continue;
                }
                const double x = p.F * (J / K);
                const double v = ((p.C * x * x + p.B * x + p.A) - p.P_static) / p.q;
                out[size_t(i)] = std::isfinite(v) ? v : -1e10;
            }
            // Keeps the compiler from dropping the loop, whose results are read nowhere else.
            benchmark::DoNotOptimize(out.data());
        });
}

void dress_realize(benchmark::State &state) {
    qor::field_data<double> data;
    data.master = grid();
    qor::imagesList list(true);
    qor::image *img = list.add(new qor::image(1024, 768), false);
    img->data().name = "photo";
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            img->data().row(y)[x] = float(std::sin(0.01 * x) + 0.002 * y);
    data.view.matrix[14] = -10;
    data.view.z_far = 20;
    data.view.y_angle_of_view = 2 * std::atan(0.1) * 180 / 3.141592653589793;
    qor::cameraFeatures camera;
    // This is the plug-in's one shared record. It is pointed at locals of this function, so it has
    // to be cleared before they go out of scope.
    kel3d::dress_options &record = kel3d::dress_record();
    record = {false, false, &list, &data, &camera};
    std::vector<double> out(size_t(n) * n);
    bench::run_with_peer(
        state,
        [&] {
            data.resected_image = img;
            record.dress_field(true);
        },
        [&] {
            spline_image spline;
            spline.assign(img->data(), 2);
            // Has to come before the next line, which reads the model-view from the view's record.
            data.view.apply_model_view();
            const double *M = data.view.record.model_view.data();
            // Pixels per unit on the far plane: half the view angle has tangent 0.1, so at
            // distance 20 the view is 0.1 * 2 * 20 = 4 units high and k = 768 / 4 = 192. A point
            // at x = -1.6 there lands on px = -1.6 * 192 + 512 = 204.8.
            const double k = 768 / (0.1 * 2 * 20);
            const V *nodes = data.master.nodes[0].data;
            for (int i = 0; i < n * n; ++i) {
                V point;
                // Set first, so that a node that fails to project or falls outside the image stays
                // without a value.
                out[size_t(i)] = -1e10;
                if (!kel3d::project_with(M, 20, nodes[i], V(0, 0, 1), false, point))
                    continue;
                const double px = point.x * k + 512, py = point.y * k + 384;
                // The bounds are open and reach less than one pixel beyond the first row and
                // column, so px = -0.5 is still interpolated.
                if (px > -1 && px < 1024 && py > -1 && py < 768)
                    out[size_t(i)] = float(spline.interpolated_value(px, py));
            }
            benchmark::DoNotOptimize(out.data());
        });
    // Drops the pointers to the list, data and camera, which are destroyed on return.
    record = {};
}

BENCHMARK(make_field_p)->Unit(benchmark::kMillisecond);
BENCHMARK(dress_realize)->Unit(benchmark::kMillisecond);

} // namespace
