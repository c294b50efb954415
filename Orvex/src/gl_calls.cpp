/*
 * Routes OpenGL calls through a replaceable object. Callers go through gl(), which returns
 * whatever set_gl_calls last installed; until then that is a default object forwarding to the
 * OpenGL library. The pointer is shared by the whole program and owns nothing, so a replacement
 * has to outlive its use.
 */
#include "orvex/gl_calls.h"

namespace {

class real_gl final : public gl_calls {
public:
    void new_list(GLuint list) override { glNewList(list, GL_COMPILE); }
    void end_list() override { glEndList(); }
    // Zero and negative counts stop here, as glDeleteLists would raise GL_INVALID_VALUE for a
    // negative one.
    void delete_lists(GLuint first, GLsizei count) override {
        if (count > 0)
            glDeleteLists(first, count);
    }
    void call_list(GLuint list) override { glCallList(list); }
    void enable(GLenum cap) override { glEnable(cap); }
    void disable(GLenum cap) override { glDisable(cap); }
    void begin(GLenum mode) override { glBegin(mode); }
    void end() override { glEnd(); }
    void normal(double x, double y, double z) override { glNormal3d(x, y, z); }
    void colour(double r, double g, double b) override { glColor3d(r, g, b); }
    void colour(double r, double g, double b, double a) override { glColor4d(r, g, b, a); }
    void specular(const float rgba[4]) override {
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, rgba);
    }
    void vertex(double x, double y, double z) override { glVertex3d(x, y, z); }
    // A list compiles vertices given one by one faster than it fetches array
    // elements, and stores the same.
    void draw_elements(GLenum mode, const gl_node* nodes, const GLuint* indices,
                       GLsizei count) override {
        glBegin(mode);
        for (GLsizei k = 0; k < count; ++k) {
            const gl_node& n = nodes[indices[k]];
            // Colour and normal go before the position, because glVertex fixes the vertex with
            // whatever colour and normal are current.
            glColor3fv(n.colour);
            glNormal3fv(n.normal);
            glVertex3fv(n.position);
        }
        glEnd();
    }
    void point_size(float size) override { glPointSize(size); }
    void line_width(float width) override { glLineWidth(width); }
    void polygon_mode(GLenum face, GLenum mode) override { glPolygonMode(face, mode); }
};

real_gl real;
gl_calls* installed = &real;

} // namespace

gl_calls& gl() { return *installed; }

// Null brings the default object back, so gl() has an object to dereference.
void set_gl_calls(gl_calls* calls) { installed = calls ? calls : &real; }
