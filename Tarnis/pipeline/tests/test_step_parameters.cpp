// The step parameters between the dialogs' remembered settings and the project.
#include "tarnis/pipeline/step_parameters.h"

#include "api/settings.h"
#include "kel/kel_globals.h"
#include "kel/project_file.h"
#include "pipeline_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <variant>

namespace {

using record_member = std::variant<bool qor::kelStr::*, int qor::kelStr::*, float qor::kelStr::*,
                                   double qor::kelStr::*>;

// Maps each parameter's name to a pointer to its field in the record. KEL_PARAMETERS calls MEMBER
// once per parameter: the stringized name becomes the key and the field's own type picks the
// variant's alternative, so a parameter of a type outside these four does not compile. The listed
// default value is ignored here.
const std::map<std::string, record_member> &record_members() {
    static const std::map<std::string, record_member> m = {
#define MEMBER(type, name, value) {#name, &qor::kelStr::name},
        KEL_PARAMETERS(MEMBER)
#undef MEMBER
    };
    return m;
}

// Reads one field by name and widens it to double, so one comparison serves all four types. A bool
// gives 0 or 1 and an int stays exact, but a float keeps its rounding, so the expected value must
// be rounded to float too. An unknown key makes at() throw.
double record_value(const qor::kelStr &k, const std::string &key) {
    return std::visit([&](auto m) { return double(k.*m); }, record_members().at(key));
}

// How the dialog keeps the value: a check box ('b', an int that the record
// holds as bool), an int, a float or a double; '-' where no setting exists.
struct key_case {
    const char *key;
    const char *section;
    // Null exactly in the rows of type '-'. The loops test this pointer before they touch the
    // settings, because such a row has nothing to store or read back.
    const char *setting;
    char type;
    double value; // stored in the settings, all unlike the defaults
};

// Several boxes hold a nonzero value other than 1, such as 5 for bcon_Revise, to show that passing
// through the bool record turns them into 1. The m_diameter settings that several sections share
// hold different numbers (19, 21, 23, 25), so a value taken from the wrong section is noticed.
const key_case key_cases[] = {
    {"bcon_Dark", "ConvertBin_01", "m_CB01_Dark", 'b', 1},
    {"bcon_Flat", "ConvertBin_01", "m_CB01_Flat", 'b', 2},
    {"bcon_Automarq", "ConvertBin_01", "m_CB01_Automarq", 'b', 1},
    {"bcon_Revise", "ConvertBin_01", "m_CB01_Revise", 'b', 5},
    {"bcon_FillUpMark", "ConvertBin_01", "m_CB01_FillUpMark", 'b', 1},
    {"bcon_Filter", "ConvertBin_01", "m_CB01_Filter", 'b', 1},
    {"bcon_BackGround", "ConvertBin_01", "m_CB01_BackGround", 'b', 1},
    {"bcon_Distortion", "ConvertBin_01", "m_CB01_Distortion", 'b', 1},
    {"bcon_Resection", "ConvertBin_01", "m_CB01_Resection", 'b', 1},
    {"bcon_Alignment", "ConvertBin_01", "m_CB01_Alignment", 'b', 1},
    {"bcon_Convert", "ConvertBin_01", "m_CB01_Convert", 'b', 1},
    {"bcon_FGThin", "ConvertBin_01", "m_CB01_FGThin", 'b', 1},
    {"bcon_FinalFilter", "ConvertBin_01", "m_CB01_FinalFilter", 'b', 1},
    {"bcon_Corr", "ConvertBin_01", "m_CB01_Corr", 'b', 1},
    {"bcon_Resim", "ConvertBin_01", "m_CB01_Resim", 'b', 1},
    {"bcon_ModMark", "ConvertBin_01", "m_CB01_ModMark", 'b', 1},
    {"am_posneg", "Automarsc", "pos_neg", 'i', 7},
    {"am_bmr", "Automarsc", "m_bmr", 'f', 4.5},
    {"am_fixed", "Automarsc", "m_fixed", 'b', 1},
    {"am_entropy", "Automarsc", "m_entropy", 'f', 0.375},
    {"am_relative", "Automarsc", "m_relative", 'f', 0.625},
    {"am_rel", "Automarsc", "rel", 'i', 3},
    {"am_renumeration", "Automarsc", "m_renumeration", 'b', 1},
    {"am_box", "Automarsc", "m_box", 'i', 13},
    {"am_errors", "Automarsc", "m_errors", 'b', 1},
    {"rev_BiggestRadius", "RevMarkers", "m_BiggestRadius", 'd', 7.125},
    {"rev_iposneg", "RevMarkers", "iposneg", 'i', 4},
    {"num_box", "CSNumerate", "m_box", 'i', 17},
    {"num_fix", "CSNumerate", "m_fix", 'i', 2},
    {"fum_diameter", "FillMark", "m_diameter", 'i', 19},
    {"g_diameter", "Gauss", "m_diameter", 'i', 21},
    {"g_iter", "Gauss", "m_iter", 'i', 6},
    {"gbs_diameter", "GaussBS", "m_diameter", 'i', 23},
    {"gbs_iter", "GaussBS", "m_iter", 'i', 8},
    {"gfbs_diameter", "GaussFBS", "m_diameter", 'i', 25},
    {"gfbs_iter", "GaussFBS", "m_iter", 'i', 9},
    {"bg_compensate", "BG_Dlg", "m_check_compensate", 'b', 1},
    {"bg_select", "BG_Dlg", "m_check_select", 'b', 3},
    {"bg_average", "BG_Dlg", "m_1_average", 'f', 12.5},
    {"bg_relative", "BG_Dlg", "m_1_relative", 'f', 0.75},
    {"bg_threshold", "BG_Dlg", "m_1_threshold", 'f', -3.25},
    {"bg_side", "BG_Dlg", "m_2_2side", 'i', 31},
    {"bg_indent", "BG_Dlg", "m_2_4side_indent", 'i', 32},
    {"bg_value", "BG_Dlg", "m_2_value", 'f', 2.5},
    {"bg_width", "BG_Dlg", "m_2_4side_width", 'i', 33},
    {"bg_r1", "BG_Dlg", "r1", 'i', 4},
    {"bg_r2", "BG_Dlg", "r2", 'i', 6},
    {"bg_keym", "BG_Dlg", nullptr, '-', 0},
    {"bg_keyb", "BG_Dlg", nullptr, '-', 0},
    {"resect_type", "CResect", "Resect Type", 'i', 2},
    {"resect_opt", "CResect", "m_opt", 'b', 7},
    {"resect_err", "CResect", "m_err", 'b', 1},
    {"resect_fix", "CResect", "m_fix", 'i', 3},
    {"resect_mall", "CResect", "m_mall", 'b', 1},
    {"resect_win", "CResect", "m_win", 'i', 41},
    {"resect_pow", "CResect", "m_pow", 'i', 6},
    {"al_nsquare", "Alignment", "m_nsquare", 'i', 43},
    {"al_pnumber", "Alignment", "pnumber", 'i', 6},
    {"al_rtype", "Alignment", "rtype", 'i', 2},
    {"al_nfixnum", "Alignment", "nfixnumber", 'i', 3},
    {"al_immediate", "Alignment", "m_immediate", 'b', 4},
    {"al_notrans", "Alignment", "m_no_trans", 'b', 1},
    {"al_fenwa", "Alignment", "m_Fenwa", 'b', 1},
    {"al_macro", "Alignment", "m_macro", 'b', 1},
    {"al_micro", "Alignment", "m_micro", 'b', 1},
    {"al_fixed", "Alignment", "m_fixed", 'b', 1},
    {"al_fcell", "Alignment", "m_Fenwa_cellSize", 'i', 47},
    {"al_fiter", "Alignment", "m_Fenwa_Iterations", 'i', 5},
    {"al_fstep", "Alignment", "m_Fenwa_stepSize", 'i', 12},
    {"al_info", "Alignment", "m_info", 'b', 9},
    {"al_keyb", "Alignment", "m_keyb", 'b', 1},
    {"cc_ii", "CreateCards", "m_ii", 'i', 2},
    {"cc_p", "CreateCards", "m_p", 'i', 3},
    {"cc_pp", "CreateCards", "m_pp", 'i', 4},
    {"cc_cp", "CreateCards", "m_cp", 'i', 5},
    {"cc_t", "CreateCards", "m_t", 'i', 6},
    {"cc_bii", "CreateCards", nullptr, '-', 0},
    {"cc_bp", "CreateCards", nullptr, '-', 0},
    {"cc_bpp", "CreateCards", nullptr, '-', 0},
    {"cc_bcp", "CreateCards", nullptr, '-', 0},
    {"cc_bt", "CreateCards", nullptr, '-', 0},
    {"thin_depth", "Thinning", "m_depth", 'i', 14},
    {"pcor_diameter", "PPStart", "m_diameter", 'f', 9.5},
    {"pcor_regime", "PPStart", "m_regime", 'b', 1},
    {"pcor_order", "PPStart", "m_order", 'i', 2},
};

// Picks the writer by the row's type. Check boxes go through the int writer, which lets a box hold
// 2 or 5. The row must have a setting name, which store_all checks before it calls this.
void store(const key_case &c, double value) {
    if (c.type == 'f')
        write_float_setting(c.section, c.setting, float(value));
    else if (c.type == 'd')
        write_double_setting(c.section, c.setting, value);
    else
        write_int_setting(c.section, c.setting, int(value));
}

// Reads a setting back through the reader that matches store. The fallback of -999 is no row's
// value, so a setting that is missing fails the comparison instead of passing by chance.
double remembered(const key_case &c) {
    if (c.type == 'f')
        return read_float_setting(c.section, c.setting, -999.0f);
    if (c.type == 'd')
        return read_double_setting(c.section, c.setting, -999.0);
    return read_int_setting(c.section, c.setting, -999);
}

class Tarnis_StepParameters : public tarnis_test::pipeline_test {
  protected:
    std::string project = home / "run12.kel";

