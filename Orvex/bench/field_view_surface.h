#pragma once

// The field view of the benchmarks: a headless frame, document and view over a
// 708 x 708 surface (about a million triangles) with "Cp", as a structured
// block or as a triangle block, and the timing of one call against a budget.
#include "orvex/orvex_doc.h"
#include "orvex/orvex_view.h"

#include "api/field.h"
#include "api/topology.h"
#include "ui/dc.h"
#include "ui/frame.h"
#include "ui/framework.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace bench_orvex {

using V = qor::xyzVec<double>;
constexpr int side = 708;

// A headless frame with the document and the view over the surface.
struct shown_field {
    ui::frame_window frame;
    OrvexDoc doc;
    OrvexView view;

    explicit shown_field(bool triangles) {
        // Nothing of the user's settings is read or written.
        setenv("VARNOK_HOME", "/tmp", 0);
        ui::start(ui::backend_kind::headless);
        frame.load_frame();
        view.create(frame, &doc);
        view.place({0, 0, 800, 600});
        auto &m = doc.master;
        m.set_nodes_number(0, side * side);
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i)
                m.nodes[0].data[i + j * side] = V(i, j, 0.001 * ((i * 7 + j * 3) % 100));
        if (triangles) {
            auto *cells = new qor::UnstructMeshElement<3>(2 * (side - 1) * (side - 1), -1);
            int e = 0;
            for (int j = 0; j + 1 < side; ++j)
                for (int i = 0; i + 1 < side; ++i) {
                    const int a = i + j * side;
                    cells->elements[size_t(e++)] = {a, a + 1, a + side};
                    cells->elements[size_t(e++)] = {a + 1, a + side + 1, a + side};
                }
            m.set_topology(0, cells);
        } else {
            m.set_topology(0, new qor::StructMesh(side, side));
        }
        m.add_double_field()->set_name("Cp");
        m.allocate_field_block(0, 0);
        auto *cp = static_cast<qor::Field<double, V> *>(m.fields[0]);
        for (int i = 0; i < side * side; ++i)
            cp->value_at(0, i) = (i % 1000) * 0.001;
        doc.field_draw.reset();
        doc.field_draw.active_function = "Cp";
        view.make_current();
        doc.UpdateField(true, false);
        static bool told = false;
        if (!told)
            std::fprintf(stderr, "GL_RENDERER %s, GL_VERSION %s\n", glGetString(GL_RENDERER),
                         glGetString(GL_VERSION));
        told = true;
    }
    ~shown_field() {
        view.destroy_window();
        frame.destroy_window();
        ui::stop();
    }
    void redraw() {
        ui::dc d(ui::dc::kind::screen);
        view.on_draw(d);
    }
};

template <class F> double seconds_of(F f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The mean seconds of f in the loop; "budget" is that over the budget.
template <class F> double timed(benchmark::State &state, double budget, F f) {
    double total = 0;
    long n = 0;
    for (auto _ : state) {
        total += seconds_of(f);
        ++n;
    }
    if (n > 0)
        state.counters["budget"] = total / double(n) / budget;
    return n > 0 ? total / double(n) : 0;
}

} // namespace bench_orvex
