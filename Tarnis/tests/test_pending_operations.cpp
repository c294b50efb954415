// The records whose actions are not built yet, by position. Whoever builds an
// action takes its position out of the list.
#include "tarnis/menu_record.h"

#include "tarnis_fixtures.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

namespace {

// The numbers are indexes into the record's formats, so an entry inserted into the menu shifts
// every position after it and the list has to follow.
const std::vector<int> pending_actions = {
    1,   3,   4,   5,   7,   8,   9,   10,  12, 13,  14,                      // MC
    17,  18,  19,  20,  22,  23,  24,  25,  26, 28,  29,  30,  31,  33,  35,  // Edit
    36,  37,  38,  39,  40,  41,  42,  44,                                    //
    75,  76,  78,  79,  81,  83,  85,  87,                                    // Markers
    89,  91,  92,  93,  95,  96,  97,  98,  99, 100, 101, 103, 104, 106, 107, // Tools
    108, 109, 111, 113, 115,                                                  //
    148, 149, 151,                                                            // Z Eveveva
};

// Both statics matter: the record is built once into a block that outlives every test, and later
// calls return the same one.
const plg2dapi_plug_info &record() {
    static plg2dapi_plug_info block;
    static const plg2dapi_plug_info *built = build_menu_record(block);
    return *built;
}

// Every image a project can have, each with markers, and markers of the list.
void project_like(qor::imagesList &list) {
    // A new seed for each image gives them different pixels, so no two are alike by accident.
    int seed = 1;
    for (const char *name :
         {"wind_off_sens", "wind_on_sens", "wind_off_refe", "wind_on_refe", "wind_off_dark_sens",
          "wind_on_dark_sens", "wind_off_dark_refe", "wind_on_dark_refe", "flat_sens", "flat_refe",
          "Irefe_Isens", "Pressure", "P_Pstat", "Cp", "T"})
        list.add(tarnis_test::make_image(6, 4, seed++, name, 3).release(), true);
    list.markers.add_xy(1, 1, true, 1);
    // A selection other than the first, so that an action resetting it to 0 would be noticed.
    list.select(1);
}

TEST(Tarnis_Pending, action_tells_and_changes_nothing) {
    varnok_test::ui_script script;
    for (int position : pending_actions) {
        const plg2dapiFormatInfo &r = record().formats.at(std::size_t(position));
        SCOPED_TRACE(position);
        SCOPED_TRACE(r.name);
        // Forgets the box of the previous position; otherwise the count of one below would fail
        // from the second pass on.
        script->clear_shown();
        varnok_test::log_capture log;
        // A fresh list on each pass keeps one faulty action from disturbing the checks of the
        // next.
        qor::imagesList list;
        project_like(list);
        // The copy must be taken before the action runs. expect_same_image also demands that it
        // shares no store with the original, or a change would show in both and go unseen.
        const qor::image before(*list.current());
        const std::size_t history = list.history().size();

        r.action(list);

        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].kind, ui::shown_kind::message);
        const std::string text = r.name + " is not available yet";
        EXPECT_EQ(script.shown()[0].text, text);
        EXPECT_TRUE(log.contains(text));
        // The 15 names in project_like.
        EXPECT_EQ(list.count(), 15);
        EXPECT_EQ(list.current_index(), 1);
        EXPECT_EQ(list.history().size(), history);
        EXPECT_TRUE(list.snapshot.empty());
        tarnis_test::expect_same_image(*list.current(), before);
    }
}

} // namespace
