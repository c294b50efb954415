/*
 * Checks how plug-in modules are found, loaded and kept in one table per file extension. The
 * fixture first ties each extension to an entry function name and a caller for it;
 * register_plugins then loads the matching files, and each table entry carries the record its
 * module returned. Tables and modules last for the whole process, so tests register again what
 * they need and compare sizes with a starting value instead of assuming an empty table.
 */
#include "daxo/plugins.h"
#include "daxo/xml_platform.h"
#include "modules/test_record.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"

#include "api/generic_error.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string bin = VARNOK_BIN_DIR;

// The cast is unchecked, so it is valid only for modules of the tplug kind, whose entry function
// is registered as returning a test_record.
test_record* record_of(const qor::plugin_module& m) { return static_cast<test_record*>(m.info); }

// Drops the folders, so the order can be compared whatever the build path is.
std::vector<std::string> names(const std::vector<qor::plugin_module>& table) {
    std::vector<std::string> out;
    for (const auto& m : table)
        out.push_back(fs::path(m.file).filename().string());
    return out;
}

class Daxo_Plugins : public testing::Test {
protected:
    static void SetUpTestSuite() {
        qor::register_plugin_kind("tplug", "GetInfoTest", qor::call_plugin_entry<test_record>);
        // Registered in capitals but used below as "tbad", so the lookup of a kind has to ignore
        // case.
        qor::register_plugin_kind("TBAD", "GetInfoTest", qor::call_plugin_entry<void>);
    }
};

TEST_F(Daxo_Plugins, program_folder_holds_libdaxo) {
    // The file name is appended directly, so the folder has to end with a slash.
    EXPECT_TRUE(fs::exists(qor::program_folder() + "libDaxo.so"));
    EXPECT_EQ(fs::canonical(qor::program_folder()), fs::canonical(bin));
}

// Everything that registers from the program folder runs in this one test, in
// order, since modules stay loaded for the process.
TEST_F(Daxo_Plugins, loads_in_name_order_once_never_from_the_current_folder) {
    varnok_test::temp_folder decoy_dir;
    // A loadable module whose name would sort first, so a search in the current folder would show
    // at the front of the table.
    fs::copy_file(bin + "/a_one.tplug", decoy_dir / "0_decoy.tplug");
    {
        varnok_test::current_folder_guard keep;
        fs::current_path(decoy_dir.path());
        // A null folder means the program folder, even though the decoy's folder is the current
        // one here.
        qor::register_plugins("*.tplug", nullptr);
    }
    const auto& table = qor::plugin_table("tplug");
    ASSERT_EQ(names(table), (std::vector<std::string>{"a_one.tplug", "b_two.tplug", "c_three.tplug"}));
    for (const auto& m : table) {
        EXPECT_TRUE(fs::path(m.file).is_absolute());
        // The count lives in the module's record and must stay 1 through the repeated
        // registrations below.
        EXPECT_EQ(record_of(m)->calls, 1);
    }
    EXPECT_STREQ(record_of(table[0])->name, "a_one");

    qor::register_plugins("*.tplug", nullptr);
    qor::register_plugins("*.TPLUG", nullptr);
    EXPECT_EQ(qor::plugin_table("TPLUG").size(), 3u);
    for (const auto& m : table)
        EXPECT_EQ(record_of(m)->calls, 1);
}

TEST_F(Daxo_Plugins, broken_modules_are_logged_and_skipped) {
    varnok_test::log_capture log;
    qor::register_plugins("*.tbad", nullptr);
    EXPECT_TRUE(qor::plugin_table("tbad").empty());
    // The two files fail at different stages: the first cannot be loaded at all, the second loads
    // but lacks the entry function.
    EXPECT_TRUE(log.contains("d_unresolved.tbad not loaded", 1));
    EXPECT_TRUE(log.contains("e_noexport.tbad has no GetInfoTest", 1));
}

TEST_F(Daxo_Plugins, folder_argument_is_honoured_and_names_ignore_case) {
    varnok_test::temp_folder dir;
    fs::copy_file(bin + "/b_two.tplug", dir / "X.TPLUG");
    // A working module under the wrong extension, which the pattern has to leave out.
    fs::copy_file(bin + "/b_two.tplug", dir / "other.so");
    // Three modules may be loaded already or none, depending on which tests ran before.
    size_t before = qor::plugin_table("tplug").size();
    qor::register_plugins("*.tplug", dir.path().c_str());
    const auto& table = qor::plugin_table("tplug");
    ASSERT_EQ(table.size(), before + 1);
    EXPECT_EQ(fs::path(table.back().file).filename(), "X.TPLUG");
    EXPECT_EQ(record_of(table.back())->calls, 1);
}

TEST_F(Daxo_Plugins, errors_thrown_in_a_module_are_caught_here_with_their_fields) {
    // Lets the test run alone; modules already in the table are not loaded again.
    qor::register_plugins("*.tplug", nullptr);
    const auto& table = qor::plugin_table("tplug");
    ASSERT_FALSE(table.empty());
    test_record* rec = record_of(table[0]);
    varnok_test::log_capture log;
    try {
        // The exception is thrown in one shared library and caught in another, so both sides must
        // agree on its type. It is caught once as FileError and below once through its base.
        rec->throw_file_error();
        FAIL() << "nothing thrown";
    } catch (const qor::FileError& e) {
        EXPECT_EQ(e.code, 4);
        EXPECT_STREQ(e.what, "File error!");
        EXPECT_STREQ(e.file, "test_module");
        EXPECT_EQ(e.line, 17);
    }
    try {
        rec->throw_file_error();
    } catch (const qor::GenericError& e) {
        EXPECT_EQ(e.code, 4);
        EXPECT_EQ(e.line, 17);
    }
    // The module's entries land in the one process log.
    rec->write_log("from the module");
    // The entry is made up of the error's text, file and line.
    EXPECT_TRUE(log.contains("File error! in:test_module:17", 2));
    EXPECT_TRUE(log.contains("from the module", 2));
}

TEST_F(Daxo_Plugins, modules_parse_xml_without_starting_the_parser) {
    ASSERT_TRUE(qor::xml_platform_ready());
    qor::register_plugins("*.tplug", nullptr);
    const auto& table = qor::plugin_table("tplug");
    ASSERT_FALSE(table.empty());
    EXPECT_TRUE(record_of(table[1])->is_xml_ready("<ObjectMarkers><x>1</x></ObjectMarkers>"));
}

} // namespace
