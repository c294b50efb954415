// The main frame made with the test operations: the menu merge, the bars, the
// help routing to "Orvex.col" and the stored placement.
#include "orvex_fixture.h"

#include "orvex/html_help.h"
#include "orvex/resources.h"

#include "daxo/plug3dapi.h"
#include "daxo/settings.h"
#include "ui/bars.h"
#include "ui/command.h"
#include "varnok_test/menu_lines.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using varnok_test::lines_of;
using varnok_test::titles_of;
using strings = std::vector<std::string>;

// Makes real main frames with the test operations loaded, and records help requests in place of
// opening a viewer. One folder holds "Orvex.map" and the other does not, so a test can compare
// help with and without the map. The plug-ins load once for the whole suite, while the folders,
// the script and the list of requests are new for each test.
struct Orvex_MainFrame : testing::Test {
    static void SetUpTestSuite() { orvex_test::load_plugins(); }
    varnok_test::ui_script script;
    varnok_test::temp_folder mapped_folder, bare_folder;
    std::vector<help_request> requests;

    Orvex_MainFrame() {
        orvex::load_resources();
        std::filesystem::copy_file(std::string(VARNOK_TEST_DATA) + "/Orvex.map",
                                   mapped_folder / "Orvex.map");
        // The opener is global but holds a pointer to this fixture, so the destructor has to take
        // it back before requests is gone.
        set_help_opener([this](const help_request& r) {
            requests.push_back(r);
            return true;
        });
    }
    ~Orvex_MainFrame() override {
        set_help_opener(nullptr);
        // A test may have made one of its own local frames the main window; that frame is
        // destroyed before the fixture, so the pointer is cleared here.
        ui::set_main_window(nullptr);
    }
};

TEST_F(Orvex_MainFrame, creation_merges_the_operations_and_makes_the_bars) {
    // The frame takes its folder with a slash at the end, which path() does not give.
    MainFrame frame(bare_folder.path() + "/");
    EXPECT_EQ(frame.help_collection, bare_folder / "Orvex.col");
    // Checked before load_frame, as the constructor alone must have written the collection.
    EXPECT_TRUE(std::filesystem::exists(bare_folder / "Orvex.col"));
    ASSERT_TRUE(frame.load_frame());

    ui::menu& bar = *frame.get_menu();
    // A new group comes just before "&Help"; its separator first adds nothing.
    EXPECT_EQ(titles_of(bar), (strings{"&File", "&Edit", "&View", "&Options", "Tools",
                                       "KEL Processing", "&Help"}));
    EXPECT_EQ(lines_of(bar.get_sub_menu(5)),
              (strings{"# Dress Image {", "34001 Init...", "34002 Realize", "}"}));
    // "Edit" and "Tools" follow the items of "&Edit" and "Tools".
    const strings edit = lines_of(bar.get_sub_menu(1));
    // Asserted because the last two entries are read by index: 13 is an item of the program, 14
    // the one that the operations add after it.
    ASSERT_EQ(edit.size(), 15u);
    EXPECT_EQ(edit[13], "33090 Quick Filter...");
    EXPECT_EQ(edit[14], "34003 # Flip Normals");
    EXPECT_EQ(lines_of(bar.get_sub_menu(4)),
              (strings{"33039 &Chart", "33080 #Add Chart ...", "33066 Clear Chart",
                       "34004 # Add One", "-", "34006 # Throw Index Error",
                       "34007 # Throw Bad Alloc", "34008 # Change Then Throw", "34009 # Name Field",
                       "34010 # Grow", "34011 # Leave Image", "34012 # Change Image",
                       "34013 # Drop Image", "34014 # Help Inside...", "34015 # Never Enabled"}));

    ASSERT_EQ(frame.tool_bars().size(), 3u);
    const strings titles = {"Standard", "Viewing", "Optinos"};
    for (size_t i = 0; i < 3; ++i) {
        const ui::tool_bar& b = *frame.tool_bars()[i];
        EXPECT_EQ(b.title(), titles[i]);
        // The buttons of each bar must equal its resource table in number and order, and the last
        // of them must have a picture.
        EXPECT_EQ(b.buttons(), orvex::tool_bars()[i].buttons);
        EXPECT_NE(b.picture(b.command_to_index(b.buttons().back())), nullptr);
    }
    ui::status_bar* status = frame.get_status_bar();
    ASSERT_NE(status, nullptr);
    ASSERT_EQ(status->count(), 4);
    // Making the frame also registers it: the two global functions must now give this frame and
    // its status bar.
    EXPECT_EQ(main_status_bar(), status);
    EXPECT_EQ(main_frame(), &frame);
    EXPECT_EQ(frame.accelerators().entries().size(), orvex::main_accelerators().entries().size());
    // The frame is a local, so its window is taken down while the object still exists.
    frame.destroy_window();
}

