// The enable tests of the Z Eveveva records over paint mode, images, markers,
// cards and resection data, and the records as the host reaches them.
#include "tarnis/operations/menu_record.h"
#include "tarnis/operations/operation_frame.h"
#include "tarnis/pipeline/pipeline_frame.h"

#include "daxo/plug2dapi.h"
#include "pipeline_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tarnis;
using names = std::vector<const char *>;

class Tarnis_PipelineEnableTests : public tarnis_test::pipeline_test {};

// Markers on both sets and a grid of one block.
void complete_resection_data() {
    // The pointers are assigned without regard to what they held, so this is to be called on a
    // field record that was just reset, as project does.
    qor::field_data<double> &data = qor::get_field_data();
    data.mesh_markers = new qor::markersArray;
    data.mesh_markers->add_xy(1, 2, true, 1);
    data.image_markers = new qor::markersArray;
    data.image_markers->add_xy(3, 4, true, 1);
    data.master.set_nodes_number(0, 3);
}

// The paint mode, the images (those in `marked` with markers) and, when asked,
// complete resection data.
void project(qor::imagesList &list, const char *mode, const names &images, const names &marked,
             bool resection) {
    // The field record outlives a single case, so what an earlier one left has to go first. The
    // resection data must be filled in after the reset, not before it.
    qor::get_field_data().reset();
    if (resection)
        complete_resection_data();
    Pipeline.PaintMode = mode;
    for (const char *name : images) {
        // Names are compared by content, not by pointer. An entry of marked that is not among
        // images adds nothing, so a case may mark all sources while one is absent.
        bool with_markers = false;
        for (const char *m : marked)
            with_markers |= std::string(m) == name;
        tarnis_test::add_images(list, {name}, with_markers ? 2 : 0);
    }
}

const names sources = {wind_off_sens, wind_on_sens, wind_off_refe, wind_on_refe};
const names sens = {wind_off_sens, wind_on_sens};
const names darks = {wind_off_dark_sens, wind_on_dark_sens, wind_off_dark_refe, wind_on_dark_refe};
const names sens_darks = {wind_off_dark_sens, wind_on_dark_sens};
const names flats = {flat_sens, flat_refe};

// The left operand is taken by value, so the groups above stay unchanged in a chain such as
// sources + darks + flats.
names operator+(names a, const names &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Results in the order of `tests` below.
using answers = std::array<int, 8>;
// Entry k here, name k in test_names and answer k of a case belong together. A test added or moved
// must be changed in all three places, and in the column heading over the cases.
const enable_fn tests[] = {source_images_present,       sources_with_markers,
                           dark_images_present,         flat_images_present,
                           single_paint_images_present, wind_off_sens_has_markers,
                           output_cards_present,        output_cards_resectable};
const char *const test_names[] = {"source_images_present",       "sources_with_markers",
                                  "dark_images_present",         "flat_images_present",
                                  "single_paint_images_present", "wind_off_sens_has_markers",
                                  "output_cards_present",        "output_cards_resectable"};

// The table shows these rules: double needs all four sources and takes the markers from
// wind_on_refe; single and Tsingle need only the two sensitive images, and single takes the
// markers from wind_off_sens. T counts as a card only in Tsingle. The flat test and the
// wind_off_sens test disregard the mode; the others are false unless the mode matches exactly, so
// "Double" and "single " match nothing.
struct Case {
    const char *what;
    answers expected;
    const char *mode;
    names images;
    names marked;
    // Gives the case both marker sets and the grid; without them a card can be present but not
    // resectable.
    bool resection;
};

// clang-format off
const Case cases[] = {
    //                                        src mrk drk flt sgl wos crd rsc
    {"double project",                        {1, 1, 1, 1, 0, 1, 1, 1},
     "double", sources + darks + flats + names{"Cp"}, sources, true},
    {"double, wind_on_refe unmarked",         {1, 0, 0, 0, 0, 1, 0, 0},
     "double", sources, {wind_off_sens, wind_on_sens, wind_off_refe}, false},
    {"double follows wind_on_refe",           {1, 1, 0, 0, 0, 0, 0, 0},
     "double", sources, {wind_on_refe}, false},
    {"double, a source absent",               {0, 0, 0, 0, 0, 1, 0, 0},
     "double", {wind_off_sens, wind_on_sens, wind_on_refe}, sources, false},
    {"double, sensitive darks only",          {1, 0, 0, 0, 0, 0, 0, 0},
     "double", sources + sens_darks, {}, false},
    {"double, T card alone",                  {1, 0, 0, 0, 0, 0, 0, 0},
     "double", sources + names{"T"}, {}, true},
    {"single follows wind_off_sens",          {1, 1, 1, 0, 1, 1, 0, 0},
     "single", sens + sens_darks, {wind_off_sens}, false},
    {"single, wind_off_sens unmarked",        {1, 0, 0, 0, 1, 0, 0, 0},
     "single", sources, {wind_on_sens, wind_on_refe}, false},
    {"single, wind_on_sens absent",           {0, 0, 0, 0, 0, 1, 0, 0},
     "single", {wind_off_sens}, {wind_off_sens}, false},
    {"single, T card alone",                  {1, 0, 0, 0, 1, 0, 0, 0},
     "single", sens + names{"T"}, {}, true},
    {"single, Pressure card",                 {1, 0, 0, 0, 1, 0, 1, 1},
     "single", sens + names{"Pressure"}, {}, true},
    {"Tsingle, T card",                       {1, 0, 0, 0, 1, 0, 1, 1},
     "Tsingle", sens + names{"T"}, {}, true},
    {"Tsingle, T card, resection incomplete", {1, 0, 0, 0, 1, 0, 1, 0},
     "Tsingle", sens + names{"T"}, {}, false},
    {"Tsingle, P_Pstat card",                 {1, 0, 0, 0, 1, 0, 0, 0},
     "Tsingle", sens + names{"P_Pstat"}, {}, true},
    {"no mode, flats only",                   {0, 0, 0, 1, 0, 0, 0, 0},
     "", flats, {}, false},
    {"no mode, whole project",                {0, 0, 0, 1, 0, 1, 0, 0},
     "", sources + darks + flats + names{"Cp", "T"}, sources, true},
    {"case differs",                          {0, 0, 0, 1, 0, 1, 0, 0},
     "Double", sources + darks + flats + names{"Cp"}, sources, true},
    {"length differs",                        {0, 0, 0, 0, 0, 1, 0, 0},
     "single ", sens + sens_darks + names{"Cp"}, sens, true},
    {"one flat",                              {1, 0, 0, 0, 0, 0, 0, 0},
     "double", sources + names{flat_sens}, {}, false},
};
// clang-format on

TEST_F(Tarnis_PipelineEnableTests, answers_over_mode_images_markers_cards_and_resection) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qor::imagesList list;
        project(list, c.mode, c.images, c.marked, c.resection);
        for (std::size_t k = 0; k < std::size(tests); ++k)
            EXPECT_EQ(tests[k](list), c.expected[k] != 0) << test_names[k];
    }
}

