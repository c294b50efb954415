// Start-up and exit of the image program, headless, with recording services.
#include "view_fixture.h"

#include "pictra/image_app.h"
#include "pictra/main_frame.h"
#include "pictra/resources.h"

#include "daxo/image_io.h"
#include "daxo/images.h"
#include "daxo/plugins.h"
#include "daxo/settings.h"
#include "ui/common_dialogs.h"
#include "ui/document.h"
#include "varnok_test/app_run.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using varnok_test::write_file;

// Runs the program through start-up and exit in one call and returns its exit code, so the checks
// after it see the state the run left behind.
int run(ImageApp& app, std::vector<std::string> args) {
    return varnok_test::run_app(app, "Pictra", std::move(args));
}

// The order of the members matters: `settings` points VARNOK_HOME at the folder of `home`, so
// `home` is built first and, as members are destroyed in reverse, removed only after the variable
// is restored.
struct program : testing::Test {
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    varnok_test::ui_script script;

    // Nothing outside the framework: no plug-ins, no log change.
    void quiet(ImageApp& app) { pictra_test::quiet_services(app, home.path() + "/"); }
};

// Each service is replaced by a lambda that notes its call and the state of the program at that
// moment. Comparing the whole list then checks both the order of the steps and what was ready at
// each of them.
TEST_F(program, start_up_runs_its_steps_in_order_and_exit_writes_the_view_settings) {
    for (int i = 1; i <= 9; ++i) // one more than the list keeps
        qor::reg_set_string("Pictra/Recent File List", "File" + std::to_string(i),
                            "/data/f" + std::to_string(i) + ".spe");
    ImageApp app;
    std::vector<std::string> steps;
    app.services.set_interactive = [&](bool on) { steps.push_back(on ? "interactive" : "off"); };
    app.services.set_log_threshold = [&](int level) {
        steps.push_back("threshold " + std::to_string(level));
    };
    app.services.register_plugins = [&](const char* pattern, const char* folder) {
        steps.push_back(std::string("register ") + pattern + (folder ? " in a folder" : ""));
    };
    // The note shows that the registry key is set and the recent files are loaded by now, while
    // the missing ", template" shows that the document template is not made yet.
    app.services.read_view_settings = [&] {
        steps.push_back("read view settings: key " + app.registry_key() + ", " +
                        std::to_string(app.recent_files().size()) + " recent files" +
                        (app.get_doc_template() ? ", template" : ""));
    };
    // By this step the main window is visible and holds the new document. It does not accept
    // dropped files yet; the check after the run finds that it does.
    app.services.set_owner_window = [&](ui::window* w) {
        ui::document* doc = app.get_doc_template()->get_document();
        steps.push_back(std::string("owner: ") +
                        (w && w == ui::main_window() && w->visible() ? "main window shown" : "?") +
                        ", document " + (doc ? doc->get_title() : "none") +
                        (w && w->accepts_files() ? ", drop target" : ""));
    };
    app.services.write_view_settings = [&] { steps.push_back("write view settings"); };
    app.services.program_folder = home.path() + "/";

    // The nine stored files come back as 8, the most the list keeps.
    EXPECT_EQ(run(app, {"--headless"}), 0);
    const std::vector<std::string> expected = {
        "interactive",
        "threshold 3",
        "register *.2dio",
        "register *.3dio",
        "register *.2dare",
        "read view settings: key Varnok, 8 recent files",
        "owner: main window shown, document Untitled",
        "write view settings",
    };
    EXPECT_EQ(steps, expected);
    ASSERT_NE(ui::main_window(), nullptr);
    EXPECT_TRUE(ui::main_window()->accepts_files());
    EXPECT_EQ(ui::main_window(), main_frame());
    EXPECT_EQ(ui::main_window()->window_text(), "Untitled - Pictra");
    EXPECT_TRUE(script.shown().empty()); // the first new document asks nothing
}