TEST_F(Orvex_MainFrame, each_help_request_shows_the_topic_of_its_record_or_of_the_map) {
    MainFrame mapped(mapped_folder.path() + "/"), bare(bare_folder.path() + "/");
    // A help request from inside an operation names no frame and goes through the main window, so
    // mapped is made that window.
    ui::set_main_window(&mapped);
    const std::string fallback = "Orvex.chm::/html/default.htm";

    // The four roads by which a request can come: a context number, the help finder, F1 on a
    // highlighted menu item, and an operation that asks while it runs.
    enum class how { context, finder, f1_on_item, inside_operation };
    struct help_case {
        const char* name;
        MainFrame* frame;
        how way;
        unsigned long data; // the context data, or the menu item
        std::string topic;
    };
    // Context numbers carry their kind in the upper part: 0x10000 plus the id for a command,
    // 0x20000 plus the id for a dialog. The F1 and operation rows hold the bare menu id. Plug-in
    // items get their topic from the plug-in's record, program commands and dialogs from the map
    // or else the fallback.
    const help_case cases[] = {
        {"plug-in item with a topic", &mapped, how::context, 0x10000 + 34004,
         "tools3d.chm::/html/add_one.htm"},
        {"F1 on a plug-in item without a topic", &mapped, how::f1_on_item, 34002,
         "kel3d.chm::/html/default.htm"},
        {"program command in the map", &mapped, how::context, 0x10000 + 32802,
         "Orvex.chm::/html/rotate.htm"},
        {"program command, no map", &bare, how::context, 0x10000 + 32802, fallback},
        {"dialog while an operation runs", &mapped, how::inside_operation, 34014,
         "tools3d.chm::/html/inside.htm"},
        {"dialog, nothing running", &mapped, how::context, 0x20000 + 206,
         "Orvex.chm::/html/operation.htm"},
        {"dialog, nothing running, no map", &bare, how::context, 0x20000 + 206, fallback},
        {"help finder", &mapped, how::finder, 0, ""},
    };
    qor::field_data<double> data;
    for (const help_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied in each round, so that the count below proves exactly one request for this case.
        requests.clear();
        switch (c.way) {
        case how::context:
            c.frame->win_help(c.data, ui::HELP_CONTEXT);
            break;
        case how::finder:
            c.frame->win_help(c.data, ui::HELP_FINDER);
            break;
        case how::f1_on_item:
            // F1 asks about the item highlighted last; selecting 0 afterwards clears it, so that
            // it cannot steer a later case.
            c.frame->on_menu_select(int(c.data));
            c.frame->on_help();
            c.frame->on_menu_select(0);
            break;
        case how::inside_operation:
            // The operation itself asks for help while it runs, so the topic is that of the
            // running operation; the frame named in the row serves just for the folder check.
            qor::get_3zari()->api_fun(data, int(c.data));
            break;
        }
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].topic, c.topic);
        // Each frame must name the collection in its own folder, even while the other one is the
        // main window.
        const std::string folder = c.frame == &mapped ? mapped_folder.path() : bare_folder.path();
        EXPECT_EQ(requests[0].collection, folder + "/Orvex.col");
    }
}

// The last four numbers are left, top, right and bottom. In the first row 700 - 100 = 600 gives a
// width; with right equal to left, 100 and 100, the text is refused.
TEST(Orvex_WindowPlacement, only_ten_numbers_with_an_area_place_the_window) {
    const struct {
        const char* text;
        bool applies;
    } cases[] = {
        {"0,1,-1,-1,-1,-1,100,50,700,450", true},
        {"0,1,-1,-1,-1,-1,100,50,700", false},          // nine numbers
        {"0,1,-1,-1,-1,-1,100,50,700,450,3", false},    // eleven
        {"0,1,-1,-1,-1,-1,100,50,100,450", false},      // no width
        {"0,1,-1,-1,-1,-1,100,50,700,x", false},
        {"", false},
    };
    for (const auto& c : cases) {
        ui::rect r;
        EXPECT_EQ(parse_window_placement(c.text, r), c.applies) << c.text;
        // The rectangle is read just after an accepted text, since a refused one promises nothing
        // about it.
        if (c.applies) {
            EXPECT_EQ(r.left, 100);
            EXPECT_EQ(r.bottom, 450);
        }
    }
}

// The placement is stored in before_run because the frame takes it up while the application
// starts; set in the test body it would come too late.
struct Orvex_StoredPlacement : orvex_test::app_fixture {
    void before_run() override {
        qor::reg_set_string("Orvex/Settings", "WindowPos", "0,1,-1,-1,-1,-1,120,60,720,460");
    }
};

TEST_F(Orvex_StoredPlacement, a_stored_placement_is_applied_and_never_written) {
    const ui::rect r = frame().window_rect();
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 60);
    // The stored corners are 120, 60 and 720, 460, so the size is 720 - 120 = 600 by 460 - 60 =
    // 400.
    EXPECT_EQ(r.width(), 600);
    EXPECT_EQ(r.height(), 400);
    // Moved away from the stored place before the exit, so that writing the placement back would
    // change the text.
    frame().move_window({10, 10, 300, 300});
    app.exit_instance();
    // The default "no key" tells a removed setting from a kept one.
    EXPECT_EQ(qor::reg_get_string("Orvex/Settings", "WindowPos", "no key"),
              "0,1,-1,-1,-1,-1,120,60,720,460");
}

} // namespace
