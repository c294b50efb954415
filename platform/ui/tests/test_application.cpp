// Start-up, command line, recent files, documents and the save prompt.
#include "sample_app.h"
#include "ui/common_dialogs.h"
#include "ui/events.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using varnok_test::read_file;

// Creates the file or cuts an existing one down to a single byte. The parent folder must exist,
// since a stream does not create folders and a failure here goes unreported.
void touch(const std::string &path) {
    std::ofstream(path) << "x";
}

// Each test gets its own settings folder, so recent files kept by one test do not show up in
// another. The folder guard is needed because opening a document changes the current folder of the
// whole process.
struct program : testing::Test {
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    varnok_test::current_folder_guard cwd;
    varnok_test::ui_script script;
};

TEST_F(program, no_argument_gives_an_untitled_document) {
    sample::app a;
    sample::run(a, {});
    ASSERT_NE(a.document(), nullptr);
    EXPECT_EQ(a.document()->get_title(), "Untitled");
    // One new document was started, whereas the tests that open a file by argument expect zero
    // here.
    EXPECT_EQ(a.document()->news, 1);
    EXPECT_TRUE(a.document()->get_path_name().empty());
    EXPECT_EQ(a.frame()->window_text(), "Untitled - Sample");
    EXPECT_EQ(ui::main_window(), a.frame());
}

TEST_F(program, a_file_argument_reaches_on_open_document) {
    touch(home / "run1.xyz");
    sample::app a;
    sample::run(a, {"--headless", home / "run1.xyz"});
    ASSERT_NE(a.document(), nullptr);
    ASSERT_EQ(a.document()->opened.size(), 1u);
    EXPECT_EQ(a.document()->opened[0], home / "run1.xyz");
    EXPECT_EQ(a.document()->news, 0);
    EXPECT_EQ(a.document()->get_title(), "run1.xyz");
    // Stops the test before the index below would read from an empty list.
    ASSERT_FALSE(a.recent_files().empty());
    EXPECT_EQ(a.recent_files()[0], home / "run1.xyz");
}

// Opening enters the file's folder, so the name reaches the document whole.
TEST_F(program, a_relative_file_argument_is_taken_in_the_start_folder) {
    fs::create_directories(home / "sub");
    touch(home / "sub/run1.xyz");
    // The relative argument has to resolve against a known folder, so the test moves there before
    // the program starts.
    ASSERT_EQ(chdir(home.path().c_str()), 0);
    sample::app a;
    sample::run(a, {"--headless", "sub/../sub/run1.xyz"});
    ASSERT_NE(a.document(), nullptr);
    ASSERT_EQ(a.document()->opened.size(), 1u);
    const fs::path opened = a.document()->opened[0];
    EXPECT_TRUE(opened.is_absolute()) << opened;
    EXPECT_EQ(opened.filename(), "run1.xyz");
    // Compares the files themselves, not the spelling, as the same file may be reached through
    // links or an unreduced "sub/../sub".
    EXPECT_TRUE(fs::equivalent(opened, home / "sub/run1.xyz")) << opened;
    EXPECT_EQ(a.start_folder(), fs::current_path().string());
}

TEST_F(program, a_missing_file_ends_the_start_up) {
    // The answer is queued before the start because the message box comes up inside run(), which
    // would otherwise have no reply waiting.
    script->answer(ui::IDOK, "Failed to open document.");
    sample::app a;
    sample::run(a, {home / "absent.xyz"});
    EXPECT_EQ(a.document(), nullptr); // nothing was made
    EXPECT_EQ(ui::main_window(), nullptr);
}

TEST_F(program, print_switch_writes_the_pdf_beside_the_file_unasked) {
    touch(home / "a.xyz");
    sample::app a;
    sample::run(a, {"/p", home / "a.xyz"});
    // The output name is the input with its extension replaced, in the same folder: a.xyz gives
    // a.pdf.
    ASSERT_TRUE(fs::exists(home / "a.pdf"));
    // A PDF file begins with these four characters, so this tells real output from an empty or
    // foreign file.
    EXPECT_EQ(read_file(home / "a.pdf").substr(0, 4), "%PDF");
    ASSERT_NE(a.view(), nullptr);
    EXPECT_EQ(a.view()->events.back(), "print");
    EXPECT_TRUE(script.shown().empty()); // no file dialog
}

