/*
 * Checks 3D plug-in records, the blocks that modules export them in, and the manager that numbers
 * and runs them. The two record tests need no modules: they build records, predicates and a block
 * locally. The fixture's tests share one process-wide manager, loaded before the first of them,
 * whose identifiers run from 34000 in module order. Actions receive a field_data object, and the
 * tests read it back to see whether an action ran.
 */
#include "daxo/plg3dapi_plug_info.h"
#include "daxo/plug3dapi.h"
#include "daxo/plugins.h"
#include "daxo/record_predicates.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/plugin_3zari.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const std::string modules = std::string(VARNOK_BUILD_DIR) + "/tests/modules3zari";

class Daxo_Plug3DAPI : public testing::Test {
protected:
    // The manager is filled once for the whole suite; tests may run actions on it but count on its
    // five records staying as they are.
    static void SetUpTestSuite() { qor::register_plugins("*.3zari", modules.c_str()); }
};

TEST(Daxo_Plug3DAPIRecord, defaults_separators_and_predicates) {
    plg3dapiFormatInfo record;
    EXPECT_EQ(record.action, nullptr);
    EXPECT_EQ(record.enabled, &never);
    EXPECT_EQ(record.rebuild_all, &yes);
    EXPECT_TRUE(record.group.empty() && record.name.empty() && record.description.empty() &&
                record.help_file.empty() && record.help_topic.empty());

    plg3dapiFormatInfo separator = separator_3d("Edit");
    EXPECT_EQ(separator.group, "Edit");
    EXPECT_TRUE(separator.name.empty());
    EXPECT_EQ(separator.action, nullptr);
    EXPECT_TRUE(yes());
    EXPECT_FALSE(no());

    qor::field_data<double> data;
    EXPECT_TRUE(always(data));
    EXPECT_FALSE(never(data));
    EXPECT_FALSE(field_is_active(data));
    // One scalar and one vector field give the cases below something to match.
    data.master.add_double_field()->set_name("Cp");
    data.master.add_vector_field()->set_name("$_N");
    struct active_case {
        const char* function_name;
        bool active;
    };
    // Only the exact name of the scalar field counts as active: "cp" differs in case, "$_N" exists
    // but was added as a vector field, and "Mach" is in neither.
    const active_case cases[] = {{"", false}, {"Cp", true}, {"cp", false}, {"$_N", false},
                                 {"Mach", false}};
    for (const auto& c : cases) {
        data.function_name = c.function_name;
        EXPECT_EQ(field_is_active(data), c.active) << c.function_name;
    }
}

TEST(Daxo_Plug3DAPIRecord, the_block_is_rebuilt_in_place_with_its_separator_first) {
    plg3dapi_plug_info block;
    // A leftover value, so that the later check for 0 shows that building resets the field instead
    // of leaving it alone.
    block.reserved = 7;
    const std::vector<plg3dapiFormatInfo> operations = {
        {"Import/Export", "Import", "", nullptr, always, yes, "ostra.chm", "ostra.chm::/html/ostra.htm"},
        {"Import/Export", "Export", "", nullptr, always, no, "ostra.chm", "ostra.chm::/html/ostra.htm"}};
    plg3dapi_plug_info* first = build_3dapi_block(block, "Ostra", "Import/Export", operations);
    // The address is kept across the second build. An equal address afterwards means the records
    // were refilled in the same storage, so pointers to them held from the first build still point
    // at records.
    const plg3dapiFormatInfo* records = block.records.data();
    plg3dapi_plug_info* second = build_3dapi_block(block, "Ostra", "Import/Export", operations);
    EXPECT_EQ(first, &block);
    EXPECT_EQ(second, &block);
    EXPECT_EQ(block.records.data(), records);
    EXPECT_EQ(block.reserved, 0u);
    EXPECT_EQ(block.name, "3ZARI Plugin Ostra");
    // One separator put in front plus the two operations.
    ASSERT_EQ(block.records.size(), 3u);
    EXPECT_TRUE(block.records[0].name.empty());
    EXPECT_EQ(block.records[0].group, "Import/Export");
    EXPECT_EQ(block.records[2].name, "Export");
    // The two operations differ in this function, so a mix-up of their order or a fall back to the
    // default yes would show here.
    EXPECT_EQ(block.records[2].rebuild_all, &no);

    // An empty separator group adds no separator, so the one operation is the only record and
    // stands at index 0. The shorter list also replaces the three earlier records rather than
    // adding to them.
    build_3dapi_block(block, "Tools", "", {operations[0]});
    ASSERT_EQ(block.records.size(), 1u);
    EXPECT_EQ(block.records[0].name, "Import");
}

