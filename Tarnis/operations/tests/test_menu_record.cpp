// The menu record: its size, groups, separators, spot entries and what every
// operation entry must carry.
#include "tarnis/operations/menu_record.h"

#include "daxo/record_predicates.h"
#include "tarnis/operations/operation_frame.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Checks the 153 entries that build_menu_record writes into a block supplied by the caller. This
// helper builds one static block at its first call and hands out entries by position; at() throws
// for a position outside the table. The first test uses a block of its own, because it rebuilds
// the record. The others read the shared block, first by rules that hold for separators or
// operations in general, then by comparing chosen positions with literal values. An empty name is
// what marks an entry as a separator throughout.
const plg2dapiFormatInfo& entry(int position) {
    static plg2dapi_plug_info block;
    static const plg2dapi_plug_info* built = build_menu_record(block);
    return built->formats.at(std::size_t(position));
}

TEST(Tarnis_MenuRecord, rebuilt_by_every_call_at_one_address) {
    plg2dapi_plug_info block;
    // A value other than 0, so the check below shows that the build resets the field.
    block.reserved = 77;
    plg2dapi_plug_info* first = build_menu_record(block);
    // The second build goes into the same block: 153 formats afterwards, not 306, show that the
    // entries are replaced and not appended.
    plg2dapi_plug_info* second = build_menu_record(block);
    EXPECT_EQ(first, &block);
    EXPECT_EQ(second, &block);
    EXPECT_EQ(block.formats.size(), 153u);
    EXPECT_EQ(block.plugin_name, "2DARE Plugin Tarnis");
    EXPECT_EQ(block.reserved, 0u);

    // Operations and separators per group, groups in menu order.
    std::map<std::string, std::pair<int, int>> counts;
    // A group is noted when it differs from the one before, so a group split into two runs would
    // appear twice and fail the comparison.
    std::vector<std::string> order;
    // The conditional picks the counter that is then incremented: second for a separator, first
    // for an operation.
    for (const plg2dapiFormatInfo& r : block.formats) {
        if (order.empty() || order.back() != r.group)
            order.push_back(r.group);
        (r.name.empty() ? counts[r.group].second : counts[r.group].first)++;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"MC", "Edit", "Transform", "Markers", "Tools",
                                               "Z Eveveva"}));
    // The pairs add up to 113 operations and 40 separators, which makes the 153 entries. Adding or
    // moving an entry means changing these numbers as well as the positions used in the tests
    // below.
    const std::map<std::string, std::pair<int, int>> expected = {
        {"MC", {11, 4}},     {"Edit", {24, 7}},  {"Transform", {20, 8}},
        {"Markers", {8, 6}}, {"Tools", {20, 8}}, {"Z Eveveva", {30, 7}}};
    EXPECT_EQ(counts, expected);
}

TEST(Tarnis_MenuRecord, separators_and_group_ends) {
    // Positions follow from the counts above: MC has 11 + 4 = 15 entries and fills 0 to 14, Edit
    // has 31 and fills 15 to 45, and Transform starts at 46.
    EXPECT_EQ(entry(0).group, "MC");
    EXPECT_TRUE(entry(0).name.empty());
    // Edit ends with a separator and Transform begins with one, so two separators meet at this
    // border.
    EXPECT_EQ(entry(45).group, "Edit");
    EXPECT_TRUE(entry(45).name.empty());
    EXPECT_EQ(entry(46).group, "Transform");
    EXPECT_TRUE(entry(46).name.empty());
    // The last position, 152, is an operation, so the menu does not end in a separator.
    EXPECT_EQ(entry(152).group, "Z Eveveva");
    EXPECT_EQ(entry(152).name, "Automatic Convert List...");
    EXPECT_EQ(entry(152).enabled, no_project_open);

    // A separator is what the host's separator_2d makes for its group.
    for (int p = 0; p < 153; ++p) {
        const plg2dapiFormatInfo& r = entry(p);
        if (!r.name.empty())
            continue;
        SCOPED_TRACE(p);
        // A separator is made afresh from the group name and compared field by field, so a change
        // in separator_2d is followed without editing this test.
        const plg2dapiFormatInfo made = separator_2d(r.group);
        EXPECT_EQ(r.description, made.description);
        EXPECT_EQ(r.action, made.action);
        EXPECT_EQ(r.enabled, made.enabled);
        EXPECT_EQ(r.help_topic, made.help_topic);
    }
}

TEST(Tarnis_MenuRecord, every_operation_is_complete) {
    for (int p = 0; p < 153; ++p) {
        const plg2dapiFormatInfo& r = entry(p);
        if (r.name.empty())
            continue;
        SCOPED_TRACE(p);
        EXPECT_FALSE(r.description.empty());
        EXPECT_NE(r.action, nullptr);
        EXPECT_NE(r.enabled, nullptr);
        // A predicate has to be set, and it must not be the one called never.
        EXPECT_NE(r.enabled, never);
        EXPECT_EQ(r.draw, simulate);
        EXPECT_FALSE(r.help_file.empty());
        // The topic repeats the help file's name: for "filters.chm" the prefix is
        // "filters.chm::/html/", and a full topic is "filters.chm::/html/filters_mc0.htm".
        const std::string prefix = r.help_file + "::/html/";
        // The topic must be longer than the prefix, so some page name follows it. The assertion
        // also keeps the size() - 4 below from wrapping around on a short string.
        ASSERT_GT(r.help_topic.size(), prefix.size());
        EXPECT_EQ(r.help_topic.substr(0, prefix.size()), prefix);
        EXPECT_EQ(r.help_topic.substr(r.help_topic.size() - 4), ".htm");
    }
}

