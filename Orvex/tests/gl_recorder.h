#pragma once

// A recording stand-in for GL's calls: what a display list would hold, with
// the colour and specular each vertex is given.
#include "orvex/gl_calls.h"

#include <array>
#include <string>
#include <vector>

namespace orvex_test {

struct recorded_vertex {
    std::array<double, 3> colour;   // the last colour set
    std::array<float, 4> specular;  // the last specular set
    std::array<double, 3> position;
    GLenum primitive;               // of the begin it is in
    GLuint list;                    // 0 outside a list
};

class gl_recorder : public gl_calls {
public:
    gl_recorder() { set_gl_calls(this); }
    ~gl_recorder() override { set_gl_calls(nullptr); }

    std::vector<GLuint> lists;                        // new_list, in order
    std::vector<std::pair<GLuint, GLsizei>> deleted;  // delete_lists
    std::vector<std::pair<GLuint, GLuint>> calls;     // call_list: (inside, called)
    std::vector<GLenum> primitives;                   // begin, in order
    std::vector<recorded_vertex> vertices;

    void clear() {
        lists.clear();
        deleted.clear();
        calls.clear();
        primitives.clear();
        vertices.clear();
    }
    // The vertices of one primitive kind.
    std::vector<recorded_vertex> of(GLenum mode) const {
        std::vector<recorded_vertex> out;
        for (const auto& v : vertices)
            if (v.primitive == mode)
                out.push_back(v);
        return out;
    }
    int count(GLenum mode) const {
        int n = 0;
        for (GLenum p : primitives)
            n += p == mode;
        return n;
    }

    void new_list(GLuint list) override {
        lists.push_back(list);
        list_ = list;
    }
    void end_list() override { list_ = 0; }
    void delete_lists(GLuint first, GLsizei n) override { deleted.emplace_back(first, n); }
    void call_list(GLuint list) override { calls.emplace_back(list_, list); }
    void enable(GLenum) override {}
    void disable(GLenum) override {}
    void begin(GLenum mode) override {
        primitives.push_back(mode);
        mode_ = mode;
    }
    void end() override { mode_ = 0; }
    void normal(double, double, double) override {}
    void colour(double r, double g, double b) override { colour_ = {r, g, b}; }
    void colour(double r, double g, double b, double) override { colour_ = {r, g, b}; }
    void specular(const float s[4]) override { specular_ = {s[0], s[1], s[2], s[3]}; }
    void vertex(double x, double y, double z) override {
        vertices.push_back({colour_, specular_, {x, y, z}, mode_, list_});
    }
    // One primitive, its vertices as a begin and end would give them.
    void draw_elements(GLenum mode, const gl_node* nodes, const GLuint* indices,
                       GLsizei count) override {
        begin(mode);
        for (GLsizei k = 0; k < count; ++k) {
            const gl_node& n = nodes[indices[k]];
            colour(n.colour[0], n.colour[1], n.colour[2]);
            vertex(n.position[0], n.position[1], n.position[2]);
        }
        end();
    }
    void point_size(float) override {}
    void line_width(float) override {}
    void polygon_mode(GLenum, GLenum) override {}

private:
    std::array<double, 3> colour_{};
    std::array<float, 4> specular_{0, 0, 0, 1};
    GLenum mode_ = 0;
    GLuint list_ = 0;
};

} // namespace orvex_test
