// The field view drawn offscreen: a 708 x 708 structured block (about a
// million triangles) with a field, and the same surface as a triangle block.
// Building the display lists (budget 0.5 s) and a redraw (budget 50 ms), the
// redraw also with the spectrum bar on; "budget" is the time over its budget.
// The lists from vertex arrays beside the plain form (a call per vertex):
// "plain_ms" and "ratio" (plain over arrays); "ours_ms" is the build with GL's
// calls left out. For the rasteriser's own share: the same surface drawn from
// buffer objects with no list, lit, as triangles and as points (its vertices
// alone). The vector nodes thinned through the grid beside the plain pair search.

// The buffer calls of GL 1.5 for the rasteriser's own share.
#define GL_GLEXT_PROTOTYPES
#include "field_view_surface.h"

#include "orvex/field_draw.h"
#include "orvex/gl_calls.h"
#include "orvex/scene_parts.h"

#include "api/field.h"
#include "api/topology.h"
#include "ui/dc.h"
#include "ui/frame.h"
#include "ui/framework.h"

#include <GL/glext.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using bench_orvex::seconds_of;
using bench_orvex::shown_field;
using bench_orvex::side;
using bench_orvex::timed;
using bench_orvex::V;

// Takes every call and does nothing: what the build costs outside GL.
class no_gl final : public gl_calls {
public:
    void new_list(GLuint) override {}
    void end_list() override {}
    void delete_lists(GLuint, GLsizei) override {}
    void call_list(GLuint) override {}
    void enable(GLenum) override {}
    void disable(GLenum) override {}
    void begin(GLenum) override {}
    void end() override {}
    void normal(double, double, double) override {}
    void colour(double, double, double) override {}
    void colour(double, double, double, double) override {}
    void specular(const float*) override {}
    void vertex(double, double, double) override {}
    void draw_elements(GLenum, const gl_node*, const GLuint*, GLsizei) override {}
    void point_size(float) override {}
    void line_width(float) override {}
    void polygon_mode(GLenum, GLenum) override {}
};

void BM_BuildLists(benchmark::State& state) {
    shown_field shown(state.range(0) == 1);
    fieldDraw& fd = shown.doc.field_draw;
    shown.view.make_current();
    fd.plain_lists = true;
    const double plain = seconds_of([&] { fd.rebuild(); });
    fd.plain_lists = false;
    const double arrays = timed(state, 0.5, [&] { fd.rebuild(); });
    no_gl none;
    set_gl_calls(&none);
    const double ours = seconds_of([&] { fd.rebuild(); });
    set_gl_calls(nullptr);
    state.counters["plain_ms"] = plain * 1e3;
    state.counters["ratio"] = arrays > 0 ? plain / arrays : 0;
    state.counters["ours_ms"] = ours * 1e3;
}

void BM_Redraw(benchmark::State& state) {
    shown_field shown(state.range(0) == 1);
    fieldDraw& fd = shown.doc.field_draw;
    const bool bar = state.range(1) == 1;
    double plain = 0;
    if (!bar) {
        fd.plain_lists = true;
        fd.rebuild();
        shown.redraw();
        plain = seconds_of([&] { shown.redraw(); });
        fd.plain_lists = false;
        fd.rebuild();
    }
    view_interaction().spectrum_bar_on = bar;
    shown.redraw();
    const double arrays = timed(state, 0.05, [&] { shown.redraw(); });
    state.counters["bar_rebuilds"] = shown.view.rebuilds_for_bar;
    view_interaction().spectrum_bar_on = false;
    if (!bar) {
        state.counters["plain_ms"] = plain * 1e3;
        state.counters["ratio"] = arrays > 0 ? plain / arrays : 0;
    }
}

void BM_BufferFloor(benchmark::State& state) {
    shown_field shown(false);
    shown.view.make_current();
    const auto& m = shown.doc.master;
    const int n = m.nodes[0].size;
    std::vector<float> vertices;
    vertices.reserve(9 * size_t(n));
    for (int i = 0; i < n; ++i) {
        const V& p = m.nodes[0].data[i];
        const float c = float((i % 1000) * 0.001);
        vertices.insert(vertices.end(),
                        {float(p.x), float(p.y), float(p.z), 0, 0, 1, c, 1 - c, 0.5f});
    }
    std::vector<GLuint> triangles;
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            const GLuint a = GLuint(i + j * side);
            triangles.insert(triangles.end(), {a, a + 1, a + side, a + 1, a + side + 1, a + side});
        }
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * 4), vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(triangles.size() * 4), triangles.data(),
                 GL_STATIC_DRAW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 36, nullptr);
    glNormalPointer(GL_FLOAT, 36, reinterpret_cast<void*>(12));
    glColorPointer(3, GL_FLOAT, 36, reinterpret_cast<void*>(24));
    glViewport(0, 0, 800, 600);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, side * 4.0 / 3, -1, side, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat position[] = {0, 0, 1, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
    const bool points = state.range(0) == 1;
    timed(state, 0.05, [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (points)
            glDrawArrays(GL_POINTS, 0, n);
        else
            glDrawElements(GL_TRIANGLES, GLsizei(triangles.size()), GL_UNSIGNED_INT, nullptr);
        glFinish();
    });
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
}

// A 101 x 99 jittered block with normals up, vectors on, spacing 2 % of the size.
double thin_seconds(void (*thin)(fieldDraw&, double), int rounds) {
    qor::FieldMaster<V> m;
    constexpr int ni = 101, nj = 99;
    m.set_nodes_number(0, ni * nj);
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i)
            m.nodes[0].data[i + j * ni] = V(i + 0.3 * ((i * 13 + j * 7) % 10) / 10.0, j, 0);
    m.add_vector_field()->set_name("$_N");
    m.allocate_field_block(0, 0);
    auto* normals = static_cast<qor::Field<V, V>*>(m.fields[0]);
    for (int i = 0; i < ni * nj; ++i)
        normals->value_at(0, i) = V(0, 0, 1);
    fieldDraw draw(&m);
    draw.half_size = 50;
    draw.vx_function = draw.vy_function = draw.vz_function = "V";
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        thin(draw, 2);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / rounds;
}

void BM_ThinVectors(benchmark::State& state) {
    const double plain = thin_seconds(thin_vector_nodes_plain, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(thin_seconds(thin_vector_nodes, 1));
    state.counters["plain_ms"] = plain * 1e3;
    state.counters["ratio"] = plain / thin_seconds(thin_vector_nodes, 5);
}

} // namespace

BENCHMARK(BM_ThinVectors)->Unit(benchmark::kMillisecond);
// Argument: 0 structured, 1 triangles; the redraw's second: the bar on.
BENCHMARK(BM_BuildLists)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);
// Argument: 0 triangles, 1 points.
BENCHMARK(BM_BufferFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
