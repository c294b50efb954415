/*
 * Checks how 2D plug-in records are built, numbered, run and listed in a help page. The record
 * test works on local objects, while the fixture's tests share one process-wide manager that is
 * filled from the modules folder before the first of them. Since that manager outlives each test,
 * the tests rely on fixed identifiers from 33000 up and check that no record stays active after a
 * run.
 */
#include "daxo/images.h"
#include "daxo/plug2dapi.h"
#include "daxo/plugins.h"
#include "daxo/record_predicates.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

const std::string modules = std::string(VARNOK_BUILD_DIR) + "/tests/modules2dare";

class Daxo_Plug2DAPI : public testing::Test {
protected:
    // Runs once before the first test of the suite, even when a filter picks a single test, so
    // each TEST_F finds the modules registered.
    static void SetUpTestSuite() { qor::register_plugins("*.2dare", modules.c_str()); }
};

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Steps on by one character, not by the length of the match, so overlapping matches count too:
    // "aa" is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(Daxo_Plug2DAPIRecord, default_record_is_never_enabled_and_simulates_its_draw) {
    plg2dapiFormatInfo record;
    EXPECT_EQ(record.action, nullptr);
    // Compares function addresses, not results: the default must be the same function the test
    // itself names.
    EXPECT_EQ(record.enabled, &never);
    EXPECT_EQ(record.draw, &simulate);
    EXPECT_TRUE(record.group.empty() && record.name.empty() && record.description.empty() &&
                record.help_file.empty() && record.help_topic.empty());

    plg2dapiFormatInfo separator = separator_2d("MC");
    EXPECT_EQ(separator.group, "MC");
    EXPECT_TRUE(separator.name.empty());
    EXPECT_EQ(separator.enabled, &never);

    qor::imagesList list(false);
    EXPECT_TRUE(always(list));
    EXPECT_FALSE(never(list));
    EXPECT_FALSE(image_is_present(list));
    list.add_empty(0, 1, false);
    EXPECT_TRUE(image_is_present(list));
}

TEST_F(Daxo_Plug2DAPI, records_take_identifiers_in_sorted_module_order_separators_counted) {
    const qor::Plug2DAPI& manager = *qor::get_2dare();
    struct row {
        int id;
        const char* group;
        const char* name;
    };
    // Separators have an empty name but still use up a number, so Spectrum, fourth in the list,
    // gets 33000 + 3 = 33003.
    const row rows[] = {{33000, "Filters", "Smooth"},   {33001, "Filters", ""},
                        {33002, "Filters", "Fail"},     {33003, "Transform", "Spectrum"},
                        {33004, "Transform", ""}};
    ASSERT_EQ(manager.count, 5);
    ASSERT_EQ(manager.commands.size(), 5u);
    for (const row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(manager.getInfo(r.id).group, r.group);
        EXPECT_EQ(manager.getInfo(r.id).name, r.name);
    }
    // The nearest numbers outside the range: one below the first record and 33000 + 5, one past
    // the last.
    for (int id : {32999, 33005})
        EXPECT_TRUE(varnok_test::throws<qor::FileError>([&] { manager.getInfo(id); }, "Plug2DAPI",
                                                        57, "File error!"));

    // A second registration loads nothing twice and keeps the identifiers.
    qor::register_plugins("*.2dare", modules.c_str());
    EXPECT_EQ(qor::get_2dare()->count, 5);
}

TEST_F(Daxo_Plug2DAPI, the_running_record_is_active_only_inside_its_action) {
    varnok_test::log_capture log;
    qor::Plug2DAPI& manager = *qor::get_2dare();
    qor::imagesList& list = qor::get_images();
    EXPECT_EQ(manager.getActivePlugin(), nullptr);

    manager.api_fun(list, 33000);
    EXPECT_TRUE(log.contains("active Smooth"));
    EXPECT_EQ(manager.getActivePlugin(), nullptr);

    // The error must pass through api_fun unchanged and still leave no active record behind.
    // ADD_FAILURE, unlike FAIL, does not return, so the checks below run in either case.
    try {
        manager.api_fun(list, 33002);
        ADD_FAILURE() << "the action's error did not pass";
    } catch (const qor::ValueError& e) {
        EXPECT_STREQ(e.what, "active Fail");
    }
    EXPECT_EQ(manager.getActivePlugin(), nullptr);

    manager.api_fun(list, 33001); // a separator runs nothing
    manager.draw(list, 33000);    // simulate
    EXPECT_THROW(manager.draw(list, 33003), qor::StateError);
    EXPECT_THROW(manager.api_fun(list, 33005), qor::FileError);
}

TEST_F(Daxo_Plug2DAPI, the_help_collection_names_each_help_file_once) {
    varnok_test::temp_folder dir;
    const qor::Plug2DAPI& manager = *qor::get_2dare();
    qor::make2dapi_col(manager, dir / "Pictra.col");
    const std::string page = varnok_test::read_file(dir / "Pictra.col");
    // Searching backwards from position 0 can only match at the very start, so this tests how the
    // page begins.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    // The angle brackets tie the match to a whole element text, so a longer name ending in a.chm
    // would not count.
    EXPECT_EQ(occurrences(page, ">a.chm<"), 1u);
    EXPECT_EQ(occurrences(page, ">b.chm<"), 1u);
    EXPECT_NE(page.find("href=\"help/a/default.html\""), std::string::npos);
    EXPECT_NE(page.find("<title>Pictra</title>"), std::string::npos);

    // A folder that cannot take the file: logged, nothing thrown, nothing left.
    varnok_test::log_capture log;
    qor::make2dapi_col(manager, dir / "missing/Pictra.col");
    EXPECT_TRUE(log.contains("not written"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    int files = 0;
    // The expected file adds 1 and anything else 100, so the sum is 1 only if Pictra.col is alone;
    // one leftover would give 101.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.path().filename() == "Pictra.col" ? 1 : 100; // no temporary left
    EXPECT_EQ(files, 1);
}

} // namespace
