#pragma once

// The field viewer's OpenGL view: every frame is drawn in one order of steps
// that the view overrides.
#include "ui/gl.h"

class OpenGLView : public ui::gl_view {
public:
    OpenGLView();
    ~OpenGLView() override;

    // Clear, PrepareFrame, DrawBackdrop and RenderScene each between a matrix
    // push and pop, finish, the swap unless printing, FinishFrame.
    void on_draw(ui::dc& dc) override;

    virtual bool PrepareFrame() { return true; }
    virtual void DrawBackdrop() {}
    virtual bool RenderScene() { return true; }
    virtual void FinishFrame() {}
};
