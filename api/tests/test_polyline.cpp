/*
 * Tests polylines built from points on the x axis, where each function value is ten times x, so a
 * value that lost its point is easy to see. The helpers build such curves and reduce results back
 * to lists of x. The tests cover lookups with their out-of-range answers, and the operations that
 * change a curve, which must keep points, normals, parameters and function values in step.
 */
#include "api/polyline.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using V = qor::xyzVec<double>;
using qor::FieldPolyline;
using qor::Polyline;

// Points (x, 0, 0) for each x, parameter x, and function "f" = 10 x.
FieldPolyline along_x(std::vector<double> xs, std::vector<std::string> names = {"f"}) {
    Polyline g;
    // One list per name, each filled with the same values, so the lists pass the constructor's
    // length check.
    std::vector<std::vector<double>> values(names.size());
    for (double x : xs) {
        g.push_back(V(x, 0, 0), x);
        for (auto& list : values)
            list.push_back(10 * x);
    }
    return FieldPolyline(g, names, values);
}

// As along_x; without points the names stay, with an empty value list.
FieldPolyline named(const std::vector<double>& xs) {
    if (!xs.empty())
        return along_x(xs);
    // The names are set by hand because the constructor drops them when there are no points.
    FieldPolyline p;
    p.names = {"f"};
    p.values = {{}};
    return p;
}

std::vector<double> xs_of(const Polyline& p) {
    std::vector<double> out;
    for (const V& v : p.points)
        out.push_back(v.x);
    return out;
}

TEST(Api_Polyline, value_by_name_and_by_index) {
    const FieldPolyline p = along_x({1, 2, 3});
    EXPECT_EQ(p.value("f", 1), 20);
    // An index outside the curve gives -5e13 for a known function, but -1e12 when the lookup falls
    // back to the curve parameter.
    EXPECT_EQ(p.value("f", 3), -5e13);
    EXPECT_EQ(p.value("f", -1), -5e13);
    EXPECT_EQ(p.value("g", 2), 3); // no such function: the curve parameter
    EXPECT_EQ(p.value("g", -1), -1e12);
    EXPECT_EQ(p.value("g", 3), -1e12);
    EXPECT_EQ(p.function_index("f"), 0);
    EXPECT_EQ(p.function_index("F"), -1);

    EXPECT_EQ(p.value(0, 2), 30);
    EXPECT_EQ(p.value(1, 0), -5e13); // not below the name count
    EXPECT_EQ(p.value(0, 3), -5e13);
    // A negative function index means the curve parameter, here 1 for the first point.
    EXPECT_EQ(p.value(-1, 0), 1);
    EXPECT_EQ(p.value(-3, 3), -1e12);

    EXPECT_EQ(p.point(2), V(3, 0, 0));
    // Out of range gives a zero vector, which cannot be told from a point at the origin.
    EXPECT_EQ(p.point(3), V(0, 0, 0));
    EXPECT_EQ(p.normal(0), V(0, 0, 0)); // no normals

    EXPECT_EQ(qor::polyline_point_distance(p, 0, along_x({5}), 0), 4);
    // A bad index on either curve gives -1e10; a real distance is not negative.
    EXPECT_EQ(qor::polyline_point_distance(p, 3, p, 0), -1e10);
    EXPECT_EQ(qor::polyline_point_distance(p, 0, p, -1), -1e10);
}

TEST(Api_Polyline, normals_come_in_with_the_first_one_given) {
    Polyline p;
    p.push_back(V(0, 0, 0), 0);
    p.push_back(V(1, 0, 0), 1);
    EXPECT_EQ(p.has_normals, 0);
    EXPECT_TRUE(p.normals.empty());
    // The first normal brings the list into being, and the two earlier points get zero normals so
    // that indices still match.
    p.push_back(V(2, 0, 0), V(0, 0, 1), 2);
    EXPECT_EQ(p.has_normals, 1);
    EXPECT_EQ(p.normals, (std::vector<V>{V(), V(), V(0, 0, 1)}));
    p.push_back(V(3, 0, 0), 3);
    EXPECT_EQ(p.normals.back(), V(0, 0, 0));

    Polyline plain; // appending a polyline with normals gives this one normals
    plain.push_back(V(-1, 0, 0), -1);
    // Copies from index 2 to the end, the points at 2 and 3. The point already present gets a zero
    // normal.
    plain.append(p, 2);
    EXPECT_EQ(plain.has_normals, 1);
    EXPECT_EQ(plain.normals, (std::vector<V>{V(), V(0, 0, 1), V()}));
    EXPECT_EQ(plain.parameters, (std::vector<double>{-1, 2, 3}));
    plain.append(p, 4); // start out of range
    plain.append(p, -1);
    EXPECT_EQ(plain.size(), 3);

    p.clear();
    EXPECT_EQ(p.size(), 0);
    EXPECT_EQ(p.has_normals, 0);
    EXPECT_TRUE(p.normals.empty() && p.parameters.empty());
}

