#include "orvex/opengl_view.h"

#include "ui/dc.h"

#include <GL/gl.h>

OpenGLView::OpenGLView() = default;

OpenGLView::~OpenGLView() = default;

void OpenGLView::on_draw(ui::dc& dc) {
    if (!make_current())
        return;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    PrepareFrame();
    glPushMatrix();
    DrawBackdrop();
    glPopMatrix();
    glPushMatrix();
    RenderScene();
    glPopMatrix();
    glFinish();
    if (!dc.is_printing())
        swap_buffers();
    FinishFrame();
}
