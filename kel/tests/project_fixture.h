/*
 * Puts the global project state back around each test and keeps one list of project fields, each a
 * name with an accessor. fill_xml_fields writes through that list and xml_view reads through it,
 * so a text, number or count added there reaches both at once. A test can fill a project, send it
 * through a file and compare the two views as maps. A field left out of the list goes unnoticed by
 * such a comparison.
 */
#pragma once

// The project tests' common ground: a clean project and data set per test, a
// temporary folder that is also the current folder, and a view of every field
// of the project that the XML form carries, for comparing whole projects.
#include "daxo/named_data_set.h"
#include "kel/kel_globals.h"
#include "varnok_test/temp_folder.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace project_fixture {

// These globals outlive a single test, so each one is set explicitly. The project is replaced by a
// default one but still counts as available.
inline void reset_project() {
    get_kel_data() = qor::kelData();
    project_available = true;
    flow_file_version.clear();
    paint_file_version.clear();
}

inline qor::dataSetInterface& project_node() {
    return *qor::qor_db().node("project/", true);
}

class project_test : public ::testing::Test {
protected:
    void SetUp() override {
        reset_project();
        project_node().clear();
        // Relative file names in a test now resolve inside the temporary folder.
        std::filesystem::current_path(dir.path());
    }
    // Clearing again here keeps a test's project from reaching later tests of the same process
    // that do not use this fixture.
    void TearDown() override {
        reset_project();
        project_node().clear();
    }

    // The order of these two members matters. Both are built before SetUp changes the current
    // folder, and keep is destroyed before dir, so the guard finishes while the temporary folder
    // still exists.
    varnok_test::temp_folder dir;
    varnok_test::current_folder_guard keep;
};

// ---- the fields of the XML form ----

using text_at = std::function<std::string&(qor::kelData&)>;
using number_at = std::function<double&(qor::kelData&)>;
using count_at = std::function<int&(qor::kelData&)>;
using flag_at = std::function<bool&(qor::kelData&)>;

// One list per value type, since an accessor returns a typed reference. Names must be unique
// across all four lists: xml_view puts them in one map, where a second entry of the same name
// would replace the first.
struct xml_fields {
    std::vector<std::pair<std::string, text_at>> texts;
    std::vector<std::pair<std::string, number_at>> numbers;
    std::vector<std::pair<std::string, count_at>> counts;
    std::vector<std::pair<std::string, flag_at>> flags;
};