TEST_F(program, recent_files_survive_a_restart) {
    qor::register_plugins("*.2dio", nullptr);
    varnok_test::current_folder_guard keep; // every open enters the file's folder
    std::vector<std::string> files;
    // Two files more than the list keeps, so the oldest two must drop out.
    for (int i = 1; i <= 10; ++i) {
        files.push_back(home / ("run" + std::to_string(i) + ".imp"));
        qor::image im;
        im.recreate(4, 4);
        write_image(im, files.back(), "", true);
    }
    {
        ImageApp a;
        quiet(a);
        // The first file comes by the command line and the others by the framework's open, so both
        // ways have to feed the list.
        EXPECT_EQ(run(a, {"--headless", files[0]}), 0);
        for (size_t i = 1; i < files.size(); ++i)
            ASSERT_NE(a.open_document_file(files[i]), nullptr);
        // run() has already gone through one exit, before the other files were opened, so the
        // program exits once more to store the complete list.
        a.exit_instance();
    }
    // The images list is shared by both programs in this process; the second one must start
    // without the images of the first.
    qor::get_images().clear();
    ImageApp b;
    quiet(b);
    run(b, {"--headless"});
    // Newest first: walking backwards from run10 and taking 8 ends at run3, so run1 and run2 are
    // gone.
    const std::vector<std::string> newest(files.rbegin(), files.rbegin() + 8);
    EXPECT_EQ(b.recent_files(), newest);
}

TEST_F(program, a_program_started_with_a_file_asks_the_size_at_its_first_new) {
    qor::register_plugins("*.2dio", nullptr);
    varnok_test::current_folder_guard keep;
    const std::string file = home / "first.imp";
    qor::image im;
    im.recreate(4, 4);
    write_image(im, file, "", true);
    ImageApp app;
    quiet(app);
    EXPECT_EQ(run(app, {"--headless", file}), 0);
    // Start-up with a file makes no new document, so the exemption from the size dialog is not
    // carried over to this first New. Cancelling leaves the opened image as it was.
    script->dialog("New Bitmap Features").cancel();
    ui::main_window()->user_command(ui::ID_FILE_NEW);
    EXPECT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(qor::get_images().count(), 1);
    EXPECT_EQ(ui::main_window()->window_text(), "field (first.imp) - Pictra");
    // The fixture does not clear the shared images list, so the test does it.
    qor::get_images().clear();
}

// The document reports the failure itself, so start-up must end with exit code 1, no main window
// and no second message.
TEST_F(program, a_missing_file_is_named_in_a_message_and_the_program_fails) {
    const std::string missing = home / "absent.spe";
    script->answer(ui::IDOK, "Cannot open " + missing + "\nThe file does not exist.");
    ImageApp app;
    quiet(app);
    EXPECT_EQ(run(app, {"--headless", missing}), 1);
    EXPECT_EQ(ui::main_window(), nullptr);
    ASSERT_EQ(script.shown().size(), 1u) << "the document's message ends start-up";
}

TEST_F(program, about_and_python_commands_show_their_dialogs) {
    ImageApp app;
    quiet(app);
    run(app, {"--headless"});
    ui::window& frame = *ui::main_window();

    std::string product;
    // The text is read while the dialog is open, since its controls are reachable only through the
    // window given to the callback.
    script->dialog("About").then([&](ui::window& w) {
        product = static_cast<ui::dialog&>(w).get_item_text(1059);
    });
    frame.user_command(ui::ID_APP_ABOUT);
    EXPECT_EQ(product, "Pictra");

    frame.user_command(pictra::ID_PYTHON); // no image: disabled, nothing shows
    qor::imagesList& list = qor::get_images();
    // An empty image is enough to enable the command, which depends on the list holding an image.
    list.add_empty(0, 1, false);
    script->dialog("Python").cancel();
    frame.user_command(pictra::ID_PYTHON);
    list.clear();
    // About and Python make two records; a third would mean that the disabled command had run.
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].name, "Python");
    EXPECT_EQ(script.shown()[1].answer, ui::IDCANCEL);
}

} // namespace
