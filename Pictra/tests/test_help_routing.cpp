// Every help request of the program goes to the collection "Pictra.col" of the
// program folder, with the topic of a plug-in record or of "Pictra.map".
#include "program_run.h"

#include "pictra/main_frame.h"

#include "daxo/images.h"
#include "daxo/plug2dapi.h"
#include "daxo/plugins.h"
#include "orvex/html_help.h"
#include "ui/command.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The opener set here replaces the real help viewer and records each request, so a test can read
// which topic and collection were asked for. The two folders differ only in "Pictra.map":
// mapped_folder holds a copy, bare_folder stays empty and forces the default topic.
struct help_routing : testing::Test {
    // Runs once for the whole suite; the plug-in records it loads supply the topics for the items
    // from 33000 on.
    static void SetUpTestSuite() {
        qor::register_plugins("*.2dare", pictra_test::test_modules.c_str());
    }
    varnok_test::ui_script script;
    varnok_test::temp_folder mapped_folder, bare_folder;
    std::vector<help_request> requests;

    help_routing() {
        std::filesystem::copy_file(std::string(VARNOK_TEST_DATA) + "/Pictra.map",
                                   mapped_folder / "Pictra.map");
        set_help_opener([this](const help_request& r) {
            requests.push_back(r);
            return true;
        });
    }
    ~help_routing() override {
        // The opener captures this fixture, so it must be gone before the fixture is. The frames
        // are locals of the test bodies and already destroyed here, so the main window pointer is
        // dropped as well.
        set_help_opener(nullptr);
        ui::set_main_window(nullptr);
    }
};

TEST_F(help_routing, each_request_shows_the_topic_of_its_record_or_of_the_map) {
    MainFrame mapped(mapped_folder.path() + "/"), bare(bare_folder.path() + "/");
    ui::set_main_window(&mapped);
    const std::string fallback = "Pictra.chm::/html/default.htm";

    // The ways a request can start: through win_help, through F1 on a highlighted menu item,
    // through a menu command, or from inside a running plug-in operation.
    enum class how { context, finder, f1_on_item, contents_command, inside_operation };
    struct help_case {
        const char* name;
        MainFrame* frame;
        how way;
        unsigned long data; // the context data, or the command / menu item
        std::string topic;
    };
    // Context data is a base plus an id: 0x10000 for a command or menu item, 0x20000 for a dialog.
    // So 0x10000 + 33000 is plug-in item 33000, and 0x30000 + 5 fits neither and falls back to the
    // default page.
    const help_case cases[] = {
        {"plug-in item with a topic", &mapped, how::context, 0x10000 + 33000,
         "edit2d.chm::/html/edit_flip.htm"},
        {"plug-in item without a topic", &mapped, how::context, 0x10000 + 33002,
         "edit2d.chm::/html/default.htm"},
        {"F1 on a highlighted plug-in item", &mapped, how::f1_on_item, 33004,
         "BConvert.chm::/html/wipe_bg.htm"},
        {"program command in the map", &mapped, how::context, 0x10000 + 32001,
         "Pictra.chm::/html/zoom.htm"},
        {"program command, no map", &bare, how::context, 0x10000 + 32001, fallback},
        {"program command not in the map", &mapped, how::context, 0x10000 + 32002, fallback},
        {"dialog while an operation runs", &mapped, how::inside_operation, 33006,
         "BConvert.chm::/html/help_inside.htm"},
        {"dialog, nothing running", &mapped, how::context, 0x20000 + 206,
         "Pictra.chm::/html/new_bitmap.htm"},
        {"dialog, nothing running, no map", &bare, how::context, 0x20000 + 206, fallback},
        {"other context data", &mapped, how::context, 0x30000 + 5, fallback},
        {"help finder", &mapped, how::finder, 0, ""},
        {"&Contents...", &mapped, how::contents_command, ui::ID_HELP_FINDER, ""},
    };
    for (const help_case& c : cases) {
        SCOPED_TRACE(c.name);
        requests.clear();
        switch (c.way) {
        case how::context:
            c.frame->win_help(c.data, ui::HELP_CONTEXT);
            break;
        case how::finder:
            c.frame->win_help(c.data, ui::HELP_FINDER);
            break;
        case how::f1_on_item:
            // F1 takes its topic from the highlighted item, so the selection comes first;
            // selecting 0 afterwards keeps the highlight out of the later cases.
            c.frame->on_menu_select(int(c.data));
            c.frame->on_help();
            c.frame->on_menu_select(0);
            break;
        case how::contents_command:
            c.frame->user_command(int(c.data));
            break;
        case how::inside_operation:
            // No frame is passed here: the operation itself asks for help while it runs, and the
            // topic must come from the record of item 33006.
            qor::get_2dare()->api_fun(qor::get_images(), int(c.data));
            break;
        }
        // Exactly one request per case, checked with ASSERT because the lines below read
        // requests[0].
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].topic, c.topic);
        const std::string folder = c.frame == &mapped ? mapped_folder.path() : bare_folder.path();
        EXPECT_EQ(requests[0].collection, folder + "/Pictra.col");
        // Without a topic the page to open is the collection itself.
        if (c.topic.empty()) {
            EXPECT_EQ(requests[0].page, folder + "/Pictra.col");
        }
    }
}

TEST_F(help_routing, a_help_request_leaves_context_help_mode) {
    MainFrame frame(mapped_folder.path() + "/");
    ui::set_main_window(&frame);
    // Enters the mode in which the next click would ask for help on its target. on_help() must
    // both send a request and end that mode, or the Contents command below would be taken as such
    // a target.
    frame.user_command(ui::ID_CONTEXT_HELP);
    ASSERT_TRUE(frame.in_context_help());
    frame.on_help(); // F1 instead of a click
    EXPECT_FALSE(frame.in_context_help());
    frame.user_command(ui::ID_HELP_FINDER); // runs, not asked about
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].topic, "Pictra.chm::/html/default.htm"); // the frame: 0x20000 + 100
    EXPECT_EQ(requests[1].topic, "");
}

} // namespace