// The host's table holds the records of this build for one test.
struct host_table {
    // Members initialise in the order declared, so host has to come before the copies taken from
    // it, and both copies exist before the constructor body clears the table.
    qor::Plug2DAPI &host = *qor::get_2dare();
    std::map<int, plg2dapiFormatInfo> saved = host.commands;
    int saved_count = host.count;
    plg2dapi_plug_info block;

    host_table() {
        build_menu_record(block);
        // Cleared first, so that no command of the earlier table remains beyond the end of the new
        // one. Record i gets the key first_command + i, so position 130 below is formats[130].
        host.commands.clear();
        for (std::size_t i = 0; i < block.formats.size(); ++i)
            host.commands[qor::Plug2DAPI::first_command + int(i)] = block.formats[i];
        host.count = int(block.formats.size());
    }
    // Also runs when an assertion ends the test early, so later tests find the host's previous
    // table again.
    ~host_table() {
        host.commands = saved;
        host.count = saved_count;
    }
};

TEST_F(Tarnis_PipelineEnableTests, records_through_the_host) {
    host_table table;
    struct Project {
        const char *mode;
        names images;
        bool resection;
        // The key is the position in the record table, the value the answer expected from that
        // record.
        std::map<int, bool> enabled;
    };
    // The last two projects separate the records: Pressure without resection data enables 144 but
    // not 147, while T in single mode enables neither, although the resection data is complete.
    // 132 goes off when the dark images are absent, and 130 is off only for double.
    const Project projects[] = {
        {"double",
         sources + darks + names{"Cp"},
         true,
         {{130, false}, {132, true}, {134, true}, {144, true}, {147, true}}},
        {"single",
         sens + sens_darks + names{"Pressure"},
         false,
         {{130, true}, {132, true}, {134, true}, {144, true}, {147, false}}},
        {"single",
         sens + names{"T"},
         true,
         {{130, true}, {132, false}, {134, true}, {144, false}, {147, false}}},
    };
    // The names pin the positions: a record inserted earlier in the table would move another entry
    // to 130, and the name check would show it.
    const std::map<int, std::string> texts = {{130, "Set/Confirm References (Single Paint)"},
                                              {132, "Dark Frame Subtraction"},
                                              {134, "Automatic Marking..."},
                                              {144, "ForeGround Thinning..."},
                                              {147, "Resect Output Fields..."}};
    for (const Project &p : projects) {
        SCOPED_TRACE(p.mode);
        qor::imagesList list;
        project(list, p.mode, p.images, {}, p.resection);
        for (const auto &[position, on] : p.enabled) {
            const plg2dapiFormatInfo &r =
                table.host.getInfo(qor::Plug2DAPI::first_command + position);
            EXPECT_EQ(r.name, texts.at(position));
            EXPECT_EQ(r.enabled(list), on) << r.name;
        }
    }
}

} // namespace
