#pragma once

// The GL tests' picture: a triangle of the given colour on blue, a GL view that
// draws it red, and its pixels read back from a DIB.
#include "ui/dc.h"
#include "ui/dib.h"
#include "ui/gl.h"
#include "ui/types.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cstdint>

namespace sample {

inline void draw_triangle(float r, float g, float b) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(r, g, b);
    glBegin(GL_TRIANGLES);
    glVertex2f(-0.6f, -0.6f);
    glVertex2f(0.6f, -0.6f);
    glVertex2f(0.0f, 0.7f);
    glEnd();
}

// Pixel (x, y) from the bottom of a 24-bit DIB read as BGR.
inline ui::colorref at(const ui::dib &d, int x, int y) {
    const std::uint8_t *p = d.row(y) + 3 * x;
    return ui::rgb(p[2], p[1], p[0]);
}

class triangle_view : public ui::gl_view {
  public:
    int draws = 0;
    void on_draw(ui::dc &dc) override {
        ++draws;
        glViewport(0, 0, client_size().cx, client_size().cy);
        draw_triangle(1, 0, 0);
        if (!dc.is_printing())
            swap_buffers();
    }
};

} // namespace sample