    // Leaves a project file with a head and no parameters, and points the global record at it. The
    // base SetUp runs first, and the temporary stream closes at the end of its statement, so the
    // file is complete before anything reads it.
    void SetUp() override {
        pipeline_test::SetUp();
        std::ofstream(project) << "[head]\nversion=2.51\n";
        get_kel().file = project;
        get_kel().version = "2.51";
    }
    // Writes every row that has a setting. The offset gives a second set that differs from the
    // first: with 100, g_diameter becomes 121 instead of 21, and a box of 1 becomes 101, which is
    // still a checked box but no longer equal to 1.
    void store_all(double offset = 0) {
        for (const key_case &c : key_cases)
            if (c.setting)
                store(c, c.value + offset);
    }
};

// The map's keys are unique, so equal counts plus a hit for each row tie the table to the record's
// parameters. A parameter added to KEL_PARAMETERS needs a new row here and both counts raised.
TEST_F(Tarnis_StepParameters, table_covers_every_project_key) {
    EXPECT_EQ(std::size(key_cases), 85u);
    EXPECT_EQ(record_members().size(), 85u);
    for (const key_case &c : key_cases)
        EXPECT_EQ(record_members().count(c.key), 1u) << c.key;
}

// Dialogs -> record -> project file -> record -> dialogs, every key.
TEST_F(Tarnis_StepParameters, round_trip_through_the_project) {
    store_all();
    qor::kelStr &k = get_kel();
    // These fields have no setting to come from, so they are put into the record by hand before
    // the save.
    k.bg_keym = 17;
    k.bg_keyb = -4;
    k.cc_bii = k.cc_bp = k.cc_bpp = k.cc_bcp = k.cc_bt = true;

    registry_to_project_file();

    qor::kelStr read;
    qor::read_kel_strings(project, read);
    // The same checks run on the global record, which the save filled from the settings, and on a
    // fresh record read from the file, so a failure in either half shows.
    for (const qor::kelStr *r : {&std::as_const(get_kel()), &std::as_const(read)})
        for (const key_case &c : key_cases) {
            SCOPED_TRACE(c.key);
            const double v = record_value(*r, c.key);
            if (c.type == 'b') {
                // Whatever nonzero number the box had in the settings, the record holds true: the
                // 5 of bcon_Revise reads as 1.
                EXPECT_EQ(v, 1.0);
            } else if (c.type == 'f') {
                EXPECT_EQ(v, double(float(c.value)));
            } else if (c.setting) {
                EXPECT_EQ(v, c.value);
            }
        }
    EXPECT_EQ(read.bg_keym, 17); // the record's own values (mended)
    EXPECT_EQ(read.bg_keyb, -4);
    // Set to true before the save, yet expected false from the file, unlike bg_keym and bg_keyb,
    // which must survive.
    for (bool box : {read.cc_bii, read.cc_bp, read.cc_bpp, read.cc_bcp, read.cc_bt})
        EXPECT_FALSE(box);

    // Other remembered values, and a record that forgot them: the file wins.
    store_all(100);
    // Resetting the data also clears the project's path, so it has to be set again before the call
    // that reads the file.
    get_kel_data() = qor::kelData();
    get_kel().file = project;
    project_params_to_registry();
    for (const key_case &c : key_cases) {
        if (!c.setting)
            continue;
        SCOPED_TRACE(c.key);
        // The settings held the values plus 100 until now, so a match proves that the file's value
        // was written over them. Boxes come back as exactly 1, not as the number first stored.
        EXPECT_EQ(remembered(c), c.type == 'b' ? 1.0 : c.type == 'f' ? float(c.value) : c.value);
    }
    EXPECT_EQ(get_kel().bg_keym, 17);
    EXPECT_EQ(get_kel().bg_keyb, -4);
}

// Runs the two calls in the order used on opening a project: a key in the file replaces the
// remembered value, and a key that is absent leaves it alone.
TEST_F(Tarnis_StepParameters, opening_sequence) {
    struct open_case {
        const char *name;
        const char *parameters;   // the project file's section, "" for none
        int stored_dark;          // remembered before
        int diameter, iter, dark; // remembered afterwards
    };
    // In the second case the file gives g_diameter=7 but no g_iter, so 21 turns into 7 while 6
    // stays. In the first case the box stored as 3 comes back as 1 although the file has no key
    // for it, because it passes through a bool.
    const open_case cases[] = {
        {"no_section", "", 3, 21, 6, 1},
        {"key_wins_absent_keeps", "[Parameters]\ng_diameter=7\nbcon_Dark=0\n", 3, 7, 6, 0},
        {"key_sets_the_dark_box", "[Parameters]\nbcon_Dark=1\n", 0, 21, 6, 1},
    };
    for (const open_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes some settings, so all are stored anew. The box is written afterwards,
        // since store_all would overwrite it with 1.
        store_all();
        write_int_setting("ConvertBin_01", "m_CB01_Dark", c.stored_dark);
        std::ofstream(project) << "[head]\nversion=2.51\n" << c.parameters;
        get_kel_data() = qor::kelData();
        get_kel().file = project;

        // The record was just reset, so the remembered values must be loaded into it before the
        // second call writes the settings back. Otherwise a key absent from the file would have
        // only the record's default to offer.
        registry_to_project_params();
        project_params_to_registry();

        EXPECT_EQ(read_int_setting("Gauss", "m_diameter", -1), c.diameter);
        EXPECT_EQ(read_int_setting("Gauss", "m_iter", -1), c.iter);
        EXPECT_EQ(read_int_setting("ConvertBin_01", "m_CB01_Dark", -1), c.dark);
        // Every other remembered value stays as it was.
        for (const key_case &k : key_cases)
            if (k.setting && k.type != 'b' && std::string(k.section) != "Gauss") {
                // Boxes are left out because a stored 5 returns as 1, and the Gauss section
                // because its two values were compared above.
                SCOPED_TRACE(k.key);
                EXPECT_EQ(remembered(k), k.type == 'f' ? float(k.value) : k.value);
            }
    }
}

} // namespace