TEST(Tarnis_MenuRecord, spot_entries) {
    // One expected entry. A null enabled leaves the predicate unchecked here, although the test of
    // all operations still requires one to be set.
    struct Case {
        int position;
        const char* group;
        const char* name;
        const char* description;
        enable_fn enabled;
        const char* topic;
    };
    // The predicate follows what the operation reads: "BackGround->ROI" needs a background,
    // "ROI->BackGround" needs an ROI, and the paste entries need a filled buffer. Several entries
    // share one help topic, so equal topics in this table are intended.
    const Case cases[] = {
        {1, "MC", "Image -> M ...", "Copies ViewList Image into Memory Cell", image_is_present,
         "filters.chm::/html/filters_mc0.htm"},
        {3, "MC", "  X -> M", "Copies Current Image into Memory Cell", image_is_present,
         "filters.chm::/html/filters_mc1.htm"},
        {15, "Edit", "UnDo", "One step UnDo", undo_snapshot_present,
         "edit2d.chm::/html/edit_arithmetic.htm"},
        {35, "Edit", "Wiener Filter...", "Performs Wiener Adaptive Filtering in Circle Window",
         image_is_present, "filters.chm::/html/filters_wiener.htm"},
        {44, "Edit", "Filter/Threshold...", "Filter", image_is_present,
         "kel2d.chm::/html/filter_image.htm"},
        {57, "Transform", "Mellin Image Alignment...",
         "Performs Alignment of Images Using Fourier-Mellin Transform (FMT)", image_is_present,
         "transform.chm::/html/transform_mellin.htm"},
        {87, "Markers", "Triangulation Draw",
         "Performs Image Triangulation Using Defined BeforeHand Markers", image_is_present,
         "mark.chm::/html/markers_triangulationdraw.htm"},
        {89, "Tools", "Summary...", "Outputs Image Statistics Summary", image_is_present,
         "QORTools.chm::/html/QORTools_summary.htm"},
        {96, "Tools", "Save BackGround As...", "Saves Image BackGround to IMP File",
         current_image_has_background, "BackGround.chm::/html/BackGround_background.htm"},
        {98, "Tools", "Reset BackGround", "Destroys BackGround Regions on Image",
         current_image_has_background, "BackGround.chm::/html/BackGround_resetbg.htm"},
        {99, "Tools", "Invert BackGround", "Inverts BackGround Regions on Image",
         current_image_has_background, "BackGround.chm::/html/BackGround_resetbg.htm"},
        {100, "Tools", "BackGround->ROI", "Moves BackGround Regions to ROI ones",
         current_image_has_background, "BackGround.chm::/html/BackGround_resetbg.htm"},
        {101, "Tools", "ROI->BackGround", "Moves ROI Regions to BackGround ones",
         current_image_has_roi, "BackGround.chm::/html/BackGround_resetbg.htm"},
        {106, "Tools", "Closed Regions Wipe$ BG...",
         "Fills Image Boolean (BG/ROI) Closed (small) Regions with TRUE/FALSE for Binary Noise "
         "Elimination",
         image_is_present, "BackGround.chm::/html/BackGround_spreadbg.htm"},
        {116, "Z Eveveva", "Open Project...", "Open QOR Project", always,
         "BConvert.chm::/html/BConvert_open.htm"},
        {118, "Z Eveveva", "UnDo", "Single step UnDo", undo_snapshot_present,
         "BConvert.chm::/html/BConvert_save.htm"},
        {120, "Z Eveveva", "ROI Copy", "Copy ROI from Image OnScreen to Buffer",
         current_image_has_roi, "BConvert.chm::/html/BConvert_setref.htm"},
        {121, "Z Eveveva", "ROI Paste", "Copy ROI from Buffer to Image OnScreen", roi_buffer_filled,
         "BConvert.chm::/html/BConvert_setref.htm"},
        {124, "Z Eveveva", "Markers Copy", "Copy Markers from Image OnScreen to Buffer",
         current_image_has_markers, "BConvert.chm::/html/BConvert_setref.htm"},
        {125, "Z Eveveva", "Markers Paste", "Copy Markers from Buffer to Image OnScreen",
         markers_buffer_filled, "BConvert.chm::/html/BConvert_setref.htm"},
        {128, "Z Eveveva", "USE \"Wind-Off-Sens\" Markers",
         "Copy \"Wind-Off-Sens\" Markers to other images and correct positioning", nullptr,
         "BConvert.chm::/html/BConvert_revmark.htm"},
        {146, "Z Eveveva", "Correct Output Fields in situ...", "1", has_list_markers,
         "BConvert.chm::/html/BConvert_finalfilt.htm"},
        {152, "Z Eveveva", "Automatic Convert List...",
         "Automatic Convertation of List of KEL Files", no_project_open,
         "BConvert.chm::/html/BConvert_list.htm"},
    };
    for (const Case& c : cases) {
        // The position is traced because a shifted menu makes many rows fail at once, and the
        // number shows where the shift begins.
        SCOPED_TRACE(c.position);
        const plg2dapiFormatInfo& r = entry(c.position);
        EXPECT_EQ(r.group, c.group);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.description, c.description);
        if (c.enabled) { // null: a test of the pipeline
            EXPECT_EQ(r.enabled, c.enabled);
        }
        EXPECT_EQ(r.help_topic, c.topic);
    }
    // Both "UnDo" entries run one action.
    EXPECT_EQ(entry(15).action, entry(118).action);
    // Sharing the predicate as well means that both entries are enabled and disabled together, by
    // the presence of a snapshot.
    EXPECT_EQ(entry(15).enabled, entry(118).enabled);
}

} // namespace