TEST_F(Daxo_Plug3DAPI, records_take_identifiers_in_sorted_module_order_separators_counted) {
    const qor::Plug3DAPI& manager = *qor::get_3zari();
    struct row {
        int id;
        const char* group;
        const char* name;
    };
    // A separator may come first or last in its group and keeps that place: 34000 opens Tools and
    // 34004 closes Edit, each using up a number.
    const row rows[] = {{34000, "Tools", ""},
                        {34001, "Tools", "Report"},
                        {34002, "Tools", "Fail"},
                        {34003, "Edit", "Mark"},
                        {34004, "Edit", ""}};
    ASSERT_EQ(manager.count, 5);
    ASSERT_EQ(manager.commands.size(), 5u);
    for (const row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(manager.getInfo(r.id).group, r.group);
        EXPECT_EQ(manager.getInfo(r.id).name, r.name);
    }
    // Both ends of the range: 34000 - 1 and 34000 + 5.
    for (int id : {33999, 34005})
        EXPECT_TRUE(varnok_test::throws<qor::FileError>([&] { manager.getInfo(id); }, "Plug3DAPI",
                                                        14, "File error!"));

    // A second registration loads nothing twice and keeps the identifiers.
    qor::register_plugins("*.3zari", modules.c_str());
    EXPECT_EQ(qor::get_3zari()->count, 5);
}

TEST_F(Daxo_Plug3DAPI, each_export_gives_one_block_whose_records_a_second_call_keeps) {
    const struct {
        const char* plugin;
        // The sizes add up to the five records the manager counts: 3 for the Tools group and 2 for
        // Edit.
        size_t records;
    } cases[] = {{"zari_a", 3}, {"zari_b", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plugin);
        plg3dapi_plug_info* block = varnok_test::checked_3zari_record(c.plugin);
        // Must be an ASSERT, since the next line reads through the pointer.
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->records.size(), c.records);
    }
}

TEST_F(Daxo_Plug3DAPI, the_running_record_is_active_only_inside_its_action) {
    varnok_test::log_capture log;
    qor::Plug3DAPI& manager = *qor::get_3zari();
    qor::field_data<double> data;
    EXPECT_EQ(manager.getActivePlugin(), nullptr);

    manager.api_fun(data, 34001);
    // The text arrives in the caller's own object, which shows that api_fun hands data on by
    // reference and not as a copy.
    EXPECT_EQ(data.function_name, "active Report");
    EXPECT_TRUE(log.contains("active Report"));
    EXPECT_EQ(manager.getActivePlugin(), nullptr);

    try {
        manager.api_fun(data, 34002);
        ADD_FAILURE() << "the action's error did not pass";
    } catch (const qor::ValueError& e) {
        EXPECT_STREQ(e.what, "active Fail");
    }
    EXPECT_EQ(manager.getActivePlugin(), nullptr);

    // Removes the text left by the earlier run; otherwise the check after the separator could not
    // tell whether something had run.
    data.function_name.clear();
    manager.api_fun(data, 34000); // a separator runs nothing
    EXPECT_TRUE(data.function_name.empty());
    EXPECT_THROW(manager.api_fun(data, 34005), qor::FileError);
}

TEST_F(Daxo_Plug3DAPI, the_help_collection_names_each_help_file_once) {
    varnok_test::temp_folder dir;
    qor::make3dapi_col(*qor::get_3zari(), dir / "Orvex.col");
    const std::string page = varnok_test::read_file(dir / "Orvex.col");
    EXPECT_NE(page.find("<title>Orvex</title>"), std::string::npos);
    const size_t a = page.find(">a.chm<"), b = page.find(">b.chm<");
    EXPECT_NE(a, std::string::npos);
    EXPECT_NE(b, std::string::npos);
    // The help files are listed in the order of the modules, a before b.
    EXPECT_LT(a, b);
    // Searching again from just past the first match finds a second mention, if there is one.
    EXPECT_EQ(page.find(">a.chm<", a + 1), std::string::npos);
    EXPECT_NE(page.find("href=\"help/b/default.html\""), std::string::npos);
}

} // namespace
