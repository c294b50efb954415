// Start-up of the field viewer, headless, with recording services and without
// any plug-in (this test program loads none).
#include "orvex/dlg_about.h"
#include "orvex/main_frame.h"
#include "orvex/orvex_app.h"
#include "orvex/orvex_doc.h"
#include "orvex/resources.h"

#include "daxo/plug3dapi.h"
#include "daxo/settings.h"
#include "ui/command.h"
#include "ui/document.h"
#include "ui/frame.h"
#include "varnok_test/app_run.h"
#include "varnok_test/menu_lines.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// These tests start the viewer in this process without a display and check what start-up leaves
// behind. Each one builds an OrvexApp, replaces its services before the run, and then inspects the
// main window, the document template and the scripted dialogs, which are still there once run()
// has returned. The fixture gives each test its own settings folder and a script that answers or
// records message boxes. Replacing a service after run() would be too late, because start-up calls
// them.
int run(OrvexApp& app, std::vector<std::string> args) {
    return varnok_test::run_app(app, "Orvex", std::move(args));
}

struct program : testing::Test {
    // Declared before the guard below, which reads its path while being constructed; members are
    // destroyed in reverse, so the folder also outlives the guard.
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    varnok_test::ui_script script;

    // Turns plug-in registration and the owner window call into no-ops and points the program
    // folder at the temporary one. Call it before run(), for tests that don't look at these
    // services.
    void quiet(OrvexApp& app) {
        app.services.register_plugins = [](const char*, const char*) {};
        app.services.set_owner_window = [](ui::window*) {};
        app.services.program_folder = home.path() + "/";
    }
};