TEST(Api_Polyline, reverse_turns_every_list) {
    Polyline g;
    // Normals and parameters depend on i, so a list left unturned would be noticed.
    for (int i = 0; i < 5; ++i)
        g.push_back(V(i, 0, 0), V(0, i, 0), 10.0 * i);
    FieldPolyline p(g, {"a", "b"}, {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}});
    p.reverse();
    EXPECT_EQ(xs_of(p), (std::vector<double>{4, 3, 2, 1, 0}));
    EXPECT_EQ(p.normals[0], V(0, 4, 0));
    EXPECT_EQ(p.normals[4], V(0, 0, 0));
    EXPECT_EQ(p.parameters, (std::vector<double>{40, 30, 20, 10, 0}));
    EXPECT_EQ(p.values[0], (std::vector<double>{4, 3, 2, 1, 0}));
    EXPECT_EQ(p.values[1], (std::vector<double>{9, 8, 7, 6, 5}));
}

TEST(Api_Polyline, construction_and_append_keep_names_and_values_in_step) {
    Polyline g;
    g.push_back(V(0, 0, 0), 0);
    g.push_back(V(1, 0, 0), 1);
    // geometry is a reference, so g and none have to outlive the cases.
    struct ctor_case {
        const char* what;
        const Polyline& geometry;
        std::vector<std::string> names;
        std::vector<std::vector<double>> values;
        size_t functions;
    };
    const Polyline none;
    // When the lists do not fit, the points are kept and all functions are dropped. Only the
    // number of lists and the length of the first one decide.
    const ctor_case cases[] = {
        {"one list per name", g, {"a", "b"}, {{1, 2}, {3, 4}}, 2},
        {"two names, one list", g, {"a", "b"}, {{1, 2}}, 0},
        {"first list too short", g, {"a"}, {{1}}, 0},
        {"only the first list is compared", g, {"a", "b"}, {{1, 2}, {3}}, 2},
        {"no points", none, {"a"}, {{}}, 0},
        {"no names", g, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FieldPolyline p(c.geometry, c.names, c.values);
        EXPECT_EQ(p.size(), c.geometry.size());
        EXPECT_EQ(p.names.size(), c.functions);
        EXPECT_EQ(p.values.size(), c.functions);
    }
    // A short second list answers the marker, never past its end.
    const FieldPolyline ragged(g, {"a", "b"}, {{1, 2}, {3}});
    EXPECT_EQ(ragged.value("b", 1), -5e13);

    FieldPolyline a = along_x({0, 1});
    a.append(along_x({5, 6}, {"g"}), 0); // other names: nothing
    EXPECT_EQ(a.size(), 2);
    // Starts at index 1, so the point 5 is left out and 6 arrives with its value 60.
    a.append(along_x({5, 6}), 1);
    EXPECT_EQ(xs_of(a), (std::vector<double>{0, 1, 6}));
    EXPECT_EQ(a.values[0], (std::vector<double>{0, 10, 60}));
    a.clear();
    EXPECT_EQ(a.size(), 0);
    EXPECT_TRUE(a.names.empty() && a.values.empty());

    std::vector<FieldPolyline> list = {along_x({1}), along_x({2})};
    qor::destroy_polylines(list);
    EXPECT_TRUE(list.empty());
}

TEST(Api_Polyline, join_at_the_ends_that_meet) {
    struct join_case {
        const char* what;
        std::vector<double> a, b;
        bool skip;
        std::vector<double> joined;
    };
    // B is turned or put in front as needed: {0, 1} and {2, 1} meet at their last points, so B is
    // reversed and, with one 1 skipped, gives 0, 1, 2. The gap of 0.05 lies within the tolerance
    // of 0.1. Skipping also applies when A is empty, so {3, 4} loses its 3. Ends that do not meet
    // give an empty curve.
    const join_case cases[] = {
        {"last to first", {0, 1}, {1, 2}, true, {0, 1, 2}},
        {"last to first, kept twice", {0, 1}, {1, 2}, false, {0, 1, 1, 2}},
        {"last to last", {0, 1}, {2, 1}, true, {0, 1, 2}},
        {"first to last", {1, 2}, {-1, 0, 1}, true, {-1, 0, 1, 2}},
        {"first to first", {1, 2}, {1, 0}, true, {0, 1, 2}},
        {"within the tolerance", {0, 1}, {1.05, 2}, false, {0, 1, 1.05, 2}},
        {"ends apart", {0, 1}, {5, 6}, true, {}},
        {"A empty", {}, {3, 4}, true, {4}},
        {"B empty", {0, 1}, {}, true, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FieldPolyline a = named(c.a), b = named(c.b);
        const FieldPolyline j = a.join(b, 0.1, c.skip);
        EXPECT_EQ(xs_of(j), c.joined);
        std::vector<double> values;
        // Computed with the same product as in along_x, so exact comparison holds even for 1.05.
        for (double x : c.joined)
            values.push_back(10 * x);
        EXPECT_EQ(j.values.empty() ? std::vector<double>() : j.values[0], values);
        EXPECT_EQ(j.names.size(), c.joined.empty() ? 0u : 1u);
    }

    const FieldPolyline a = along_x({0, 1});
    const FieldPolyline other = along_x({1, 2}, {"g"});
    // With different function names nothing is joined, although the ends meet, and the answer is a
    // copy of a.
    const FieldPolyline copy = a.join(other, 0.1, true);
    EXPECT_EQ(xs_of(copy), (std::vector<double>{0, 1}));
    EXPECT_EQ(copy.names, (std::vector<std::string>{"f"}));
}

} // namespace