TEST_F(program, dropped_files_open_in_order) {
    touch(home / "one.xyz");
    touch(home / "two.xyz");
    sample::app a;
    sample::run(a, {});
    a.frame()->user_drop_files({home / "one.xyz", home / "two.xyz"});
    // Both paths are in the list of one document object, so the second file reuses the document
    // instead of making another.
    EXPECT_EQ(a.document()->opened, (std::vector<std::string>{home / "one.xyz", home / "two.xyz"}));
    // The file opened last heads the list, hence the reverse of the drop order.
    EXPECT_EQ(a.recent_files()[0], home / "two.xyz");
    EXPECT_EQ(a.recent_files()[1], home / "one.xyz");
}

TEST_F(program, recent_list_keeps_eight_newest_first_without_duplicates_across_a_restart) {
    {
        sample::app a;
        sample::run(a, {});
        // Ten additions to a list of eight push out f1 and f2, leaving f10 down to f3.
        for (int i = 1; i <= 10; ++i)
            a.add_to_recent_file_list("/data/f" + std::to_string(i) + ".xyz");
        // f5 is in the list already, so it moves to the front and nothing drops off: f5, f10, f9,
        // f8, f7, f6, f4, f3.
        a.add_to_recent_file_list("/data/f5.xyz");
        a.document()->set_path_name("/data/kept.xyz", false); // leaves the list alone
        ASSERT_EQ(a.recent_files().size(), 8u);
        EXPECT_EQ(a.recent_files()[0], "/data/f5.xyz");
        EXPECT_EQ(a.document()->get_title(), "kept.xyz");
        // The second application can see the list only if it was stored by now; both use the same
        // VARNOK_HOME.
        a.exit_instance(); // as the program's end does
    }
    sample::app b;
    sample::run(b, {});
    const std::vector<std::string> expected{"/data/f5.xyz", "/data/f10.xyz", "/data/f9.xyz",
                                            "/data/f8.xyz", "/data/f7.xyz",  "/data/f6.xyz",
                                            "/data/f4.xyz", "/data/f3.xyz"};
    EXPECT_EQ(b.recent_files(), expected);

    // The list stands in place of "Recent File" in the File menu.
    b.frame()->init_menu_popup(*b.frame()->get_menu());
    ui::menu *file = b.frame()->get_menu()->get_sub_menu(0);
    // The eight entries take positions 4 to 11, numbered from &1, and their ids run on from the
    // first: position 11 has the id of the first plus 7.
    EXPECT_EQ(file->get_menu_string(4), "&1 /data/f5.xyz");
    EXPECT_EQ(file->get_menu_item_id(11), ui::ID_FILE_MRU_FILE1 + 7);
    // The position just after the eighth entry has no text, so the list did not run on into it.
    EXPECT_EQ(file->get_menu_string(12, ui::MF_BYPOSITION), "");
}

TEST_F(program, cancel_in_the_save_prompt_keeps_the_frame) {
    sample::app a;
    sample::run(a, {});
    // An unmodified document would close without the question, and the queued answer would go
    // unused.
    a.document()->set_modified_flag();
    script->answer(ui::IDCANCEL, "Save changes to Untitled?");
    EXPECT_FALSE(a.frame()->close_frame());
    EXPECT_TRUE(a.frame()->created());
    // No closes the frame and drops the changes, while Cancel above left it standing.
    script->answer(ui::IDNO, "Save changes to Untitled?");
    EXPECT_TRUE(a.frame()->close_frame());
    // The mask keeps the bits for the set of buttons and drops those for the icon and the default
    // button.
    EXPECT_EQ(script.shown().back().type & ui::MB_TYPEMASK, ui::MB_YESNOCANCEL);
}

