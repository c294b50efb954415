// The module as the host loads it, from the program folder, through its one
// export; its operations reached by the host's command identifiers.
#include "daxo/plug2dapi.h"
#include "daxo/plugins.h"
#include "daxo/record_predicates.h"

#include "fenwa_fixtures.h"
#include "varnok_test/plugin_module.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

namespace {

// Checks the table the module exports against a list written out here, then asks each record
// whether it is enabled as one image list grows from empty to one image. Records are matched by
// index, so reordering them in the module fails this test even if their contents stay the same.
TEST(Fenwa_PluginModule, gives_its_five_records_at_one_address) {
    qor::register_plugins("Fenwa.2dare", VARNOK_BIN_DIR);
    const plg2dapi_plug_info *block = varnok_test::checked_record<plg2dapi_plug_info>(
        "Fenwa", "2dare", "GetInfo2DAPI", "2DARE Plugin ");
    ASSERT_NE(block, nullptr);

    struct record_case {
        const char *name;
        const char *description;
        const char *topic;
    };
    const record_case records[] = {
        {"Fenwa", "Perform Fenwa algorithm on 2 images (exactly 2 images)",
         "Fenwa.chm::/html/fenwa.htm"},
        {"Fenwa Massive", "Perform Fenwa algorithm on N images for averaging",
         "Fenwa.chm::/html/fenwa_massive.htm"},
        {"Revise Cross Markers", "Revise Cross Markers", "Fenwa.chm::/html/fenwa_cross_marker.htm"},
        {"Revise Pit Markers", "Revise Pit Markers", "Fenwa.chm::/html/fenwa_pit_marker.htm"},
        {"Revise Bump Markers", "Revise Bump Markers", "Fenwa.chm::/html/fenwa_bump_marker.htm"},
    };
    // Fatal on a mismatch, because the loops below index both tables with the same i.
    ASSERT_EQ(block->formats.size(), std::size(records));
    for (std::size_t i = 0; i < std::size(records); ++i) {
        SCOPED_TRACE(records[i].name);
        const plg2dapiFormatInfo &r = block->formats[i];
        EXPECT_EQ(r.group, "Fenwa");
        EXPECT_EQ(r.name, records[i].name);
        EXPECT_EQ(r.description, records[i].description);
        EXPECT_EQ(r.help_file, "Fenwa.chm");
        EXPECT_EQ(r.help_topic, records[i].topic);
        EXPECT_EQ(r.draw, &simulate);
        EXPECT_NE(r.action, nullptr);
    }
    // Compares the function itself, since the two list sizes tried below could not show that the
    // answer is independent of the list.
    EXPECT_EQ(block->formats[1].enabled, &always);

    // One image: the pair alignment is off, the revisions on; none: only the list.
    qor::imagesList list;
    const bool none[] = {false, true, false, false, false};
    const bool one[] = {false, true, true, true, true};
    for (std::size_t i = 0; i < std::size(records); ++i)
        EXPECT_EQ(block->formats[i].enabled(list), none[i]) << records[i].name;
    fenwa_test::add_images(list, {"a"});
    for (std::size_t i = 0; i < std::size(records); ++i)
        EXPECT_EQ(block->formats[i].enabled(list), one[i]) << records[i].name;
}

TEST(Fenwa_PluginModule, the_host_routes_the_operations) {
    varnok_test::ui_script script;
    qor::register_plugins("Fenwa.2dare", VARNOK_BIN_DIR);
    qor::Plug2DAPI &host = *qor::get_2dare();
    // Zero stands for "not found", so the search relies on no command having that identifier.
    int fenwa = 0;
    // The name is compared as well as the group, which all five records share.
    for (const auto &[id, r] : host.commands)
        if (r.group == "Fenwa" && r.name == "Fenwa")
            fenwa = id;
    ASSERT_NE(fenwa, 0);
    // Identifiers must be consecutive in record order: Fenwa is record 0 and Revise Bump Markers
    // record 4, hence the offset.
    EXPECT_EQ(host.getInfo(fenwa + 4).name, "Revise Bump Markers");
    qor::imagesList list;
    fenwa_test::add_images(list, {"a", "b"});
    ASSERT_TRUE(host.getInfo(fenwa).enabled(list));
    // The answer is set up before api_fun, which is where the operation asks for its window.
    script->fltk_window("Fenwa").press("Ok");
    host.api_fun(list, fenwa);
    // Fatal unless there is exactly one entry, as back() on an empty history would be undefined.
    ASSERT_EQ(list.history().size(), 1u);
    EXPECT_EQ(list.history().back()->description, "Fenwa");
}

} // namespace