TEST_F(program, start_up_runs_its_steps_in_order) {
    for (int i = 1; i <= 9; ++i) // one more than the list keeps
        qor::reg_set_string("Orvex/Recent File List", "File" + std::to_string(i),
                            "/data/f" + std::to_string(i) + ".xyz");
    OrvexApp app;
    std::vector<std::string> steps;
    app.services.set_interactive = [&](bool on) { steps.push_back(on ? "interactive" : "off"); };
    app.services.register_plugins = [&](const char* pattern, const char* folder) {
        // The suffixes appear only for a folder that isn't null or a template that already exists.
        // The expected entries have neither, so registration must come before the template, with a
        // null folder.
        steps.push_back(std::string("register ") + pattern + (folder ? " in a folder" : "") +
                        (app.get_doc_template() ? ", after the template" : ""));
    };
    // Uses the template without a check, so this service may only be called once the template
    // exists. A "?" stands for a window that is null, hidden or not the main one.
    app.services.set_owner_window = [&](ui::window* w) {
        ui::document* doc = app.get_doc_template()->get_document();
        steps.push_back(std::string("owner: ") +
                        (w && w == ui::main_window() && w->visible() ? "main window shown" : "?") +
                        ", document " + (doc ? doc->get_title() : "none") +
                        (doc && doc->is_modified() ? " modified" : "") + ", key " +
                        app.registry_key() + ", " + std::to_string(app.recent_files().size()) +
                        " recent files" + (w && w->accepts_files() ? ", drop target" : ""));
    };
    app.services.program_folder = home.path() + "/";

    EXPECT_EQ(run(app, {"--headless"}), 0);
    const std::vector<std::string> expected = {
        "interactive",
        "register *.2dio",
        "register *.3dio",
        "register *.3zari",
        "owner: main window shown, document Untitled, key Varnok, 8 recent files",
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(ui::main_window(), main_frame());
    EXPECT_EQ(ui::main_window()->window_text(), "Untitled - Orvex");
    EXPECT_EQ(app.get_doc_template()->get_doc_string(ui::doc_template::filter_name),
              "Extended Data Files (*.xyz)");
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(program, without_plug_ins_only_the_built_in_menus_show_and_open_is_disabled) {
    OrvexApp app;
    quiet(app);
    ASSERT_EQ(run(app, {"--headless"}), 0);
    ui::frame_window& frame = *main_frame();
    EXPECT_EQ(qor::get_3zari()->count, 0);
    EXPECT_EQ(varnok_test::titles_of(*frame.get_menu()),
              (std::vector<std::string>{"&File", "&Edit", "&View", "&Options", "Tools", "&Help"}));
    EXPECT_FALSE(ui::query_command_state(frame, ui::ID_FILE_OPEN).enabled());
    EXPECT_FALSE(ui::query_command_state(frame, ui::ID_FILE_SAVE).enabled());

    // Ctrl+N reaches the document, which does nothing.
    auto* doc = dynamic_cast<OrvexDoc*>(app.get_doc_template()->get_document());
    ASSERT_NE(doc, nullptr);
    // Set first so that a real "new document" would show up, either as a cleared flag or as a
    // prompt to save.
    doc->set_modified_flag(true);
    ui::msg ctrl_n;
    ctrl_n.key = 'N';
    ctrl_n.modifiers = ui::FCONTROL;
    EXPECT_TRUE(frame.pre_translate_message(ctrl_n));
    EXPECT_TRUE(doc->is_modified());
    EXPECT_EQ(doc->get_title(), "Untitled");
    EXPECT_TRUE(script.shown().empty()) << "no save prompt, no dialog";
}

TEST_F(program, a_file_that_gives_nothing_ends_the_start_with_its_reason) {
    const struct {
        const char* name;
        const char* content; // null: no file
        const char* reason;
    } cases[] = {
        {"absent.xyz", nullptr, "The file does not exist."},
        {"notes.txt", "text", "No field format reads this kind of file."},
    };
    for (const auto& c : cases) {
        const std::string path = home / c.name;
        if (c.content)
            varnok_test::write_file(path, c.content);
        // The answer is queued before the run because the message box comes up during start-up,
        // while run() has control.
        script->answer(ui::IDOK, "Cannot read " + path + "\n" + c.reason);
        OrvexApp app;
        quiet(app);
        EXPECT_EQ(run(app, {"--headless", path}), 1) << c.name;
        EXPECT_EQ(ui::main_window(), nullptr);
        EXPECT_EQ(script.messages().size(), 1u) << "the document's message ends start-up";
        // Empties the record so that the count of one message holds for the next case too.
        script->clear_shown();
    }
}

TEST_F(program, the_about_box_shows_the_program_and_this_machine) {
    OrvexApp app;
    quiet(app);
    run(app, {"--headless"});
    std::vector<std::string> texts;
    // Starts as true, so the last check fails if the dialog callback never runs.
    bool icon_enabled = true;
    // Runs while the box is open. The texts are copied out here because the dialog's items can be
    // read only during that time.
    script->dialog("About Orvex").then([&](ui::window& w) {
        auto& d = static_cast<ui::dialog&>(w);
        for (int id : {dlgAbout::IDC_PRODUCT, dlgAbout::IDC_VERSION, dlgAbout::IDC_LEGAL,
                       dlgAbout::IDC_COMPANY, dlgAbout::IDC_PHYSICAL_MEMORY, dlgAbout::IDC_CPU})
            texts.push_back(d.get_item_text(id));
        icon_enabled = d.is_item_enabled(dlgAbout::IDC_ICON);
    });
    ui::main_window()->user_command(ui::ID_APP_ABOUT);
    // Stops the test before the indexing below if the box did not open and the list stayed empty.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], "Orvex");
    EXPECT_EQ(texts[1], std::string("Version ") + ORVEX_VERSION);
    EXPECT_EQ(texts[2], "Copyright (C) Varnok");
    EXPECT_EQ(texts[3], "Varnok");
    // std::stoull reads the leading digits and throws if there are none, so the text has to begin
    // with a number.
    EXPECT_GT(std::stoull(texts[4]), 0u);
    EXPECT_FALSE(texts[5].empty());
    EXPECT_FALSE(icon_enabled);
}

} // namespace