TEST_F(program, save_asks_a_name_when_the_path_is_empty_missing_or_read_only) {
    sample::app a;
    sample::run(a, {});
    sample::doc &d = *a.document();
    const std::string target = home / "named.xyz";

    // A queued file answer stands for the user picking a name in the file dialog.
    script->file({target}); // empty path: asked
    EXPECT_TRUE(d.do_file_save());
    EXPECT_EQ(d.saved.back(), target);
    EXPECT_EQ(d.get_path_name(), target);

    touch(target); // exists and writable: no question
    EXPECT_TRUE(d.do_file_save());
    // The count went from one to two with no file answer queued, so the known path was used
    // directly.
    EXPECT_EQ(d.saved.size(), 2u);

    fs::remove(target); // missing: asked, and Cancel saves nothing
    script->file_cancel();
    EXPECT_FALSE(d.do_file_save());
    EXPECT_EQ(d.saved.size(), 2u);

    // Root may write to a file whatever its mode, so as root the read-only case cannot be produced
    // and is left out.
    if (geteuid() != 0) {
        touch(target);
        chmod(target.c_str(), 0444);
        script->file({home / "other.xyz"});
        EXPECT_TRUE(d.do_file_save());
        // The new name was taken in place of the read-only one.
        EXPECT_EQ(d.saved.back(), home / "other.xyz");
    }
}

class refusing_view : public ui::view {
  public:
    // A negative result refuses the creation, as -1 from a window's create handler does in MFC.
    int on_create() override { return -1; }
};

TEST_F(program, a_view_refusing_its_creation_stops_the_new_document) {
    ui::application a("Sample");
    a.add_doc_template(std::make_unique<ui::doc_template>(
        100, "Sample", nullptr, nullptr, [] { return std::make_unique<refusing_view>(); }));
    // An empty path asks for a new document. When its view refuses, the call returns null, and the
    // checks below make sure no half-built frame stays behind in the template or as the main
    // window.
    EXPECT_EQ(a.open_document_file({}), nullptr);
    EXPECT_EQ(a.get_doc_template()->get_frame(), nullptr);
    EXPECT_EQ(ui::main_window(), nullptr);
}

TEST_F(program, the_template_string_has_seven_parts) {
    // The parts are separated by line breaks and found by position, so leaving one out would shift
    // those behind it.
    ui::doc_template t(128,
                       "Orvex\nUntitled\nOrvex\nExtended Data Files (*.xyz)\n.xyz\nOrvex.Document\n"
                       "Orvex Document",
                       nullptr, nullptr, nullptr);
    EXPECT_EQ(t.get_doc_string(ui::doc_template::window_title), "Orvex");
    EXPECT_EQ(t.get_doc_string(ui::doc_template::filter_name), "Extended Data Files (*.xyz)");
    EXPECT_EQ(t.get_doc_string(ui::doc_template::reg_file_type_name), "Orvex Document");
    // Built from two parts, the filter name and the extension: "Extended Data Files (*.xyz)", then
    // "*" before ".xyz", with bars between and two at the end.
    EXPECT_EQ(t.filter(), "Extended Data Files (*.xyz)|*.xyz||");
    // With a single part the others count as empty: the document name falls back to "Untitled" and
    // there is no filter.
    ui::doc_template bare(1, "Bare", nullptr, nullptr, nullptr);
    EXPECT_EQ(bare.untitled_name(), "Untitled");
    EXPECT_EQ(bare.filter(), "");
}

TEST_F(program, about_facts_describe_this_machine) {
    // The version is passed through as given, while the rest depends on the machine, so the checks
    // below test ranges instead of exact values.
    ui::about_facts f = ui::get_about_facts("2.5", home.path());
    EXPECT_EQ(f.version, "2.5");
    EXPECT_GT(f.physical_kb, 0u);
    EXPECT_GT(f.available_kb, 0u);
    EXPECT_LE(f.available_kb, f.physical_kb);
    EXPECT_GT(f.free_disk_kb, 0u);
    EXPECT_FALSE(f.cpu.empty());
}

} // namespace
