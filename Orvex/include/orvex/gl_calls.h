#pragma once

// The GL calls of the display lists and node marks behind one table, so that a
// test can record what is compiled without a context. The program uses GL's.
#include <GL/gl.h>

// A node as the lists take it: GL keeps single precision, so nothing is lost.
struct gl_node {
    float colour[3];
    float normal[3];
    float position[3];
};

class gl_calls {
public:
    virtual ~gl_calls() = default;
    virtual void new_list(GLuint list) = 0; // GL_COMPILE
    virtual void end_list() = 0;
    virtual void delete_lists(GLuint first, GLsizei count) = 0;
    virtual void call_list(GLuint list) = 0;
    virtual void enable(GLenum cap) = 0;
    virtual void disable(GLenum cap) = 0;
    virtual void begin(GLenum mode) = 0;
    virtual void end() = 0;
    virtual void normal(double x, double y, double z) = 0;
    virtual void colour(double r, double g, double b) = 0;
    virtual void colour(double r, double g, double b, double a) = 0;
    virtual void specular(const float rgba[4]) = 0; // both faces
    virtual void vertex(double x, double y, double z) = 0;
    // One primitive of the nodes the indices pick; a list being compiled
    // copies them.
    virtual void draw_elements(GLenum mode, const gl_node* nodes, const GLuint* indices,
                               GLsizei count) = 0;
    virtual void point_size(float size) = 0;
    virtual void line_width(float width) = 0;
    virtual void polygon_mode(GLenum face, GLenum mode) = 0;
};

// The calls in use: GL's own unless a test put its recorder in.
gl_calls& gl();
// Null puts GL's own back.
void set_gl_calls(gl_calls* calls);