// The list is built on the first call and then shared. An accessor holds no project; it returns a
// reference into the one passed to it, so the same list serves for reading and for writing.
inline const xml_fields& fields() {
    static const xml_fields f = [] {
        xml_fields f;
// The argument serves as both name and member path: KEL_TEXT(flow.p_unit) yields the name
// "flow.p_unit" and an accessor for k.flow.p_unit. The return type must be spelled out, because a
// lambda without it would return a copy instead of a reference to the field.
#define KEL_TEXT(expr)                                                                             \
    f.texts.emplace_back(#expr, [](qor::kelData& k) -> std::string& { return k.expr; })
#define KEL_NUMBER(expr)                                                                           \
    f.numbers.emplace_back(#expr, [](qor::kelData& k) -> double& { return k.expr; })
#define KEL_COUNT(expr) f.counts.emplace_back(#expr, [](qor::kelData& k) -> int& { return k.expr; })
#define KEL_FLAG(expr) f.flags.emplace_back(#expr, [](qor::kelData& k) -> bool& { return k.expr; })
// The group macros substitute their argument before the inner macro makes the name, so refe_files
// gives "refe_files.camera_file". The last entry has no semicolon because the place of use
// supplies it.
#define KEL_CAMERA_FILES(c)                                                                        \
    KEL_TEXT(c.camera_file);                                                                       \
    KEL_TEXT(c.wind_off_dark_file);                                                                \
    KEL_TEXT(c.wind_on_dark_file);                                                                 \
    KEL_TEXT(c.wind_off_file);                                                                     \
    KEL_TEXT(c.wind_on_file);                                                                      \
    KEL_TEXT(c.wind_off_mark_file);                                                                \
    KEL_TEXT(c.wind_on_mark_file)
#define KEL_CAMERA(c)                                                                              \
    KEL_TEXT(c.camera_ID);                                                                         \
    KEL_TEXT(c.camera_name);                                                                       \
    KEL_TEXT(c.default_length_unit);                                                               \
    KEL_TEXT(c.flat_file);                                                                         \
    KEL_NUMBER(c.focus);                                                                           \
    KEL_NUMBER(c.dx);                                                                              \
    KEL_NUMBER(c.dy);                                                                              \
    KEL_NUMBER(c.cx);                                                                              \
    KEL_NUMBER(c.cy);                                                                              \
    KEL_NUMBER(c.a2);                                                                              \
    KEL_NUMBER(c.a4);                                                                              \
    KEL_COUNT(c.ncx);                                                                              \
    KEL_COUNT(c.ncy);                                                                              \
    KEL_COUNT(c.nfx);                                                                              \
    KEL_COUNT(c.nfy)
// The gamma entries cannot use KEL_NUMBER, which would name all nine "paint.gamma[r][c]". Their
// names are built from one-based indices instead: r = 0, c = 2 gives "paint.gamma13". The accessor
// captures r and c by value because it is called long after the loops have ended.
#define KEL_PAINT(p)                                                                               \
    KEL_TEXT(p.default_pressure_unit);                                                             \
    KEL_TEXT(p.default_temperature_unit);                                                          \
    KEL_TEXT(p.list_file);                                                                         \
    KEL_TEXT(p.sens_camera_file);                                                                  \
    KEL_TEXT(p.refe_camera_file);                                                                  \
    KEL_TEXT(p.dark_sens_file);                                                                    \
    KEL_TEXT(p.dark_refe_file);                                                                    \
    for (int r = 0; r < 3; ++r)                                                                    \
        for (int c = 0; c < 3; ++c)                                                                \
            f.numbers.emplace_back(                                                                \
                #p ".gamma" + std::to_string(r + 1) + std::to_string(c + 1),                       \
                [r, c](qor::kelData& k) -> double& { return k.p.gamma[r][c]; });                   \
    KEL_NUMBER(p.normalizing_pressure);                                                            \
    KEL_NUMBER(p.minimal_pressure);                                                                \
    KEL_NUMBER(p.maximal_pressure);                                                                \
    KEL_NUMBER(p.tolerance_pressure);                                                              \
    KEL_NUMBER(p.normalizing_temperature);                                                         \
    KEL_NUMBER(p.minimal_temperature);                                                             \
    KEL_NUMBER(p.maximal_temperature);                                                             \
    KEL_NUMBER(p.tolerance_temperature);                                                           \
    KEL_FLAG(p.test_type)
        // The order of the entries decides which number fill_xml_fields gives to which field. The
        // project's own file name and the ROI files are not listed, so projects that differ only
        // there have equal views.
        KEL_TEXT(version);
        KEL_TEXT(test_id);
        KEL_TEXT(model_id);
        KEL_TEXT(test_point_id);
        KEL_FLAG(single);
        KEL_CAMERA_FILES(refe_files);
        KEL_CAMERA_FILES(sens_files);
        KEL_CAMERA_FILES(T_files);
        KEL_TEXT(paint_file);
        KEL_TEXT(T_paint_file);
        KEL_TEXT(image_mark_file);
        KEL_TEXT(mesh_file);
        KEL_TEXT(mesh_mark_file);
        KEL_TEXT(wind_on_mesh_file);
        KEL_TEXT(wind_on_mesh_mark_file);
        KEL_TEXT(field_3d_file);
        KEL_TEXT(Irefe_Isens_file);
        KEL_TEXT(Pressure_file);
        KEL_TEXT(P_Pstat_file);
        KEL_TEXT(Cp_file);
        KEL_TEXT(Irefe_IT_file);
        KEL_TEXT(T_file);
        KEL_TEXT(Irefe_Isens_mark_file);
        KEL_TEXT(Pressure_mark_file);
        KEL_TEXT(P_Pstat_mark_file);
        KEL_TEXT(Cp_mark_file);
        KEL_TEXT(Irefe_IT_mark_file);
        KEL_TEXT(T_mark_file);
        KEL_TEXT(wind_off_sens_reference_file);
        KEL_CAMERA(refe_cam);
        KEL_CAMERA(sens_cam);
        KEL_CAMERA(T_cam);
        KEL_PAINT(paint);
        KEL_PAINT(T_paint);
        KEL_TEXT(flow.p_unit);
        KEL_TEXT(flow.t_unit);
        KEL_NUMBER(flow.mach);
        KEL_NUMBER(flow.alpha);
        KEL_NUMBER(flow.beta);
        KEL_NUMBER(flow.wind_off_p);
        KEL_NUMBER(flow.static_p);
        KEL_NUMBER(flow.dynamic_p);
        KEL_NUMBER(flow.wind_off_t);
        KEL_NUMBER(flow.wind_on_t);
#undef KEL_TEXT
#undef KEL_NUMBER
#undef KEL_COUNT
#undef KEL_FLAG
#undef KEL_CAMERA_FILES
#undef KEL_CAMERA
#undef KEL_PAINT
        return f;
    }();
    return f;
}

// Every field the XML form carries, as text, by its name.
inline std::map<std::string, std::string> xml_view(const qor::kelData& project) {
    // The accessors need a project they may change, so the view reads from a copy and the caller's
    // stays const.
    qor::kelData k = project;
    std::map<std::string, std::string> out;
    char buffer[40];
    for (const auto& [name, at] : fields().texts)
        out[name] = at(k);
    for (const auto& [name, at] : fields().numbers) {
        // Seventeen significant digits give different doubles different texts, so equal views mean
        // equal numbers; 0.1 becomes 0.10000000000000001. The longest such text has 24 characters
        // and fits the buffer.
        std::snprintf(buffer, sizeof buffer, "%.17g", at(k));
        out[name] = buffer;
    }
    for (const auto& [name, at] : fields().counts)
        out[name] = std::to_string(at(k));
    for (const auto& [name, at] : fields().flags)
        out[name] = at(k) ? "true" : "false";
    return out;
}

// Every field of the XML form set to a value of its own ("x_<name>", distinct
// numbers, flags opposite to their defaults), the T darks different.
inline void fill_xml_fields(qor::kelData& k) {
    // The counter runs on from the numbers into the counts. The 63 numbers get 0.1 to about 6.3,
    // and the 12 counts then get 164 to 175, so two fields swapped on the way show up as a
    // difference.
    int n = 1;
    for (const auto& [name, at] : fields().texts)
        at(k) = "x_" + name;
    for (const auto& [name, at] : fields().numbers)
        at(k) = 0.1 * n++;
    for (const auto& [name, at] : fields().counts)
        at(k) = 100 + n++;
    // The flags are set by hand, since with two values they cannot all be distinct. A flag added
    // to the list needs its own line here, or it keeps the value it had.
    k.single = false;
    k.paint.test_type = k.T_paint.test_type = true;
}

} // namespace project_fixture
